/*
 * Lists a crowd's members and lets a user with edit rights add and remove them. The page works on
 * its own list, m_users, which LoadOptions copies from the crowd; the rows of lvUsers follow it
 * index by index, so a change of m_users has to be followed by RefreshList. Adding and deleting
 * touch only this copy and set m_modified. SaveOptions then compares the copy with the crowd's
 * list and sends the differences as kicks and invitations.
 */
#include "quarv/CrowdInfoMemberFram.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/ListUser.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SmallAvatarImageList.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kMemberNameWidth = 120;
constexpr int kMemberAccountWidth = 150;
constexpr int kMemberMinColumnWidth = 30;
// Any contact may be picked: every account type.
constexpr unsigned kMemberPickerAccounts = ~0u;

}  // namespace

TCrowdInfoMemberFrame::TCrowdInfoMemberFrame(QWidget* owner)
    : TBaseCrowdInfoFrame(owner),
      m_users(std::make_unique<TRefUserList>()),
      m_avatars(std::make_unique<TSmallAvatarImageList>()) {
  setObjectName(QStringLiteral("CrowdInfoMemberFrame"));
  tbMemberMgr = new QToolBar(pnlFrameClient);
  tbMemberMgr->setObjectName(QStringLiteral("tbMemberMgr"));
  tbMemberMgr->setToolButtonStyle(Qt::ToolButtonTextOnly);
  acAddMember = tbMemberMgr->addAction(QString());
  acAddMember->setObjectName(QStringLiteral("acAddMember"));
  acDeleteMember = tbMemberMgr->addAction(QString());
  acDeleteMember->setObjectName(QStringLiteral("acDeleteMember"));
  acDeleteMember->setShortcut(QKeySequence::Delete);
  acDeleteMember->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The shortcut works in the widgets that hold the action and in their children. The tool bar
  // alone would not cover lvUsers, so the frame gets the action as well.
  addAction(acDeleteMember);

  lvUsers = new QTreeWidget(pnlFrameClient);
  lvUsers->setObjectName(QStringLiteral("lvUsers"));
  lvUsers->setColumnCount(3);
  lvUsers->setRootIsDecorated(false);
  // Several rows may be selected for deletion, while chat and user information go by the one
  // current row.
  lvUsers->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The skins paint the odd rows (the second, the fourth ...) on kOddRowColor.
  lvUsers->setAlternatingRowColors(true);
  lvUsers->setIconSize(QSize(TSmallAvatarImageList::kSize, TSmallAvatarImageList::kSize));
  lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
  lvUsers->setColumnWidth(0, kMemberNameWidth);
  lvUsers->setColumnWidth(1, kMemberAccountWidth);
  // The identity column takes the rest, however narrow.
  lvUsers->header()->setMinimumSectionSize(kMemberMinColumnWidth);
  // The last column takes up what is left of the width, so no horizontal scroll bar is needed.
  lvUsers->header()->setStretchLastSection(true);
  lvUsers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  ppMembers = new QMenu(this);
  ppMembers->setObjectName(QStringLiteral("ppMembers"));
  acPrivateChat = ppMembers->addAction(QString());
  acPrivateChat->setObjectName(QStringLiteral("acPrivateChat"));
  acViewUserInfo = ppMembers->addAction(QString());
  acViewUserInfo->setObjectName(QStringLiteral("acViewUserInfo"));

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->addWidget(tbMemberMgr);
  layout->addWidget(lvUsers, 1);

  connect(acAddMember, &QAction::triggered, this, &TCrowdInfoMemberFrame::acAddMemberExecute);
  connect(acDeleteMember, &QAction::triggered, this, &TCrowdInfoMemberFrame::acDeleteMemberExecute);
  connect(acPrivateChat, &QAction::triggered, this, &TCrowdInfoMemberFrame::acPrivateChatExecute);
  connect(acViewUserInfo, &QAction::triggered, this, &TCrowdInfoMemberFrame::acViewUserInfoExecute);
  // Both signals are needed: with extended selection the current row can move without a change of
  // selection, and the other way round.
  connect(lvUsers, &QTreeWidget::currentItemChanged, this, &TCrowdInfoMemberFrame::alMembersUpdate);
  connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, &TCrowdInfoMemberFrame::alMembersUpdate);
  connect(lvUsers, &QTreeWidget::itemActivated, this, &TCrowdInfoMemberFrame::acViewUserInfoExecute);
  connect(lvUsers, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMembers(lvUsers->viewport()->mapToGlobal(at)); });
  // The list is still empty, so there is no focused user and the actions that need one start
  // disabled.
  alMembersUpdate();
}

TCrowdInfoMemberFrame::~TCrowdInfoMemberFrame() = default;

QString TCrowdInfoMemberFrame::GetTitle() { return AppStr().CrowdInfoMember; }

void TCrowdInfoMemberFrame::Translate() {
  acAddMember->setText(QStringLiteral("添加成员"));
  acDeleteMember->setText(QStringLiteral("删除成员"));
  acPrivateChat->setText(QStringLiteral("发送消息"));
  acViewUserInfo->setText(QStringLiteral("查看资料"));
  lvUsers->setAccessibleName(QStringLiteral("群成员"));
  tbMemberMgr->setAccessibleName(QStringLiteral("成员管理"));
  ResNickName.SetText(QStringLiteral("姓名"));
  ResAccount.SetText(QStringLiteral("帐号"));
  ResIdentity.SetText(QStringLiteral("身份"));
  ResCrowdCreator.SetText(QStringLiteral("创建人"));
  ResCrowdMember.SetText(QStringLiteral("成员"));
  TBaseCrowdInfoFrame::Translate();
  // The hints are the translated captions (the picker's title too).
  acAddMember->setToolTip(acAddMember->text());
  acDeleteMember->setToolTip(acDeleteMember->text());
  lvUsers->setHeaderLabels({ResNickName.Text(), ResAccount.Text(), ResIdentity.Text()});
  // The identity texts were copied into the rows, so the rows are built again to show the new
  // language.
  RefreshList();
}

void TCrowdInfoMemberFrame::LoadOptions() {
  TCrowd* crowd = Crowd();
  tbMemberMgr->setVisible(CanEdit());
  // Unsaved edits stay until they are saved.
  if (crowd == nullptr || m_modified) {
    alMembersUpdate();
    return;
  }
  m_users->Assign(&crowd->RefUserList());
  TUser* creator = m_users->FindByID(crowd->CreateUserID);
  TUser* me = m_users->FindByID(WindowCtx().MyUserID());
  if (creator != nullptr) m_users->Remove(creator);
  if (me != nullptr && me != creator) m_users->Remove(me);
  m_users->Sort(0);
  if (me != nullptr && me != creator) m_users->Insert(0, me);
  if (creator != nullptr) m_users->Insert(0, creator);
  RefreshList();
}

void TCrowdInfoMemberFrame::RefreshList() {
  const int64_t creatorId = Crowd() != nullptr ? Crowd()->CreateUserID : 0;
  // Remembered by row number, as clear() deletes the items.
  const int current = lvUsers->currentIndex().row();
  lvUsers->clear();
  for (int i = 0; i < m_users->GetCount(); ++i) {
    TUser* user = m_users->GetItem(i);
    auto* item = new QTreeWidgetItem(lvUsers);
    item->setText(0, user->GetDisplayName());
    item->setText(1, user->BaseInfo().AccountName);
    item->setText(2, user->GetUserID() == creatorId ? ResCrowdCreator.Text() : ResCrowdMember.Text());
    item->setIcon(0, m_avatars->GetIcon(m_avatars->GetUserImageIndex(user->GetUserID())));
  }
  // Keeps the current row within the new list: row 3 becomes row 1 when two rows are left, and -1
  // becomes row 0. NoUpdate makes the row current without selecting it, so a following delete does
  // not take a row nobody chose.
  if (lvUsers->topLevelItemCount() > 0)
    lvUsers->setCurrentItem(lvUsers->topLevelItem(qBound(0, current, lvUsers->topLevelItemCount() - 1)), 0,
                            QItemSelectionModel::NoUpdate);
  alMembersUpdate();
}

// Turns the current row into the entry of m_users with the same index. The range check covers the
// moments when m_users has changed and the rows have not been rebuilt yet.
TUser* TCrowdInfoMemberFrame::FocusedUser() const {
  const int row =
      lvUsers->currentItem() != nullptr ? lvUsers->indexOfTopLevelItem(lvUsers->currentItem()) : -1;
  return row >= 0 && row < m_users->GetCount() ? m_users->GetItem(row) : nullptr;
}

// Returns how many were really added. Null and users already listed are skipped, also a user given
// twice, since IndexOf sees those just added. New users go to the end and are sorted in only by a
// later LoadOptions.
int TCrowdInfoMemberFrame::AddMembers(const QList<TUser*>& users) {
  int added = 0;
  for (TUser* user : users) {
    if (user == nullptr || m_users->IndexOf(user) >= 0) continue;
    m_users->Add(user);
    ++added;
  }
  if (added > 0) {
    m_modified = true;
    RefreshList();
  }
  return added;
}

// Goes by the selected rows, not the current one, and leaves me out even if my row is selected.
// The users are collected first and removed afterwards, because removing inside the loop would
// shift m_users against the rows.
int TCrowdInfoMemberFrame::DeleteSelectedMembers() {
  const int64_t myId = WindowCtx().MyUserID();
  QList<TUser*> leaving;
  for (int row = 0; row < lvUsers->topLevelItemCount() && row < m_users->GetCount(); ++row) {
    TUser* user = m_users->GetItem(row);
    if (lvUsers->topLevelItem(row)->isSelected() && user->GetUserID() != myId) leaving << user;
  }
  for (TUser* user : leaving) m_users->Remove(user);
  if (!leaving.isEmpty()) {
    m_modified = true;
    RefreshList();
  }
  return static_cast<int>(leaving.size());
}

void TCrowdInfoMemberFrame::acAddMemberExecute() {
  if (!CanEdit()) return;
  QList<TListUser*> picked;
  if (!TAddUsersForm::SelectUsers(this, picked, false, 0, kMemberPickerAccounts, acAddMember->toolTip()))
    return;
  QList<TUser*> users;
  // The picker returns its own entries; they are turned into users by ID, and an ID that AllUsers
  // does not know is dropped.
  for (const TListUser* one : picked) {
    if (TUser* user = WindowCtx().AllUsers().FindUser(one->UserID())) users << user;
  }
  AddMembers(users);
}

void TCrowdInfoMemberFrame::acDeleteMemberExecute() {
  // The right is checked here because DeleteSelectedMembers does not ask for it.
  if (CanEdit()) DeleteSelectedMembers();
}

void TCrowdInfoMemberFrame::acPrivateChatExecute() {
  TUser* user = FocusedUser();
  if (user != nullptr && user->GetUserID() != WindowCtx().MyUserID()) TPalvoFormfn::OpenPrivateChat(user);
}

void TCrowdInfoMemberFrame::acViewUserInfoExecute() {
  TUser* user = FocusedUser();
  TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  // The opener is optional: without the service or its handler nothing happens.
  if (user != nullptr && openers != nullptr && openers->ShowUserInfo) openers->ShowUserInfo(user);
}

// Delete follows the current row as well as the edit right, so it is off while my own row is
// current, even if others are selected.
void TCrowdInfoMemberFrame::alMembersUpdate() {
  const TUser* focused = FocusedUser();
  const bool other = focused != nullptr && focused->GetUserID() != WindowCtx().MyUserID();
  acAddMember->setEnabled(CanEdit());
  acDeleteMember->setEnabled(CanEdit() && other);
  acPrivateChat->setEnabled(other);
  acViewUserInfo->setEnabled(focused != nullptr);
}

void TCrowdInfoMemberFrame::PopupMembers(const QPoint& at) {
  alMembersUpdate();
  // A RunPopupMenu handler in the services takes the place of the menu's own blocking exec.
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(ppMembers, at);
  } else {
    ppMembers->exec(at);
  }
}

bool TCrowdInfoMemberFrame::IsModified() const { return CanEdit() && m_modified; }

// Collects both differences before removing anybody, as removal would shift the indexes of the
// list being read. With Zed, Bob, Carol, Alice in the crowd and Alice, Carol, Dave on the page,
// Zed and Bob are kicked and Dave is invited. Somebody deleted and added again before saving is in
// both lists and causes no request. The crowd is used without a null check, so CanEdit has to be
// false when there is none.
void TCrowdInfoMemberFrame::SaveOptions() {
  TCrowd* crowd = Crowd();
  if (!CanEdit()) return;
  QList<TUser*> kicked;
  TRefUserList& members = crowd->RefUserList();
  for (int i = 0; i < members.GetCount(); ++i) {
    if (m_users->IndexOf(members.GetItem(i)) < 0) kicked << members.GetItem(i);
  }
  QList<TUser*> invited;
  for (int i = 0; i < m_users->GetCount(); ++i) {
    if (members.IndexOf(m_users->GetItem(i)) < 0) invited << m_users->GetItem(i);
  }
  for (TUser* user : kicked) members.Remove(user);
  TCrowdSender& sender = WindowCtx().CmdSenders().Crowd();
  if (!kicked.isEmpty()) sender.KickUsers(kicked, crowd->GetCrowdID());
  // The invited join only when they accept: the crowd's list stays as it is.
  if (!invited.isEmpty()) sender.InviteUsers(*crowd, invited);
  // The page's copy still shows the invited; they disappear at the next LoadOptions unless they
  // have joined by then.
  m_modified = false;
}

}  // namespace quarv
