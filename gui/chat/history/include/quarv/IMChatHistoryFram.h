#pragma once

// TIMChatHistoryFrame: the stored messages of one conversation, page by
// page (60 rows, the last page shown first), in a receive area with the
// page bar at the bottom (first, previous, the page box, next, last, and a
// progress bar while a page fills), copy, select all, "save picture as"
// and deletions: the selected message and older ones in the balloon
// display, the whole history or older messages in the rich display.
//
// The chat window shows it as a side frame; the message manager embeds it
// through IChatHistoryPanel. A page fills in steps from the event loop; a
// frame asked to close while it fills stops at once.
//
// GUI thread only.

#include <QPointer>
#include <cstdint>

#include "quarv/BaseIMChatFram.h"
#include "quarv/ChatHistoryPanel.h"
#include "quarv/PublishedText.h"
#include "quarv/UIType.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QToolButton;

namespace quarv {

class TChatRecvView;
class THistoryRecordList;
class TMvsPanel;

class TIMChatHistoryFrame : public TBaseIMChatFrame, public IChatHistoryPanel {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 60;
  static constexpr int kPreferredWidth = 400;
  static constexpr int kBottomHeight = 32;
  // Rows added per step of the event loop while a page fills.
  static constexpr int kRowsPerStep = 10;

  TIMChatHistoryFrame(QWidget* owner, TGroupType groupType, int64_t remoteUserId, int64_t groupId);
  ~TIMChatHistoryFrame() override;

  void Translate() override;

  void SetConversation(TGroupType groupType, int64_t remoteUserId, int64_t groupId);
  void Reload();
  void ShowPage(int index);
  int CurrentPage() const { return m_currentPage; }
  int PageCount() const { return m_pageCount; }
  bool Loading() const { return m_loading; }
  TChatRecvView* RecvView() const { return m_recvView; }
  void UpdateActions();

  // ---- TBaseIMChatFrame ----
  bool IsBusy() const override { return m_loading; }
  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  int GetPreferredWidth() const override { return kPreferredWidth; }

  // ---- IChatHistoryPanel ----
  QWidget* Widget() override { return this; }
  void ShowHistory(int kind, int64_t userId, int64_t groupId) override;
  void Refresh() override;

  QUARV_PUBLISHED_TEXT(ResPageCountFmt, QStringLiteral("页/共%d页"));

  TMvsPanel* pnlBottom = nullptr;
  QWidget* pnlButtons = nullptr;
  QToolButton* sSpeedButton1 = nullptr;
  QToolButton* sSpeedButton2 = nullptr;
  QToolButton* sSpeedButton3 = nullptr;
  QToolButton* sSpeedButton4 = nullptr;
  QLabel* lblCurrPage = nullptr;
  QLineEdit* edtPage = nullptr;
  QLabel* lblTotalPage = nullptr;
  QWidget* sPanel1 = nullptr;
  QProgressBar* ProgressBar = nullptr;

  QAction* acSearch = nullptr;
  QAction* acFirst = nullptr;
  QAction* acPrev = nullptr;
  QAction* acNext = nullptr;
  QAction* acLast = nullptr;
  QAction* acDeleteHistory = nullptr;
  QAction* acCopy = nullptr;
  QAction* acSelectAll = nullptr;
  QAction* acSavePictureAs = nullptr;
  QAction* acDeleteSelected = nullptr;
  QAction* acDeleteMore = nullptr;
  QMenu* ppHistory = nullptr;

 private:
  void CreateActions();
  void CreateBottom();
  void LayoutButtons();
  void FillStep();
  void EndLoading();
  void PageBoxEntered();
  void DeleteSelected();
  void DeleteOlder();
  void SavePictureAs();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TGroupType m_groupType;
  int64_t m_remoteUserId;
  int64_t m_groupId;
  TChatRecvView* m_recvView = nullptr;
  int m_currentPage = 0;
  int m_pageCount = 0;
  bool m_loading = false;
  bool m_cancel = false;
  bool m_destroying = false;
  // The page being filled and how far.
  std::unique_ptr<THistoryRecordList> m_page;
  int m_nextRow = 0;
  QString m_lastPictureFile;
};

}  // namespace quarv
