#pragma once

// The crowds and discussions tab of the IM main window: a header with two
// page buttons over the crowds page and the discussions page, one of them
// shown (the crowds at first). The tab's reminder mark, view menu and the
// search's locate requests go to the page concerned.
//
// GUI thread only.

#include <QFrame>
#include <QToolButton>

#include "quarv/BaseIMMainFrame.h"

namespace quarv {

class TCrowd;
class TDiscussion;
class TIMCrowdListFrame;
class TIMDiscussionListFrame;

class TIMCrowdDiscussionFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  explicit TIMCrowdDiscussionFrame(QWidget* owner = nullptr);
  ~TIMCrowdDiscussionFrame() override;

  // ---- TBaseIMMainFrame ----
  bool HasPendingReminder() const override { return HasChatReminder(); }
  bool LocateObject(TDrawObject* object) override;
  QMenu* ViewPopupMenu() override { return GetViewMenu(); }
  void RefreshList() override;
  void Translate() override;

  // 0 crowds, 1 discussions.
  void ShowPage(int page);
  int PageIndex() const { return m_page; }
  bool HasChatReminder() const;
  bool LocateCrowd(TCrowd* crowd);
  bool LocateDiscussion(TDiscussion* discussion);
  // The view menu of the shown page.
  QMenu* GetViewMenu();

  // A TIMPageHeader.
  QFrame* pnlHeader;
  QToolButton* btnMyCrowd;
  QToolButton* btnMyDiscussion;
  TIMCrowdListFrame* CrowdFrame() const { return m_crowds; }
  TIMDiscussionListFrame* DiscussionFrame() const { return m_discussions; }

 private:
  TIMCrowdListFrame* m_crowds;
  TIMDiscussionListFrame* m_discussions;
  int m_page = 0;
};

}  // namespace quarv
