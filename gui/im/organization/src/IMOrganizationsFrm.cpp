/*
 * Stacks two organisation pages in one layout and shows one at a time. Header clicks go through
 * ShowPage, which changes m_page, page visibility and the header together. Reminder checks and
 * refreshes reach both pages, while the view menu follows m_page.
 */
#include "quarv/IMOrganizationsFrm.h"

#include <QVBoxLayout>

#include "quarv/GroupMsgs.h"
#include "quarv/IMOtherServerOrgsFrm.h"
#include "quarv/IMPageHeader.h"
#include "quarv/IMPubGroupFrm.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/WindowContext.h"

namespace quarv {

TIMOrganizationsFrame::TIMOrganizationsFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header =
      new TIMPageHeader(pnlFrameClient, QStringLiteral("btnMyOrg"), QStringLiteral("btnOtherServerOrg"));
  pnlHeader = header;
  btnMyOrg = header->First();
  btnOtherServerOrg = header->Second();
  connect(header, &TIMPageHeader::PageClicked, this, &TIMOrganizationsFrame::ShowPage);
  pnlHeader->hide();
  layout->addWidget(pnlHeader);

  m_myOrg = CreateFrame<TIMPubGroupFrame>(pnlFrameClient);
  m_otherOrgs = CreateFrame<TIMOtherServerOrgsFrame>(pnlFrameClient);
  layout->addWidget(m_myOrg, 1);
  layout->addWidget(m_otherOrgs, 1);
  // Matches the initial m_page of 0, since ShowPage is not called here.
  m_otherOrgs->hide();

  // Subscribed last because the handler dereferences pnlHeader.
  WindowCtx().Bus().AddListener(this, &TIMOrganizationsFrame::OnServerGroupListReport);
}

TIMOrganizationsFrame::~TIMOrganizationsFrame() { WindowCtx().Bus().RemoveListener(this); }

void TIMOrganizationsFrame::Translate() {
  btnMyOrg->setText(QStringLiteral("我的组织"));
  btnOtherServerOrg->setText(QStringLiteral("其它服务器"));
  TBaseIMMainFrame::Translate();
  static_cast<TIMPageHeader*>(pnlHeader)->NameButtons();
}

// The message content is not read, and repeated reports change nothing further.
void TIMOrganizationsFrame::OnServerGroupListReport(TServerGroupListReportMsg&) { pnlHeader->show(); }

void TIMOrganizationsFrame::ShowPage(int page) {
  // Anything but 1 falls back to 0, so ShowPage(2) and ShowPage(-1) both show my organisation.
  m_page = page == 1 ? 1 : 0;
  m_myOrg->setVisible(m_page == 0);
  m_otherOrgs->setVisible(m_page == 1);
  static_cast<TIMPageHeader*>(pnlHeader)->SetPage(m_page);
}

bool TIMOrganizationsFrame::HasPendingReminder() const {
  // The hidden page counts too.
  return m_myOrg->HasPendingReminder() || m_otherOrgs->HasPendingReminder();
}

QMenu* TIMOrganizationsFrame::ViewPopupMenu() {
  if (m_page == 0) return m_myOrg->ViewPopupMenu();
  if (m_page == 1) return m_otherOrgs->ViewPopupMenu();
  return nullptr;
}

bool TIMOrganizationsFrame::LocateObject(TDrawObject*) { return false; }

void TIMOrganizationsFrame::RefreshList() {
  // Refreshes both pages whichever is shown, because ShowPage itself only toggles visibility.
  m_myOrg->RefreshList();
  m_otherOrgs->RefreshList();
}

}  // namespace quarv
