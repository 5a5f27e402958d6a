/*
 * Combines two pages, the user's own organisations and those of other servers, in one tab. A
 * header with two buttons switches between them; it starts hidden and appears when a server group
 * list report arrives on the bus. m_page holds the page in front, and ShowPage keeps the pages and
 * buttons in step with it. Reminders and refreshes cover both pages, the popup menu only the one
 * in front.
 */
#include "quarv/IMOrganizationsFrm.h"

#include <QButtonGroup>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "quarv/GroupMsgs.h"
#include "quarv/IMOtherServerOrgsFrm.h"
#include "quarv/IMPubGroupFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TIMOrganizationsFrame::TIMOrganizationsFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlHeader = new QFrame(pnlFrameClient);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  pnlHeader->setFixedHeight(kHeaderHeight);
  skinseam::Attach(pnlHeader, QStringLiteral("IMTABPAGEPANEL"));
  btnMyOrg = new QToolButton(pnlHeader);
  btnMyOrg->setObjectName(QStringLiteral("btnMyOrg"));
  btnOtherServerOrg = new QToolButton(pnlHeader);
  btnOtherServerOrg->setObjectName(QStringLiteral("btnOtherServerOrg"));
  // A button group is exclusive by default, so a click on the checked button can't leave both
  // unchecked.
  auto* buttons = new QButtonGroup(this);
  for (QToolButton* button : {btnMyOrg, btnOtherServerOrg}) {
    button->setCheckable(true);
    button->setAutoRaise(true);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    buttons->addButton(button);
  }
  btnMyOrg->setChecked(true);
  connect(btnMyOrg, &QToolButton::clicked, this, [this] { ShowPage(0); });
  connect(btnOtherServerOrg, &QToolButton::clicked, this, [this] { ShowPage(1); });
  pnlHeader->hide();
  layout->addWidget(pnlHeader);

  m_myOrg = CreateFrame<TIMPubGroupFrame>(pnlFrameClient);
  m_otherOrgs = CreateFrame<TIMOtherServerOrgsFrame>(pnlFrameClient);
  layout->addWidget(m_myOrg, 1);
  layout->addWidget(m_otherOrgs, 1);
  m_otherOrgs->hide();

  PalvoApp().Bus().AddListener(this, &TIMOrganizationsFrame::OnServerGroupListReport);
}

// Ends the subscription made in the constructor, so the bus doesn't call a destroyed frame.
TIMOrganizationsFrame::~TIMOrganizationsFrame() { PalvoApp().Bus().RemoveListener(this); }

void TIMOrganizationsFrame::Translate() {
  btnMyOrg->setText(QStringLiteral("我的组织"));
  btnOtherServerOrg->setText(QStringLiteral("其它服务器"));
  TBaseIMMainFrame::Translate();
  // Runs after the base translation, so the accessible names take the texts the buttons have by
  // then.
  for (QToolButton* button : {btnMyOrg, btnOtherServerOrg}) button->setAccessibleName(button->text());
}

void TIMOrganizationsFrame::OnServerGroupListReport(TServerGroupListReportMsg&) {
  pnlHeader->show();
  // No layout manages the two buttons, so they need placing once the header is shown.
  LayoutHeader();
}

void TIMOrganizationsFrame::ShowPage(int page) {
  // A value other than 1 means page 0: ShowPage(7) shows the user's own organisations.
  m_page = page == 1 ? 1 : 0;
  m_myOrg->setVisible(m_page == 0);
  m_otherOrgs->setVisible(m_page == 1);
  btnMyOrg->setChecked(m_page == 0);
  btnOtherServerOrg->setChecked(m_page == 1);
}

bool TIMOrganizationsFrame::HasPendingReminder() const {
  return m_myOrg->HasPendingReminder() || m_otherOrgs->HasPendingReminder();
}

QMenu* TIMOrganizationsFrame::ViewPopupMenu() {
  if (m_page == 0) return m_myOrg->ViewPopupMenu();
  if (m_page == 1) return m_otherOrgs->ViewPopupMenu();
  return nullptr;
}

bool TIMOrganizationsFrame::LocateObject(TDrawObject*) { return false; }

void TIMOrganizationsFrame::RefreshList() {
  m_myOrg->RefreshList();
  m_otherOrgs->RefreshList();
}

void TIMOrganizationsFrame::resizeEvent(QResizeEvent* event) {
  TBaseIMMainFrame::resizeEvent(event);
  LayoutHeader();
}

void TIMOrganizationsFrame::LayoutHeader() {
  // My organisation takes half the header, other servers the rest.
  const int half = pnlHeader->width() / 2;
  btnMyOrg->setGeometry(0, 0, half, kHeaderHeight);
  // Takes the remainder, so an odd width leaves no gap: of 301 pixels the first button gets 150,
  // this one 151.
  btnOtherServerOrg->setGeometry(half, 0, pnlHeader->width() - half, kHeaderHeight);
}

}  // namespace quarv
