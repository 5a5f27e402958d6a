/*
 * Shows the members of a crowd, a discussion or a department, with a caption that counts them, a
 * search box that filters them and a menu of actions on the selected one. One group pointer serves
 * all three kinds, and casts decide which kind it is. Members are first copied from the group into
 * the list box; after that, bus messages about this group add or remove rows, and the handlers
 * then sort and recount as needed. Removing a member from the group only sends a command: the row
 * goes when the server's deletion message arrives.
 */
#include "quarv/IMChatUserListFram.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionSender.h"
#include "quarv/DockLayout.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/NamedActions.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/RowActionRules.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/UserRowActions.h"
#include "quarv/WindowContext.h"

namespace quarv {

// The base class gets no chat object; the group is kept in m_group and read through Crowd(),
// Discussion() and PubGroup().
TIMChatUserListFrame::TIMChatUserListFrame(QWidget* owner, TQuarvPersistent* group)
    : TBaseIMChatFrame(owner, nullptr), m_group(group) {
  TQuarvVclfn::SetDoubleBuffered(this);
  auto* layout = new TDockLayout(pnlFrameClient);

  pnlTop = new TMvsPanel(pnlFrameClient);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(80);
  memCrowdInfo = new QPlainTextEdit(pnlTop);
  memCrowdInfo->setObjectName(QStringLiteral("memCrowdInfo"));
  memCrowdInfo->setReadOnly(true);
  TDockLayout::Of(pnlTop)->Dock(memCrowdInfo, TControlAlign::alClient);
  layout->Dock(pnlTop, TControlAlign::alTop);

  pnlTitle = new TMvsPanel(pnlFrameClient);
  pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
  pnlTitle->setFixedHeight(24);
  skinseam::Attach(pnlTitle, QStringLiteral("IMCHATUSERLISTTITLE"));
  lblCaption = new QLabel(pnlTitle);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->setTextFormat(Qt::PlainText);
  btnSearch = new QToolButton(pnlTitle);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setCheckable(true);
  btnSearch->setAutoRaise(true);
  btnSearch->setFixedWidth(24);
  btnSearch->setIcon(QIcon(QPixmap::fromImage(TIconSet::Render(QStringLiteral("edit-find"), QSize(16, 16)))));
  TDockLayout* title = TDockLayout::Of(pnlTitle);
  title->Dock(btnSearch, TControlAlign::alRight);
  title->Dock(lblCaption, TControlAlign::alClient);
  layout->Dock(pnlTitle, TControlAlign::alTop);

  pnlSearch = new TMvsPanel(pnlFrameClient);
  pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
  pnlSearch->setFixedHeight(26);
  skinseam::Attach(pnlSearch, QStringLiteral("IMCHATUSERLISTSEARCH"));
  edtSearch = new QLineEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  btnClear = new QToolButton(pnlSearch);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnClear->setAutoRaise(true);
  btnClear->setIcon(QIcon(QPixmap::fromImage(TIconSet::Render(QStringLiteral("edit-clear"), QSize(16, 16)))));
  // The search row starts hidden, matching the unchecked btnSearch; btnSearchClick keeps the two
  // in step.
  pnlSearch->hide();
  layout->Dock(pnlSearch, TControlAlign::alTop);

  m_list = new TNormalUserListBox(pnlFrameClient);
  m_list->setObjectName(QStringLiteral("lbMembers"));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->DrawOptions().CanFlashShow = false;
  m_list->DrawOptions().SetAvatarSize(aseSmall);
  m_list->DrawOptions().SetAvatarSelBig(false);
  m_list->DrawOptions().SetShowFreshText(true);
  // The creator's mark: crowds and discussions have one, departments none.
  m_list->ShowAdminMark = true;
  m_list->OnQueryAdminMark.Set(this, [this](TListUser* user, bool& show) {
    // A creator id of 0 means that the group has no creator, so it must not match a user whose id
    // happens to be 0.
    show = CreatorID() != 0 && user->UserID() == CreatorID();
  });
  layout->Dock(m_list, TControlAlign::alClient);

  m_userActions = new TUserRowActions(this);
  // The row actions ask for their user when they need one, so they follow the current selection
  // and store no member of their own.
  m_userActions->OnQueryUser.Set(this, [this](TUser*& user) { user = SelectedMember(); });
  acUserKickFromCrowd = NewNamedAction(this, "acUserKickFromCrowd");
  acUserKickFromDiscussion = NewNamedAction(this, "acUserKickFromDiscussion");
  ppChatUserList = NewNamedMenu(this, "ppChatUserList");
  ppChatUserList->addAction(m_userActions->acUserPrivateChat);
  ppChatUserList->addMenu(m_userActions->pmMediaChat);
  ppChatUserList->addMenu(m_userActions->pmUserSipCall);
  ppChatUserList->addActions({m_userActions->acUserSMSSendText, m_userActions->acUserPersonalInfo,
                              m_userActions->acUserAddFriend, m_userActions->acUserChangeMemoName});
  ppChatUserList->addSeparator();
  ppChatUserList->addActions({acUserKickFromCrowd, acUserKickFromDiscussion});
  // Both actions share one slot. KickSelected chooses the command by the kind of group, not by
  // which action fired.
  connect(acUserKickFromCrowd, &QAction::triggered, this, &TIMChatUserListFrame::KickSelected);
  connect(acUserKickFromDiscussion, &QAction::triggered, this, &TIMChatUserListFrame::KickSelected);
  // The button menus do not pass through QueryPopupMenu, so their actions are brought up to date
  // here, just before the menu shows.
  connect(m_userActions->ppUserButtons, &QMenu::aboutToShow, this,
          [this] { m_userActions->Update(TRowActionEnv::Current()); });
  connect(m_userActions, &TUserRowActions::RowChanged, this, [this] { m_list->viewport()->update(); });

  m_list->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = QueryPopupMenu(x, y); });
  m_list->viewport()->installEventFilter(this);
  pnlSearch->installEventFilter(this);
  connect(m_list, &TNormalUserListBox::RowActivated, this, [this] { MemberDoubleClick(); });
  connect(m_list, &TNormalUserListBox::DestObjectButtonClick, this, [this](TListUser* row, int button) {
    auto* user = dynamic_cast<TUser*>(row);
    if (user == nullptr) return;
    // The pressed rectangle is in viewport coordinates; the menu needs screen coordinates, hence
    // the mapping of its corner while the size stays.
    const QRect rect = m_list->PressedButtonRect();
    m_userActions->ButtonClick(user, static_cast<TDestObjectButton>(button),
                               QRect(m_list->viewport()->mapToGlobal(rect.topLeft()), rect.size()),
                               TRowActionEnv::Current());
  });

  connect(btnSearch, &QToolButton::clicked, this, &TIMChatUserListFrame::btnSearchClick);
  // Each edit changes how many rows are shown, so the caption is counted again after the filter is
  // set. Clearing the box from code comes through here too.
  connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_list->SetFilterString(text);
    UpdateCaption();
  });
  connect(btnClear, &QToolButton::clicked, this, [this] {
    edtSearch->clear();
    edtSearch->setFocus(Qt::OtherFocusReason);
  });
  setTabOrder(btnSearch, edtSearch);
  setTabOrder(edtSearch, btnClear);
  setTabOrder(btnClear, m_list);

  // The announcement area is for crowds only. The list is filled and sorted before the listeners
  // are added, so later messages find it already populated.
  pnlTop->setVisible(Crowd() != nullptr);
  AddGroupUsers();
  SortMembers();
  UpdateCaption();

  // Registered once all controls exist, since the handlers use the list and the labels without
  // testing them for null. A single RemoveListener in the destructor drops all of these.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMChatUserListFrame::OnUserListReport);
  bus.AddListener(this, &TIMChatUserListFrame::OnUserAdded);
  bus.AddListener(this, &TIMChatUserListFrame::OnUserDeleted);
  bus.AddListener(this, &TIMChatUserListFrame::OnBaseInfoReport);
  bus.AddListener(this, &TIMChatUserListFrame::OnUserBaseInfoChanged);
  bus.AddListener(this, &TIMChatUserListFrame::OnUserDestroyed);
  bus.AddListener<TImServerDisconnectedMsg>(
      this, [this](TImServerDisconnectedMsg&) { m_list->viewport()->update(); });
  bus.AddListener<TUIIMSysOptionsChangedMsg>(
      this, [this](TUIIMSysOptionsChangedMsg&) { m_list->viewport()->update(); });
  UpdateCaption();
  UpdateCrowdInfo();
  SetSkinned(true);
}

TIMChatUserListFrame::~TIMChatUserListFrame() { WindowCtx().Bus().RemoveListener(this); }

void TIMChatUserListFrame::Translate() {
  btnClear->setToolTip(QStringLiteral("清空"));
  btnClear->setAccessibleName(QStringLiteral("清空"));
  acUserKickFromCrowd->setText(QStringLiteral("请出群"));
  acUserKickFromDiscussion->setText(QStringLiteral("请出讨论组"));
  m_userActions->Translate();
  // What is made from the published texts and the member count follows the translation.
  lblCaption->clear();
  btnSearch->setToolTip(QString());
  TBaseIMChatFrame::Translate();
  // This tip depends on whether the search box is open, so it is computed from the button's state
  // and not taken from a fixed text.
  btnSearch->setToolTip(btnSearch->isChecked() ? ResCollapseSearchBox.Text() : ResExpandSearchBox.Text());
  UpdateCaption();
}

TCrowd* TIMChatUserListFrame::Crowd() const { return dynamic_cast<TCrowd*>(m_group); }
TDiscussion* TIMChatUserListFrame::Discussion() const { return dynamic_cast<TDiscussion*>(m_group); }
TPubGroup* TIMChatUserListFrame::PubGroup() const { return dynamic_cast<TPubGroup*>(m_group); }

// Gives the kind in the form used by bus messages. A null group or one of another class ends as
// gtNone.
int TIMChatUserListFrame::GroupType() const {
  if (Crowd() != nullptr) return gtCrowd;
  if (Discussion() != nullptr) return gtDiscussion;
  if (PubGroup() != nullptr) return gtPubGroup;
  return gtNone;
}

int64_t TIMChatUserListFrame::GroupID() const {
  if (const TCrowd* crowd = Crowd()) return crowd->GetCrowdID();
  if (const TDiscussion* discussion = Discussion()) return discussion->GetDiscussionID();
  if (const TPubGroup* group = PubGroup()) return group->ID;
  return 0;
}

bool TIMChatUserListFrame::Concerns(int groupType, int64_t groupId) const {
  // The gtNone test matters: a frame without a recognised group has type gtNone and id 0, and
  // would otherwise accept a message carrying those same empty values.
  return groupType != gtNone && groupType == GroupType() && groupId == GroupID();
}

// Departments have no creator and give 0, which callers must read as "nobody" before comparing it
// with a user id.
int64_t TIMChatUserListFrame::CreatorID() const {
  if (const TCrowd* crowd = Crowd()) return crowd->CreateUserID;
  if (const TDiscussion* discussion = Discussion()) return discussion->CreateUserID;
  return 0;
}

TUser* TIMChatUserListFrame::SelectedMember() const {
  const QList<TListUser*> selected = m_list->SelectedUsers();
  // Only the first selected row counts, and it must be a TUser; an empty selection or another kind
  // of row gives null.
  return selected.isEmpty() ? nullptr : dynamic_cast<TUser*>(selected.first());
}

// Copies in the members the list does not have yet and tells whether there were any. It never
// removes rows; that is left to OnUserDeleted and OnUserDestroyed. Sorting and the caption are up
// to the caller.
bool TIMChatUserListFrame::AddGroupUsers() {
  TRefUserList users;
  if (const TPubGroup* group = PubGroup()) {
    group->CollectUsers(users, true);
  } else if (const TCrowd* crowd = Crowd()) {
    users.Assign(&crowd->RefUserList());
  } else if (const TDiscussion* discussion = Discussion()) {
    users.Assign(&discussion->RefUserList());
  }
  QList<TListUser*> fresh;
  for (int i = 0; i < users.GetCount(); ++i) {
    TUser* user = users.GetItem(i);
    // Two tests are needed: ContainsUser knows only the rows already in the list, while the search
    // in fresh catches a user who occurs twice in the source, because the new rows are added in
    // one go after the loop.
    if (!m_list->ContainsUser(user) && !fresh.contains(user)) fresh << user;
  }
  if (fresh.isEmpty()) return false;
  m_list->AddUsers(fresh);
  return true;
}

void TIMChatUserListFrame::SortMembers() {
  // Sorted, then me, then the creator on top.
  if (CreatorID() != 0) {
    m_list->MoveUserToTop(CreatorID());
  } else {
    m_list->SortUsers();
  }
}

void TIMChatUserListFrame::UpdateCaption() {
  QString word;
  if (Crowd() != nullptr) {
    word = AppStr().CrowdInfoMember;
  } else if (Discussion() != nullptr) {
    word = AppStr().DiscussionMember;
  } else {
    word = AppStr().PubGroupMember;
  }
  // With 3 members online and 10 rows shown, the text after the word reads "(3 / 10)". Both
  // numbers come from the list box and not from the group, so this must run after the rows or the
  // filter change.
  lblCaption->setText(
      QStringLiteral("%1 (%2 / %3)").arg(word).arg(m_list->GetOnlineCount()).arg(m_list->GetShownCount()));
}

void TIMChatUserListFrame::UpdateCrowdInfo() {
  const TCrowd* crowd = Crowd();
  pnlTop->setVisible(crowd != nullptr);
  if (crowd != nullptr) memCrowdInfo->setPlainText(crowd->Announcement());
}

void TIMChatUserListFrame::UpdateActions() {
  m_userActions->Update(TRowActionEnv::Current());
  const TUser* member = SelectedMember();
  const bool notMe = member != nullptr && member->UserID() != WindowCtx().MyUserID();
  const bool creator = CreatorID() != 0 && CreatorID() == WindowCtx().MyUserID();
  acUserKickFromCrowd->setVisible(Crowd() != nullptr && notMe && creator);
  acUserKickFromDiscussion->setVisible(Discussion() != nullptr && notMe && creator);
}

QMenu* TIMChatUserListFrame::QueryPopupMenu(int x, int y) {
  // A click below the last row gives no menu. Otherwise the actions are refreshed first, so the
  // menu fits the member selected at that moment.
  if (m_list->RowAtPos(x, y) < 0) return nullptr;
  UpdateActions();
  return ppChatUserList;
}

void TIMChatUserListFrame::KickSelected() {
  TUser* member = SelectedMember();
  if (member == nullptr) return;
  // The selection or the creator may have changed while the menu was open, so the rules are
  // applied again and the action that fired is tested for still being visible. A call that does
  // not come from an action skips this test.
  UpdateActions();
  if (auto* action = qobject_cast<QAction*>(sender()); action != nullptr && !action->isVisible()) return;
  // The row stays until OnUserDeleted hears of the removal, so a refused command leaves the list
  // as it was.
  if (const TCrowd* crowd = Crowd()) {
    WindowCtx().CmdSenders().Crowd().KickUsers({member}, crowd->GetCrowdID());
  } else if (const TDiscussion* discussion = Discussion()) {
    WindowCtx().CmdSenders().Discussion().KickUsers({member}, discussion->GetDiscussionID());
  }
}

void TIMChatUserListFrame::btnSearchClick() {
  const bool open = btnSearch->isChecked();
  pnlSearch->setVisible(open);
  btnSearch->setToolTip(open ? ResCollapseSearchBox.Text() : ResExpandSearchBox.Text());
  if (open) {
    edtSearch->setFocus(Qt::OtherFocusReason);
  } else {
    // Clearing the text fires textChanged, which lifts the filter. Without it the list would stay
    // filtered by a box that can no longer be seen.
    edtSearch->clear();
  }
}

void TIMChatUserListFrame::MemberDoubleClick() {
  // After the click's own handling, from the frame's queue.
  QMetaObject::invokeMethod(
      this,
      [this] {
        TUser* member = SelectedMember();
        if (member == nullptr) return;
        // My own row opens my details, since there is no chat with oneself. A member with a
        // waiting reminder has that reminder popped up, and for the others a private chat is
        // opened.
        if (member->UserID() == WindowCtx().MyUserID()) {
          if (const auto& show = FormOpenersIn(GuiServices()).ShowUserInfo) show(member);
        } else if (TMsgReminder* reminder = MsgReminderMgr().FirstReminderOf(member)) {
          MsgReminderMgr().PopReminder(reminder->Object(), reminder->Kind(), true);
        } else {
          TPalvoFormfn::OpenPrivateChat(member);
        }
      },
      Qt::QueuedConnection);
}

bool TIMChatUserListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the left button counts, and only over a row; a double click on the empty part of the
    // list must not act on whichever member is still selected.
    if (mouse->button() == Qt::LeftButton &&
        m_list->RowAtPos(mouse->position().toPoint().x(), mouse->position().toPoint().y()) >= 0)
      MemberDoubleClick();
  } else if (watched == pnlSearch && event->type() == QEvent::Resize) {
    // The box and the clear button are placed by hand. With a panel 200 wide, a margin of 4 and a
    // button 20 wide, the box gets 170 and covers 4 to 173; the button starts at 176, which leaves
    // 4 free on the right. The extra 1 is there because QRect::right() is the last pixel inside.
    const int width = pnlSearch->width() - 2 * kSearchMargin;
    edtSearch->setGeometry(kSearchMargin, 2, width - btnClear->width() - 2, pnlSearch->height() - 4);
    btnClear->move(edtSearch->geometry().right() + 1 + 2, 2);
  }
  return TBaseIMChatFrame::eventFilter(watched, event);
}

// ---- bus ----

void TIMChatUserListFrame::OnUserListReport(TGroupUserListReportMsg& msg) {
  if (!Concerns(msg.GroupType, msg.GroupID)) return;
  // The group is read again as a whole, and only members without a row are added, so a repeated
  // report makes no duplicates.
  AddGroupUsers();
  SortMembers();
  UpdateCaption();
}

void TIMChatUserListFrame::OnUserAdded(TGroupUserAddedMsg& msg) {
  if (!Concerns(msg.GroupType, msg.GroupID)) return;
  TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml);
  // The message brings the user as XML, from which no user may result. A member already listed is
  // left alone, so neither order nor count changes.
  if (user == nullptr || m_list->ContainsUser(user)) return;
  m_list->AddUser(user);
  SortMembers();
  UpdateCaption();
  m_list->viewport()->update();
}

void TIMChatUserListFrame::OnUserDeleted(TGroupUserDeletedMsg& msg) {
  // A department's users are reported whole: its removals wait for the next opening.
  if (msg.GroupType == gtPubGroup || !Concerns(msg.GroupType, msg.GroupID)) return;
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  // A user who is unknown or not in this list needs no work. The order of the other rows is
  // unaffected by a removal, so nothing is sorted again.
  if (user == nullptr || !m_list->ContainsUser(user)) return;
  m_list->RemoveUser(user);
  UpdateCaption();
}

void TIMChatUserListFrame::OnBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  if (!Concerns(msg.GroupType, msg.GroupID)) return;
  UpdateCaption();
  if (Crowd() != nullptr) UpdateCrowdInfo();
}

void TIMChatUserListFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (!m_list->ContainsUserId(msg.UserID)) return;
  // Names and status can move a row, so they lead to a new sort; only status alters the online
  // count. The repaint below covers the other changes too, such as a new avatar.
  if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName) ||
      msg.InfoTypes.Contains(ubiStatus))
    SortMembers();
  if (msg.InfoTypes.Contains(ubiStatus)) UpdateCaption();
  m_list->viewport()->update();
}

// There is no group test here: a destroyed user must leave the list whatever group it shows,
// because the rows refer to the user object itself.
void TIMChatUserListFrame::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  if (user != nullptr && m_list->ContainsUser(user)) m_list->RemoveUser(user);
  UpdateCaption();
}

}  // namespace quarv
