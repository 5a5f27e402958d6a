#pragma once

// The conversations page of the SMS window. The main view lists every
// conversation (its names, its newest SMS and when), filtered as typed,
// with check boxes for deleting; the detail view shows one conversation's
// SMS as bubbles, with a reply box, the bubble menu (resend, forward, copy,
// delete, delete all) and a call to a one-number conversation.
//
// Deleting the newest SMS of a conversation points the conversation at its
// newest remaining SMS, so the list still shows and finds it; deleting its
// only SMS deletes the conversation.
//
// Keyboard: the list by the arrow keys, Space checks a row, Enter opens
// it; in the bubbles the arrow keys select and the context-menu key opens
// the bubble menu.
//
// GUI thread only.

#include <QStringList>
#include <vector>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"
#include "quarv/SMSItems.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
class QToolButton;

namespace quarv {

class TBaseRecord;
class TPlaceholderEdit;
class TSMSCheckListModel;
class TSMSComposeBox;
class TSMSHistoryListBox;
class TUIIMUserBaseInfoChangedMsg;

class TSMSHistoryFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kMaxFilterLength = 30;
  static constexpr int kNameColumnWidth = 200;
  static constexpr int kDateColumnWidth = 120;
  static constexpr int kHeaderGap = 8;
  static constexpr int kReplyHeight = 72;
  // Pictures of the shared 18 by 18 menu images.
  static constexpr int kIconAllSent = 62;
  static constexpr int kIconNotAllSent = 61;
  static constexpr int kIconReceived = 63;

  explicit TSMSHistoryFrame(QWidget* owner = nullptr);
  ~TSMSHistoryFrame() override;

  void Translate() override;

  void ShowMainView();
  void ShowDetailView();
  bool DetailViewShown() const;
  // Loads the conversation's SMS as bubbles; the view does not change.
  void OpenConversation(const QStringList& numbers);
  const QStringList& OpenKey() const { return m_openKey; }
  void LoadConversations();
  // What the window routes back after a page stored a row.
  void ConversationSaved(const TSMSRecentRecord& record);
  void HistorySaved(const TSMSHistoryRecord& record);
  void ResultStored(const QString& sendResult, int64_t historyId);

  TSMSRecentItemList& Conversations() { return m_conversations; }
  TSMSHistoryListBox* Bubbles() const { return m_bubbles; }
  QString Filter() const;
  // The conversation a row of the filtered list shows.
  TSMSRecentItem* RowConversation(int row) const;
  TSMSCheckListModel* RecentsModel() const { return m_model; }

  // The list's rows again from the conversations and the filter (after
  // loading, deleting, saving and each filter change).
  void RefreshList();
  void btnDeleteSelectedClick();
  void btnCheckAllClick();
  void btnSendClick();
  void btnSipCallClick();
  void DeleteSelectedBubble();
  void DeleteAllBubbles();

  // The main view.
  QWidget* pnlMain;
  TPlaceholderEdit* edtFilter;
  QToolButton* btnClearFilter;
  QCheckBox* btnCheckAll;
  QPushButton* btnDeleteSelected;
  QTreeView* lvRecents;
  // The detail view.
  QWidget* pnlDetail;
  QWidget* pnlHeader;
  QLabel* lblDstUser;
  QPushButton* btnSipCall;
  QPushButton* btnShowMainPanel;
  QWidget* pnlHistories;
  TSMSComposeBox* composeBox;
  QPushButton* btnSend;
  QMenu* ppHistory;
  QAction* acHistorySendAgain;
  QAction* acHistorySendToOther;
  QAction* acHistoryCopy;
  QAction* acHistoryDelete;
  QAction* acHistoryDeleteAll;

  QUARV_PUBLISHED_TEXT(ResConfirmDeleteOneHistory, QStringLiteral("您确定要删除这条消息吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteSelHistories, QStringLiteral("您确定要删除选定的历史记录吗？"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteAllHistoryies, QStringLiteral("您确定要删除所有的历史记录吗？"));

 Q_SIGNALS:
  void AfterSaveSMSRecord(const TBaseRecord& record);
  // Resend (the SMS's numbers) or forward (none) its stored text.
  void QueryResendSMSHistory(const QStringList* numbers, const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshButtons();
  void UpdateActions();
  void LayoutHeader();
  void ShowBubbleMenu(const QPoint& globalPos);
  void RemoveConversation(const QStringList& numbers);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  QString RowText(int row, int column) const;
  QIcon RowIcon(int row) const;

  TSMSRecentItemList m_conversations;
  // The conversations the filter lets through, in list order: the rows.
  std::vector<TSMSRecentItem*> m_rows;
  QStringList m_openKey;
  TSMSHistoryListBox* m_bubbles;
  TSMSCheckListModel* m_model;
};

}  // namespace quarv
