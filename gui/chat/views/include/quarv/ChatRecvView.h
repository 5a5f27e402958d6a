#pragma once

// TChatRecvView: the part of a chat window that shows the conversation.
// It holds both presentations, the balloon view and the rich view, fills
// both with every message and shows the one the user's display setting
// (ChatMsgShowMode of the chat window settings) names, so switching the
// setting shows the same conversation at once. A failed download of a
// picture or a voice message the chat module reports is shown in both.
//
// GUI thread only.

#include <QWidget>

#include "quarv/QuarvRtti.h"
#include "quarv/WideCustomControl.h"

class QMenu;
class QStackedLayout;

namespace quarv {

class TChatRecvBalloonView;
class TChatRecvRichView;
class TGraphic;
class THistoryRecord;
struct TChatMessageInfo;

class TChatRecvView : public QWidget {
  Q_OBJECT

 public:
  explicit TChatRecvView(QWidget* owner = nullptr);
  ~TChatRecvView() override;

  // The area's section of the language file, then each view's own texts.
  void Translate();

  void AddMessage(const TChatMessageInfo& info, int state, bool showPictures, bool scrollToEnd);
  // A stored message replayed: its sender (none for 0), its time in local
  // time, its transfer state.
  void AddHistoryRecord(const THistoryRecord& record);
  void AddTextLine(const QString& text);
  void PictureArrived(const QString& guid, const QString& fileName);
  void SetMessageState(const QString& messageId, int state);
  // What the visible view shows: each received picture's GUID and size
  // ("<guid> <width>x<height>"), and the messages with an error mark.
  QStringList PictureSizes() const;
  QStringList MarkedMessages() const;
  void RemoveLink(const QString& url);
  void DeleteSelected();
  void Clear();
  void FormatNewMessages();
  bool HasSelection() const;
  bool CanCopy() const;
  bool CanSelectAll() const;
  bool IsEmpty() const;
  // The selected picture of the visible view, as an image; null when none.
  QImage SelectedGraphic() const;
  QString SelectedMessageID() const;
  // The visible view, to focus before copying and selecting.
  QWidget* ViewHandle() const;
  void ScrollToBottom();
  bool AutoFitPictures() const;
  void SetAutoFitPictures(bool value);
  int MaxMessages() const;
  void SetMaxMessages(int value);
  void SetPopupMenu(QMenu* menu);
  // The rich view's border.
  void SetBorderStyle(TBorderStyle style);
  void SetHighlight(bool value);
  void SetShowNames(bool value);
  void Invalidate();
  // Shows the presentation the setting names.
  void ApplyShowMode();

  TChatRecvBalloonView* BalloonView() const { return m_balloonView; }
  TChatRecvRichView* RichView() const { return m_richView; }
  bool RichViewShown() const;

 private:
  TChatRecvBalloonView* m_balloonView;
  TChatRecvRichView* m_richView;
  QStackedLayout* m_layout;
};

}  // namespace quarv
