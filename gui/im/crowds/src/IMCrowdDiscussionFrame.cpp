/*
 * Joins the crowd list and the discussion list into one tab, with a header that switches between
 * them. Both pages exist from construction on and are only shown or hidden, so reminders and
 * refreshes reach the hidden one too. Header clicks and locate requests all go through ShowPage,
 * which keeps the page number, the visible frame and the checked button in step.
 */
#include "quarv/IMCrowdDiscussionFrame.h"

#include <QVBoxLayout>

#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/IMCrowdListFrame.h"
#include "quarv/IMDiscussionListFrame.h"
#include "quarv/IMPageHeader.h"

namespace quarv {

TIMCrowdDiscussionFrame::TIMCrowdDiscussionFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header =
      new TIMPageHeader(pnlFrameClient, QStringLiteral("btnMyCrowd"), QStringLiteral("btnMyDiscussion"));
  pnlHeader = header;
  btnMyCrowd = header->First();
  btnMyDiscussion = header->Second();
  connect(header, &TIMPageHeader::PageClicked, this, &TIMCrowdDiscussionFrame::ShowPage);
  layout->addWidget(header);

  // The crowds first, then the discussions; freed in the reverse order.
  m_crowds = CreateFrame<TIMCrowdListFrame>(pnlFrameClient);
  m_discussions = CreateFrame<TIMDiscussionListFrame>(pnlFrameClient);
  layout->addWidget(m_crowds, 1);
  layout->addWidget(m_discussions, 1);
  // Has to come after both frames are created, since ShowPage uses both.
  ShowPage(0);
}

TIMCrowdDiscussionFrame::~TIMCrowdDiscussionFrame() {
  // A deleted widget takes itself out of its parent, so the parent does not delete it a second
  // time.
  delete m_discussions;
  delete m_crowds;
}

void TIMCrowdDiscussionFrame::Translate() {
  btnMyCrowd->setText(QStringLiteral("我的群"));
  btnMyDiscussion->setText(QStringLiteral("我的讨论组"));
  TBaseIMMainFrame::Translate();
  // Copies the button texts, so it runs after the last step that can change them.
  static_cast<TIMPageHeader*>(pnlHeader)->NameButtons();
}

void TIMCrowdDiscussionFrame::ShowPage(int page) {
  // Anything but 1 counts as the crowd page, so 2 or -1 gives 0.
  m_page = page == 1 ? 1 : 0;
  m_crowds->setVisible(m_page == 0);
  m_discussions->setVisible(m_page == 1);
  static_cast<TIMPageHeader*>(pnlHeader)->SetPage(m_page);
}

bool TIMCrowdDiscussionFrame::HasChatReminder() const {
  return m_crowds->HasChatReminder() || m_discussions->HasChatReminder();
}

bool TIMCrowdDiscussionFrame::LocateObject(TDrawObject* object) {
  if (auto* crowd = dynamic_cast<TCrowd*>(object)) return LocateCrowd(crowd);
  if (auto* discussion = dynamic_cast<TDiscussion*>(object)) return LocateDiscussion(discussion);
  return false;
}

// The page is switched even when the crowd is then not found.
bool TIMCrowdDiscussionFrame::LocateCrowd(TCrowd* crowd) {
  ShowPage(0);
  return m_crowds->LocateCrowd(crowd);
}

bool TIMCrowdDiscussionFrame::LocateDiscussion(TDiscussion* discussion) {
  ShowPage(1);
  return m_discussions->LocateDiscussion(discussion);
}

QMenu* TIMCrowdDiscussionFrame::GetViewMenu() {
  return m_page == 0 ? m_crowds->ViewPopupMenu() : m_discussions->ViewPopupMenu();
}

void TIMCrowdDiscussionFrame::RefreshList() {
  m_crowds->RefreshList();
  m_discussions->RefreshList();
}

}  // namespace quarv
