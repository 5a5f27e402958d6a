#pragma once

// The organisation tab of the IM main window: the my-organisation page and
// the other-servers page, switched by two page buttons in a header that
// appears once another server's group list has arrived.
//
// GUI thread only.

#include <QFrame>
#include <QToolButton>

#include "quarv/BaseIMMainFrame.h"

namespace quarv {

class TIMOtherServerOrgsFrame;
class TIMPubGroupFrame;
class TServerGroupListReportMsg;

class TIMOrganizationsFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  explicit TIMOrganizationsFrame(QWidget* owner = nullptr);
  ~TIMOrganizationsFrame() override;

  // Either page shows an object with a pending private-chat reminder.
  bool HasPendingReminder() const override;
  // The shown page's view menu.
  QMenu* ViewPopupMenu() override;
  // Found users are not located on this tab.
  bool LocateObject(TDrawObject* object) override;
  void RefreshList() override;
  void Translate() override;

  // 0 my organisation, 1 other servers.
  int PageIndex() const { return m_page; }
  void ShowPage(int page);

  // A TIMPageHeader.
  QFrame* pnlHeader;
  QToolButton* btnMyOrg;
  QToolButton* btnOtherServerOrg;
  TIMPubGroupFrame* MyOrgFrame() const { return m_myOrg; }
  TIMOtherServerOrgsFrame* OtherServerOrgsFrame() const { return m_otherOrgs; }

 private:
  void OnServerGroupListReport(TServerGroupListReportMsg& msg);

  TIMPubGroupFrame* m_myOrg;
  TIMOtherServerOrgsFrame* m_otherOrgs;
  int m_page = 0;
};

}  // namespace quarv
