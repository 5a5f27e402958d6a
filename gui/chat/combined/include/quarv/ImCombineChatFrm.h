#pragma once

// TImCombineChatForm: the combined chat window, one borderless window that
// hosts several chat windows: the list of conversations on the left and, on
// the right, the client panel of the selected conversation's chat window.
// A hosted chat window stays a hidden form of its own; only its client
// panel moves in. Windows are hosted only while the chat setting
// CombineChatForm reads on, which it never does in this program: the
// window exists hidden and empty, and its operations are what the main
// form's options change and the tests call.
//
// One instance (ImCombineChatForm), made on first use and forgotten when it
// is destroyed. GUI thread only.

#include <QList>
#include <QPointer>

#include "quarv/BaseNoBorderFrm.h"
#include "quarv/PublishedText.h"

class QSplitter;
class QStackedWidget;

namespace quarv {

class TChatRecvTextMessageMsg;
class TChatingItemListBox;
class TDrawObject;
class TIMPrivateChatForm;

enum class TCombineHitArea { Client, Caption, Left, Top, Bottom, TopLeft, BottomLeft };

class TImCombineChatForm : public TBaseNoBorderForm {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 550;
  static constexpr int kLeftMinWidth = 52;
  static constexpr int kLeftMaxWidth = 200;
  static constexpr int kLeftBorder = 2;
  static constexpr int kSplitterWidth = 2;
  static constexpr int kHitBorder = 2;
  static constexpr int kCaptionHeight = 30;
  // Windows moved out open this far right of and below the previous one.
  static constexpr int kCascadeStep = 20;

  explicit TImCombineChatForm(QWidget* owner = nullptr);
  ~TImCombineChatForm() override;

  // The one instance, made hidden on the first call; Existing does not make it.
  static TImCombineChatForm* Instance();
  static TImCombineChatForm* Existing();

  void Translate() override;

  void AddConversation(TDrawObject* object, bool select);
  void SelectConversation(TDrawObject* object);
  // Closes the conversation's chat window (forced: without a question);
  // false when the window refused, which leaves everything as it was.
  bool CloseConversation(TDrawObject* object, bool forced = false);
  TIMPrivateChatForm* FindChatForm(const TDrawObject* object) const;
  void MarkNewMessage(TDrawObject* object);
  // Sizes the window for a chat area of the width (not while maximised).
  void SetChatWidth(int width);

  // Moves the chat window's client panel in and lists its conversation.
  void HostChatForm(TIMPrivateChatForm* form, bool select);
  // A hosted window that goes takes itself out.
  void RemoveChatForm(TIMPrivateChatForm* form);
  // Every hosted window gets its panel back and is shown, the first centred
  // on its monitor, each further one kCascadeStep right of and below the
  // one before; the lists empty and the window hides.
  void MoveChatFormsOut();
  // Every open chat window is hosted and the window shown; a window that
  // was hidden gets the new-message mark.
  void MoveChatFormsIn();
  // What the options change runs: in while the setting reads on, else out.
  static void ApplyCombineChatMode();

  QList<TIMPrivateChatForm*> HostedChatForms() const;
  TIMPrivateChatForm* CurrentChatForm() const { return m_current; }

  static TCombineHitArea HitTest(const QSize& size, const QPoint& pos, bool maximized);

  QWidget* pnlLeft = nullptr;
  TChatingItemListBox* ChatingItemListBox = nullptr;
  QSplitter* Splitter = nullptr;
  QStackedWidget* pnlChats = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;
  Qt::Edges ResizeEdgesAt(const QPoint& pos) const override;
  bool event(QEvent* event) override;

 private:
  // The window's close: true when no conversation is left.
  bool CloseConversations();
  void OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg);
  void MarkUserUnread(int64_t userId);
  // The conversation after the object's in the list, or before it when it is last.
  TDrawObject* NeighbourOf(const TDrawObject* object) const;

  QList<QPointer<TIMPrivateChatForm>> m_hosted;
  QPointer<TIMPrivateChatForm> m_current;
};

}  // namespace quarv
