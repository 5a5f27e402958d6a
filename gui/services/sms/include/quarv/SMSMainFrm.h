#pragma once

// The SMS window: a bar of three page buttons (new message, conversations,
// drafts) beside the page in front. Each page is made on its first use and
// kept; what one page stores is routed to the others. While the window
// exists it stores every received SMS and every recipient's result itself;
// when it does not, the main window creates it hidden for them. There is at
// most one; losing the SMS right closes it with a reminder.
//
// Keyboard: the page buttons take the focus; Space or Enter presses one,
// the arrow keys move along them and choose.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include "quarv/BaseFrm.h"

class QScreen;
class QToolButton;
class QStackedLayout;

namespace quarv {

class TBaseRecord;
class TSMSDraftFrame;
class TSMSDraftItem;
class TSMSHistoryFrame;
class TSMSNewFrame;
class TSmsRecvTextMsg;
class TSmsSendTextResultMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUISmsRecvTextReminderMsg;
class TUser;

class TSMSMainForm : public TBaseForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties",
              "CurrentPage,ConversationRows,CurrentConversationRow,OpenConversation,BubbleStates")
  Q_PROPERTY(int CurrentPage READ CurrentPage)
  Q_PROPERTY(int ConversationRows READ ConversationRows)
  Q_PROPERTY(int CurrentConversationRow READ CurrentConversationRow)
  Q_PROPERTY(QStringList OpenConversation READ OpenConversation)
  Q_PROPERTY(QStringList BubbleStates READ BubbleStates)

 public:
  static constexpr int kClientWidth = 684;
  static constexpr int kClientHeight = 462;
  static constexpr int kBarWidth = 177;
  static constexpr int kPageButtonHeight = 41;
  enum TPage { kNewPage = 0, kHistoryPage = 1, kDraftPage = 2 };

  explicit TSMSMainForm(QWidget* owner = nullptr);
  ~TSMSMainForm() override;

  // The open SMS window, else a new one centred on the monitor; at the page
  // (0 with the users, else with the number; 1 at the number's
  // conversation), shown and activated when asked. Hidden when new and not
  // shown.
  static TSMSMainForm* ShowSMS(QScreen* monitor, int page, const QList<TUser*>* users, bool show,
                               const QString& number);

  void Translate() override;

  void OnSmsReceived(TSmsRecvTextMsg& msg);
  void OnSmsResult(TSmsSendTextResultMsg& msg);
  void RecordSaved(const TBaseRecord& record);
  void ResendRequested(const QStringList* numbers, const QString& text);

  // The page in front (a TPage), and a click on its button.
  int CurrentPage() const { return m_currentPage; }
  void SelectPage(int page);
  TSMSNewFrame* NewPage() const { return m_newPage; }
  TSMSHistoryFrame* HistoryPage() const { return m_historyPage; }
  TSMSDraftFrame* DraftPage() const { return m_draftPage; }
  // The conversation list's rows and its current row (-1 for none), for
  // keyboard tests; 0 and -1 before the conversations page is made.
  int ConversationRows() const;
  int CurrentConversationRow() const;
  // The numbers of the conversation open on the conversations page, and
  // what each of its bubbles shows, oldest first: "received", "sent" (every
  // number reported success) or "failed".
  QStringList OpenConversation() const;
  QStringList BubbleStates() const;

  QWidget* pnlBar;
  QToolButton* btnNew;
  QToolButton* btnHistory;
  QToolButton* btnDraft;
  QWidget* pnlPages;

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* PageButton(int page) const;
  void OpenDraft(TSMSDraftItem* draft);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnReminder(TUISmsRecvTextReminderMsg& msg);

  QStackedLayout* m_pages = nullptr;
  int m_currentPage = -1;
  TSMSNewFrame* m_newPage = nullptr;
  TSMSHistoryFrame* m_historyPage = nullptr;
  TSMSDraftFrame* m_draftPage = nullptr;
};

}  // namespace quarv
