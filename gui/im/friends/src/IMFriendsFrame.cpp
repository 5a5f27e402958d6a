/*
 * Runs the contacts page: it wires the list box to actions and menus, carries view settings
 * between the list and the configuration, and follows the group messages of the bus. A group
 * command checks its state, asks the user where needed and sends a request; the groups change
 * later, when a bus message arrives and its handler edits them and calls RefreshRows. Actions and
 * menus work on the selected user and the FocusedGroup kept in the list's draw options, so these
 * must be set before UpdateActions runs.
 */
#include "quarv/IMFriendsFrame.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/DeleteFriendFrm.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/FriendListRows.h"
#include "quarv/GroupMenuItem.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GroupSender.h"
#include "quarv/GuiServices.h"
#include "quarv/IMFriendListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MsgReminder.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/Phone.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserRowActions.h"

namespace quarv {

namespace {

// OpenChat opens a private chat for this account type only; DeleteFriend uses the same value to
// choose its command.
bool IsNormalUser(const TUser* user) { return user != nullptr && user->AccountType() == 1; }

}  // namespace

TIMFriendsFrame::TIMFriendsFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  // The box gets the application's own group list, not a copy, so MyGroups() and the bus handlers
  // edit the very list it shows.
  lbFriends = new TIMFriendListBox(pnlFrameClient, &WindowCtx().MyFriendGroups());
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbFriends);
  lbFriends->DrawOptions().CanFlashShow = true;
  // The box receives the menu through the reference; null means that no menu applies.
  lbFriends->OnQueryPopupMenu.Set(this,
                                  [this](int x, int y, QMenu*& menu) { menu = ListBoxQueryPopupMenu(x, y); });
  connect(lbFriends, &TIMFriendListBox::DestObjectButtonClick, this,
          &TIMFriendsFrame::ListBoxDestObjectButtonClick);
  connect(lbFriends, &TIMFriendListBox::DblClick, this, &TIMFriendsFrame::ListBoxDblClick);
  connect(lbFriends, &TIMFriendListBox::ActivateRow, this, &TIMFriendsFrame::OpenChat);
  connect(lbFriends, &TIMFriendListBox::FilesDropped, this, &TIMFriendsFrame::FilesDropped);

  acViewAvatarBig = NewNamedAction(this, "acViewAvatarBig", true);
  acViewAvatarSmall = NewNamedAction(this, "acViewAvatarSmall", true);
  acViewAvatarSelBig = NewNamedAction(this, "acViewAvatarSelBig", true);
  acViewOnlineUserOnly = NewNamedAction(this, "acViewOnlineUserOnly");
  acViewAllUsers = NewNamedAction(this, "acViewAllUsers");
  acViewFreshText = NewNamedAction(this, "acViewFreshText", true);
  acViewNickName = NewNamedAction(this, "acViewNickName", true);
  acViewMemoName = NewNamedAction(this, "acViewMemoName", true);
  acCreatePhoneFriend = NewNamedAction(this, "acCreatePhoneFriend");
  acGroupAdd = NewNamedAction(this, "acGroupAdd");
  acGroupRename = NewNamedAction(this, "acGroupRename");
  acGroupDelete = NewNamedAction(this, "acGroupDelete");
  acGroupSMSSendText = NewNamedAction(this, "acGroupSMSSendText");
  acUserDeleteFriend = NewNamedAction(this, "acUserDeleteFriend");
  acMePersonalInfo = NewNamedAction(this, "acMePersonalInfo");
  m_userActions = new TUserRowActions(this);
  // Asked each time the shared actions need a user, so they follow the current selection instead
  // of one remembered earlier.
  m_userActions->OnQueryUser.Set(this, [this](TUser*& user) { user = SelectedUser(); });
  connect(m_userActions, &TUserRowActions::RowChanged, lbFriends->viewport(), qOverload<>(&QWidget::update));

  // The option is set first because SaveSettings reads its values from the draw options. The
  // avatar size decides the row heights, hence the Resize.
  auto setAvatarSize = [this](TAvatarSizeEnum size) {
    lbFriends->DrawOptions().SetAvatarSize(size);
    SaveSettings();
    lbFriends->Resize();
  };
  connect(acViewAvatarBig, &QAction::triggered, this, [setAvatarSize] { setAvatarSize(aseBig); });
  connect(acViewAvatarSmall, &QAction::triggered, this, [setAvatarSize] { setAvatarSize(aseSmall); });
  // Toggles the option itself and not the action's tick; UpdateActions later derives the tick from
  // the option.
  connect(acViewAvatarSelBig, &QAction::triggered, this, [this] {
    lbFriends->DrawOptions().SetAvatarSelBig(!lbFriends->DrawOptions().AvatarSelBig());
    SaveSettings();
    lbFriends->Resize();
  });
  // Row heights do not depend on the fresh text, so no Resize is needed here.
  connect(acViewFreshText, &QAction::triggered, this, [this] {
    lbFriends->DrawOptions().SetShowFreshText(!lbFriends->DrawOptions().ShowFreshText());
    SaveSettings();
  });
  auto setNameShow = [this](TUserNameShowType type) {
    // Chosen for this session's lists; saved with the next settings change.
    if (TMyConfig* config = CurrentMyConfig()) config->UserShowInfo().UserNameShowType = type;
    lbFriends->viewport()->update();
  };
  connect(acViewNickName, &QAction::triggered, this, [setNameShow] { setNameShow(unsNickname); });
  connect(acViewMemoName, &QAction::triggered, this, [setNameShow] { setNameShow(unsMemoName); });
  // The list changes its filter and rebuilds its rows first; SaveSettings then stores the new
  // offline bit from that filter.
  connect(acViewOnlineUserOnly, &QAction::triggered, this, [this] {
    lbFriends->ShowOnlineUsersOnly();
    SaveSettings();
  });
  connect(acViewAllUsers, &QAction::triggered, this, [this] {
    lbFriends->ShowOfflineUsers();
    SaveSettings();
  });
  connect(acGroupSMSSendText, &QAction::triggered, this, &TIMFriendsFrame::SendGroupSMS);
  connect(acMePersonalInfo, &QAction::triggered, this, [] {
    if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowUserInfo)
      openers->ShowUserInfo(WindowCtx().Me());
  });
  connect(acUserDeleteFriend, &QAction::triggered, this, &TIMFriendsFrame::DeleteFriend);
  connect(acGroupAdd, &QAction::triggered, this, &TIMFriendsFrame::AddGroup);
  connect(acGroupRename, &QAction::triggered, this, &TIMFriendsFrame::RenameGroup);
  connect(acGroupDelete, &QAction::triggered, this, &TIMFriendsFrame::DeleteGroup);
  connect(acCreatePhoneFriend, &QAction::triggered, this, &TIMFriendsFrame::CreatePhoneFriend);

  // The order matters: the menus take actions of m_userActions, the stored filter has to be in
  // place before the rows are built, and the bus handlers and UpdateActions use all of it.
  BuildMenus();
  ApplySettings();
  lbFriends->RefreshRows();
  SubscribeBusMsgs();
  UpdateActions();
}

TIMFriendsFrame::~TIMFriendsFrame() = default;

void TIMFriendsFrame::BuildMenus() {
  ppGroup = NewNamedMenu(this, "ppGroup");
  ppView = NewNamedMenu(this, "ppView");
  ppMe = NewNamedMenu(this, "ppMe");
  ppUser = NewNamedMenu(this, "ppUser");
  pmMoveFriendTo = NewNamedMenu(this, "pmMoveFriendTo");

  // The view part the group and view menus share: two submenus, then the
  // fresh-text and the online/all blocks.
  auto addViewItems = [this](QMenu* menu, const char* avatarName, const char* nameName) {
    // Created without a title. Translate finds these submenus by the end of their object name, so
    // a new one must end in AvatarDisplay or NameDisplay to get its text.
    QMenu* avatar = menu->addMenu(QString());
    avatar->setObjectName(QLatin1String(avatarName));
    avatar->addAction(acViewAvatarBig);
    avatar->addAction(acViewAvatarSmall);
    avatar->addSeparator();
    avatar->addAction(acViewAvatarSelBig);
    QMenu* names = menu->addMenu(QString());
    names->setObjectName(QLatin1String(nameName));
    names->addAction(acViewNickName);
    names->addAction(acViewMemoName);
    menu->addSeparator();
    menu->addAction(acViewFreshText);
    menu->addSeparator();
    menu->addAction(acViewOnlineUserOnly);
    menu->addAction(acViewAllUsers);
    menu->addSeparator();
  };
  // Both menus hold the same action objects, so UpdateActions sets each state once for both.
  addViewItems(ppGroup, "pmGroupAvatarDisplay", "pmGroupNameDisplay");
  ppGroup->addAction(acGroupSMSSendText);
  ppGroup->addSeparator();
  ppGroup->addAction(acCreatePhoneFriend);
  ppGroup->addAction(acGroupAdd);
  ppGroup->addAction(acGroupRename);
  ppGroup->addAction(acGroupDelete);

  addViewItems(ppView, "pmViewAvatarDisplay", "pmViewNameDisplay");
  ppView->addAction(acCreatePhoneFriend);
  ppView->addAction(acGroupAdd);

  ppMe->addAction(acMePersonalInfo);

  ppUser->addAction(m_userActions->acUserPrivateChat);
  ppUser->addMenu(m_userActions->pmMediaChat);
  ppUser->addAction(m_userActions->acUserSendFile);
  ppUser->addMenu(m_userActions->pmUserSipCall);
  ppUser->addAction(m_userActions->acUserSMSSendText);
  ppUser->addSeparator();
  ppUser->addMenu(pmMoveFriendTo);
  ppUser->addAction(acUserDeleteFriend);
  ppUser->addAction(m_userActions->acUserChangeMemoName);
  ppUser->addSeparator();
  ppUser->addAction(m_userActions->acUserPersonalInfo);

  // Menus popped by a real menu loop prepare themselves as well.
  connect(ppUser, &QMenu::aboutToShow, this, &TIMFriendsFrame::PrepareUserMenu);
  // ppUser is absent here because PrepareUserMenu calls UpdateActions itself.
  for (QMenu* menu : {ppGroup, ppView, ppMe, m_userActions->ppUserButtons})
    connect(menu, &QMenu::aboutToShow, this, &TIMFriendsFrame::UpdateActions);
}

void TIMFriendsFrame::Translate() {
  acViewAvatarBig->setText(QStringLiteral("大头像"));
  acViewAvatarSmall->setText(QStringLiteral("小头像"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大头像"));
  acViewOnlineUserOnly->setText(QStringLiteral("显示在线联系人"));
  acViewAllUsers->setText(QStringLiteral("显示全部联系人"));
  acViewFreshText->setText(QStringLiteral("显示清爽资料"));
  acViewNickName->setText(QStringLiteral("显示昵称"));
  acViewMemoName->setText(QStringLiteral("显示备注"));
  acCreatePhoneFriend->setText(QStringLiteral("新建电话联系人"));
  acGroupAdd->setText(QStringLiteral("添加分组"));
  acGroupRename->setText(QStringLiteral("重命名分组"));
  acGroupDelete->setText(QStringLiteral("删除该组"));
  acGroupSMSSendText->setText(QStringLiteral("群发短信"));
  m_userActions->Translate();
  acUserDeleteFriend->setText(QStringLiteral("删除好友"));
  acMePersonalInfo->setText(QStringLiteral("个人资料"));
  pmMoveFriendTo->setTitle(QStringLiteral("移动联系人至"));
  lbFriends->setAccessibleName(QStringLiteral("联系人"));
  // Picks up the view submenus of both ppGroup and ppView, for which the frame keeps no members.
  for (QMenu* menu : findChildren<QMenu*>()) {
    if (menu->objectName().endsWith(QLatin1String("AvatarDisplay")))
      menu->setTitle(QStringLiteral("头像显示"));
    if (menu->objectName().endsWith(QLatin1String("NameDisplay"))) menu->setTitle(QStringLiteral("名称显示"));
  }
  TBaseIMMainFrame::Translate();
  UpdateActions();
}

// ---- settings ----

void TIMFriendsFrame::ApplySettings() {
  // Without a configuration the draw options keep the values they have.
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TIMFriendsFrameInfo& info = config->IMFriendsFrameInfo();
  TFriendUserDrawOptions& options = lbFriends->DrawOptions();
  options.SetAvatarSize(info.AvatarSize);
  options.SetAvatarSelBig(info.AvatarSelBig);
  options.SetShowFreshText(info.ShowFreshText);
  // Both bits are cleared before they are set from the settings, so a false setting removes a bit
  // that was on. With ShowMe true and ShowOfflineUsers false, the result holds cfeShowMe, no
  // offline bit and the remaining bits unchanged.
  TContactFilterSet filter = options.ContactShowSet() & ~(cfeShowMe | cfeShowOfflineContact);
  if (info.ShowMe) filter |= cfeShowMe;
  if (info.ShowOfflineUsers) filter |= cfeShowOfflineContact;
  options.SetContactShowSet(filter);
}

// Copies from the draw options, so a change must reach them before this call. ShowMe is not
// written back, as no action of the frame changes it.
void TIMFriendsFrame::SaveSettings() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  TIMFriendsFrameInfo& info = config->IMFriendsFrameInfo();
  const TFriendUserDrawOptions& options = lbFriends->DrawOptions();
  info.AvatarSize = options.AvatarSize();
  info.AvatarSelBig = options.AvatarSelBig();
  info.ShowFreshText = options.ShowFreshText();
  info.ShowOfflineUsers = (options.ContactShowSet() & cfeShowOfflineContact) != 0;
  config->Save();
}

void TIMFriendsFrame::UpdateFriendCount() {
  // Adds up the list sizes regardless of the filter: groups of 3 and 5 users give 8, and a user
  // listed in two groups counts twice.
  int count = 0;
  const TFriendGroupList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i) count += groups.GetItem(i)->RefUserList().GetCount();
  TMyConfig* config = CurrentMyConfig();
  // An unchanged count returns here, which spares a save at each group message.
  if (config == nullptr || config->IMFriendsFrameInfo().FriendCount == count) return;
  config->IMFriendsFrameInfo().FriendCount = count;
  config->Save();
}

// ---- state ----

TFriendGroupList& TIMFriendsFrame::MyGroups() const { return lbFriends->Groups(); }

TUser* TIMFriendsFrame::SelectedUser() const { return lbFriends->SelectedUser(); }

TFriendGroup* TIMFriendsFrame::FocusedGroup() const { return lbFriends->DrawOptions().FocusedGroup; }

void TIMFriendsFrame::RefreshList() { lbFriends->RefreshRows(); }

// Looks at all members, also those hidden by the filter or by a collapsed group, and stops at the
// first reminder found.
bool TIMFriendsFrame::HasChatReminder() const {
  const TFriendGroupList& groups = MyGroups();
  for (int i = 0; i < groups.GetCount(); ++i) {
    const TRefUserList& users = groups.GetItem(i)->RefUserList();
    for (int j = 0; j < users.GetCount(); ++j)
      if (MsgReminderMgr().HasReminder(users.GetItem(j), &TUIPrivateChatReminderMsg::StaticClassInfo()))
        return true;
  }
  return false;
}

// Null and objects that are not users give false.
bool TIMFriendsFrame::LocateObject(TDrawObject* object) {
  auto* user = dynamic_cast<TUser*>(object);
  return user != nullptr && LocateUser(user);
}

// The user must not be null. False means that none of my groups holds him.
bool TIMFriendsFrame::LocateUser(TUser* user) {
  TFriendGroup* group = MyGroups().FindGroupOfUser(user->GetUserID());
  if (group == nullptr) return false;
  // Users of a collapsed group have no rows, so the group is opened before the row is looked up.
  if (!group->Expanded) {
    group->Expanded = true;
    lbFriends->RefreshRows();
  }
  lbFriends->DrawOptions().SetSelected(user);
  TFriendGroup* rowGroup = nullptr;
  const int row = MyGroups().IndexOfRow(user, lbFriends->DrawOptions().ContactShowSet(), rowGroup);
  // The filter may hide the user; he is then selected without scrolling, and the result is still
  // true.
  if (row >= 0) lbFriends->ScrollIntoView(row);
  lbFriends->viewport()->update();
  return true;
}

void TIMFriendsFrame::UpdateActions() {
  WindowContext& app = WindowCtx();
  const bool online = app.IsOnline();
  const TUser* me = app.Me();
  const bool canSms = me != nullptr && me->PermissionInfo().CanSMS;
  TUser* user = SelectedUser();
  TFriendGroup* group = FocusedGroup();
  // The group at index 0 can be neither renamed nor deleted; OnGroupDestroyed moves the members of
  // a deleted group into it. An index of -1 fails the test as well.
  const bool notFirst = group != nullptr && MyGroups().IndexOf(group) > 0;
  const TFriendUserDrawOptions& options = lbFriends->DrawOptions();

  acViewAvatarBig->setChecked(options.AvatarSize() == aseBig);
  acViewAvatarSmall->setChecked(options.AvatarSize() == aseSmall);
  // Enlarging the selected row makes sense with small avatars alone; with big ones the action is
  // disabled and shown without a tick.
  acViewAvatarSelBig->setEnabled(options.AvatarSize() == aseSmall);
  acViewAvatarSelBig->setChecked(options.AvatarSize() == aseSmall && options.AvatarSelBig());
  const bool offlineShown = (options.ContactShowSet() & cfeShowOfflineContact) != 0;
  // One of the two is visible at a time: the one that leads to the other view.
  acViewOnlineUserOnly->setVisible(offlineShown);
  acViewAllUsers->setVisible(!offlineShown);
  acViewFreshText->setChecked(options.ShowFreshText());
  const TMyConfig* config = CurrentMyConfig();
  // Without a configuration the memo name counts as chosen.
  const TUserNameShowType nameShow = config != nullptr ? config->UserNameShowType() : unsMemoName;
  acViewNickName->setChecked(nameShow == unsNickname);
  acViewMemoName->setChecked(nameShow == unsMemoName);
  acCreatePhoneFriend->setEnabled(online);
  acGroupAdd->setEnabled(online);
  acGroupRename->setVisible(group != nullptr);
  // Renaming also needs an id other than 0; deleting does not ask for that.
  acGroupRename->setEnabled(online && notFirst && group->ID != 0);
  acGroupDelete->setVisible(group != nullptr);
  acGroupDelete->setEnabled(online && notFirst);
  acGroupSMSSendText->setVisible(group != nullptr && canSms);
  acGroupSMSSendText->setEnabled(online && group != nullptr && canSms);

  m_userActions->Update(TRowActionEnv::Of(app));
  acUserDeleteFriend->setVisible(user != nullptr);
  acUserDeleteFriend->setEnabled(online);
  // PrepareUserMenu reads this state to decide whether to fill the submenu.
  pmMoveFriendTo->menuAction()->setEnabled(online);
}

// ---- menus ----

QMenu* TIMFriendsFrame::ListBoxQueryPopupMenu(int x, int y) {
  TFriendUserDrawOptions& options = lbFriends->DrawOptions();
  QMenu* menu = nullptr;
  // The frozen header lies over the rows, so it is asked first, with the same height limit as the
  // list's mouse press. The press may have selected the user beneath the band, so the group is
  // focused here.
  if (lbFriends->FrozenGroup() != nullptr && y <= TFriendListRows::kFrozenHeaderHeight) {
    options.FocusedGroup = lbFriends->FrozenGroup();
    menu = ppGroup;
  } else {
    // For an ordinary group row FocusedGroup is not set here: the press or the keyboard move onto
    // the row has already done it.
    TFriendGroup* group = nullptr;
    TDrawObject* object = lbFriends->RowObject(lbFriends->RowAtPos(x, y), group);
    if (object == nullptr) {
      menu = ppView;
    } else if (TFriendListRows::IsGroupRow(object, group)) {
      menu = ppGroup;
    } else {
      menu = static_cast<TUser*>(object)->IsMe() ? ppMe : ppUser;
    }
  }
  // Has to follow the assignment of FocusedGroup above, as the group actions take their state from
  // it.
  UpdateActions();
  if (menu == ppUser) PrepareUserMenu();
  return menu;
}

void TIMFriendsFrame::PrepareUserMenu() {
  UpdateActions();
  // The menu is prepared twice per popup, by the query and by aboutToShow, so the old entries go
  // first. Qt's clear() deletes actions the menu owns and shows nowhere else; group items still
  // left as its children are deleted after it.
  pmMoveFriendTo->clear();
  qDeleteAll(pmMoveFriendTo->findChildren<TGroupMenuItem*>(Qt::FindDirectChildrenOnly));
  // Offline the submenu is disabled and stays empty.
  if (pmMoveFriendTo->menuAction()->isEnabled()) {
    TUser* user = SelectedUser();
    const TFriendGroup* current = user != nullptr ? MyGroups().FindGroupOfUser(user->GetUserID()) : nullptr;
    const TFriendGroupList& groups = MyGroups();
    for (int i = 0; i < groups.GetCount(); ++i) {
      const TFriendGroup* group = groups.GetItem(i);
      auto* item = new TGroupMenuItem(group->Name, group->ID, pmMoveFriendTo);
      // Ticks the user's present group; choosing that entry is turned away by MoveToGroupClick.
      item->setChecked(group == current);
      connect(item, &QAction::triggered, this, [this, item] { MoveToGroupClick(item); });
      pmMoveFriendTo->addAction(item);
    }
  }
  SkinObject().RefreshPopupMenus();
}

// Looks up the user's group at click time instead of trusting the tick, and sends nothing when the
// target is the same group. The list changes in OnGroupUserMoved.
void TIMFriendsFrame::MoveToGroupClick(TGroupMenuItem* item) {
  TUser* user = SelectedUser();
  if (user == nullptr || item == nullptr) return;
  TFriendGroup* current = MyGroups().FindGroupOfUser(user->GetUserID());
  if (current == nullptr || current->ID == item->GroupID) return;
  WindowCtx().CmdSenders().Group().MoveUserTo(gtFriendGroup, current->ID, item->GroupID, user->GetUserID());
}

void TIMFriendsFrame::ListBoxDestObjectButtonClick(TUser* user, TDestObjectButton button) {
  // The list stored this rectangle right before it emitted the signal. Its corner is mapped to
  // screen coordinates, while the size stays the same.
  const QRect rect = lbFriends->PressedButtonRect();
  m_userActions->ButtonClick(user, button,
                             QRect(lbFriends->viewport()->mapToGlobal(rect.topLeft()), rect.size()),
                             TRowActionEnv::Current());
}

void TIMFriendsFrame::ListBoxDblClick() {
  // The button already acted on the press; a double click over it must not open the chat as well.
  if (lbFriends->ButtonHot()) return;
  // Queued, so OpenChat takes the user selected when it runs, not at the moment of the click.
  QMetaObject::invokeMethod(this, &TIMFriendsFrame::OpenChat, Qt::QueuedConnection);
}

void TIMFriendsFrame::OpenChat() {
  TUser* user = SelectedUser();
  if (user == nullptr) return;
  // My own row leads to my personal info, through the same action as the menu.
  if (user->IsMe()) {
    acMePersonalInfo->trigger();
    return;
  }
  // A pending reminder of any kind goes before a new chat: it is popped, and nothing else opens.
  if (TMsgReminder* reminder = MsgReminderMgr().FirstReminderOf(user)) {
    MsgReminderMgr().PopReminder(reminder->Object(), reminder->Kind(), true);
    return;
  }
  if (IsNormalUser(user)) TPalvoFormfn::OpenPrivateChat(user);
}

void TIMFriendsFrame::FilesDropped(TUser* user, const QStringList& files) {
  // Confirmation covers the whole list of files at once; a refusal sends none of them.
  if (user == nullptr || files.isEmpty()) return;
  if (!SkinObject().Confirm(this,
                            WideFormat(ImStr().ConfirmSendDragDropFilesToUserFmt, user->GetDisplayName())))
    return;
  TPalvoFormfn::SendFilesToUser(user, files);
}

// ---- action handlers ----

void TIMFriendsFrame::SendGroupSMS() {
  // Collects the mobile numbers of all members of the focused group, whether or not the filter
  // shows them. Three members of whom two have a number give two entries joined by a comma; equal
  // numbers are not merged. Without a focused group or any number no window opens.
  QStringList numbers;
  if (TFriendGroup* group = FocusedGroup()) {
    const TRefUserList& users = group->RefUserList();
    for (int i = 0; i < users.GetCount(); ++i)
      if (!users.GetItem(i)->BaseInfo().Mobile.isEmpty()) numbers << users.GetItem(i)->BaseInfo().Mobile;
  }
  if (numbers.isEmpty()) return;
  if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowSMS)
    openers->ShowSMS(TQuarvVclfn::MonitorOf(this), 0, numbers.join(QLatin1Char(',')), true);
}

void TIMFriendsFrame::DeleteFriend() {
  TUser* user = SelectedUser();
  if (user == nullptr) return;
  // The group's id is part of the delete command, so a user in none of my groups ends here, before
  // the dialog.
  TFriendGroup* group = MyGroups().FindGroupOfUser(user->GetUserID());
  if (group == nullptr) return;
  if (!TDeleteFriendForm::Execute(this, user)) return;
  // Asked after the dialog, because the connection may have gone while it was open.
  if (!TPalvoFormfn::CheckOnline(this)) return;
  // The list changes when the server confirms the deletion.
  if (user->AccountType() == 1)
    WindowCtx().CmdSenders().User().DeleteFriend(group->ID, user->GetUserID());
  else
    WindowCtx().CmdSenders().User().DeletePhoneFriend(user->GetUserID());
}

// Sends the request and leaves the list alone; the new group shows up through the bus. A cancelled
// input sends nothing.
void TIMFriendsFrame::AddGroup() {
  const TUser* me = WindowCtx().Me();
  QString name;
  if (!TInputQueryForm::InputQuery(
          this, WideFormat(ImStr().AddGroupFmt, me ? me->GetDisplayName() : QString()),
          ImStr().PleaseInputNewGroupName, kMaxNameLength, ImStr().GroupNameCannotEmptyRepeatInput, name))
    return;
  WindowCtx().CmdSenders().User().CreateFriendGroup(name);
}

void TIMFriendsFrame::RenameGroup() {
  TFriendGroup* group = FocusedGroup();
  // Repeats the conditions of UpdateActions except for being online. The test <= 0 covers both the
  // first group and a group that is no longer in the list, whose index is negative.
  if (group == nullptr || group->ID == 0 || MyGroups().IndexOf(group) <= 0) return;
  const TUser* me = WindowCtx().Me();
  // The input box starts with the present name.
  QString name = group->Name;
  if (!TInputQueryForm::InputQuery(
          this, WideFormat(ResReNameGroupNameFmt.Text(), me ? me->GetDisplayName() : QString()),
          ImStr().PleaseInputNewGroupName, kMaxNameLength, ImStr().GroupNameCannotEmptyRepeatInput, name))
    return;
  WindowCtx().CmdSenders().User().RenameFriendGroup(name, group->ID);
}

void TIMFriendsFrame::DeleteGroup() {
  TFriendGroup* group = FocusedGroup();
  // Same test as for renaming, without the id: index 0 and a group not in the list are refused.
  if (group == nullptr || MyGroups().IndexOf(group) <= 0) return;
  if (!SkinObject().Confirm(this, WideFormat(AppStr().MsgConfirmDelFriendGroupFmt, group->Name))) return;
  WindowCtx().CmdSenders().User().DeleteFriendGroup(group->ID);
}

void TIMFriendsFrame::CreatePhoneFriend() {
  TFormOpeners* openers = InstalledFormOpeners();
  if (openers == nullptr || !openers->EditPhoneFriend) return;
  TFadexPhone phone;
  // The dialog starts with the focused group, or with id 0 when a user or nothing is selected.
  phone.groupid = FocusedGroup() != nullptr ? FocusedGroup()->ID : 0;
  if (!openers->EditPhoneFriend(this, ImStr().AddPhoneFriend, phone)) return;
  // The friend is listed later, in OnCreatePhoneFriendResult.
  TPhone::CreatePhoneFriend(phone.SaveToXmlText(false));
}

// ---- bus ----

void TIMFriendsFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // With a member function the message type follows from the handler's parameter; the lambdas in
  // this method name it explicitly.
  bus.AddListener(this, &TIMFriendsFrame::OnUserDestroyed);
  // Everybody is offline now: with online users only, rows go.
  bus.AddListener<TImServerDisconnectedMsg>(this,
                                            [this](TImServerDisconnectedMsg&) { lbFriends->RefreshRows(); });
  bus.AddListener(this, &TIMFriendsFrame::OnGroupListReportBegin);
  // A report after a lost connection may leave groups or members out.
  bus.AddListener<TGroupListReportEndMsg>(this,
                                          [this](TGroupListReportEndMsg&) { lbFriends->RefreshRows(); });
  bus.AddListener(this, &TIMFriendsFrame::OnGroupListReport);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserListReport);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupAdded);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupBaseInfoReport);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupDestroyed);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserAdded);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserDeleted);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserMoved);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserInvite);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserInviteAccepted);
  bus.AddListener(this, &TIMFriendsFrame::OnGroupUserInviteRefused);
  bus.AddListener(this, &TIMFriendsFrame::OnUserBaseInfoChanged);
  // Neither this nor the next message changes rows or their order, so a repaint is enough.
  bus.AddListener<TUIIMFlashOffsetChangedMsg>(
      this, [this](TUIIMFlashOffsetChangedMsg&) { lbFriends->viewport()->update(); });
  bus.AddListener<TUIIMSysOptionsChangedMsg>(
      this, [this](TUIIMSysOptionsChangedMsg&) { lbFriends->viewport()->update(); });
  bus.AddListener(this, &TIMFriendsFrame::OnCreatePhoneFriendResult);
}

void TIMFriendsFrame::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  // The message carries an id alone; the pointer is needed to find the user in the groups and to
  // compare it with the selection.
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  bool removed = false;
  TFriendGroupList& groups = MyGroups();
  // Goes through every group without stopping at the first hit, because no group may keep a
  // pointer to a destroyed user.
  for (int i = groups.GetCount() - 1; i >= 0; --i) {
    TRefUserList& users = groups.GetItem(i)->RefUserList();
    const int index = users.IndexOf(user);
    if (index < 0) continue;
    users.Delete(index);
    removed = true;
  }
  if (!removed) return;
  // Selection and hot object are plain pointers that row heights and painting compare with, so
  // they let go of the user before the rows are rebuilt.
  lbFriends->DrawOptions().Unselect(user);
  if (lbFriends->DrawOptions().HotObject() == user) lbFriends->DrawOptions().SetHotObject(nullptr);
  lbFriends->RefreshRows();
}

void TIMFriendsFrame::OnGroupListReportBegin(TGroupListReportBeginMsg&) {
  // The report may change the groups, so the pointers to users and groups are dropped first. The
  // rows come back with the RefreshRows calls of the messages that follow.
  lbFriends->DrawOptions().ClearSelection();
  lbFriends->DrawOptions().SetHotObject(nullptr);
  lbFriends->DrawOptions().FocusedGroup = nullptr;
  lbFriends->SetRowCount(0);
  lbFriends->viewport()->update();
}

void TIMFriendsFrame::OnGroupListReport(TGroupListReportMsg&) { lbFriends->RefreshRows(); }

void TIMFriendsFrame::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  TFriendGroup* group = MyGroups().FindByID(msg.GroupID);
  if (group == nullptr) return;
  // The row table takes the members in list order, so sorting has to come before the rebuild.
  group->SortUsers();
  lbFriends->RefreshRows();
  UpdateFriendCount();
}

void TIMFriendsFrame::OnGroupAdded(TGroupAddedMsg& msg) {
  if (msg.GroupType == gtFriendGroup) lbFriends->RefreshRows();
}

void TIMFriendsFrame::OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  // A new name changes neither the number of rows nor their heights, and the caption is made at
  // paint time, so no rebuild is needed.
  if (msg.GroupType == gtFriendGroup && MyGroups().FindByID(msg.GroupID) != nullptr)
    lbFriends->viewport()->update();
}

void TIMFriendsFrame::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  TFriendGroupList& groups = MyGroups();
  TFriendGroup* group = groups.FindByID(msg.GroupID);
  if (group == nullptr) return;
  TFriendGroup* first = groups.GetItem(0);
  // The members move into the first group, leaving out those already there: a first group with A
  // and B and a destroyed one with B and C end as A, B and C. If the destroyed group is itself the
  // first, nothing is moved.
  if (first != group) {
    TRefUserList& target = first->RefUserList();
    const TRefUserList& source = group->RefUserList();
    for (int i = 0; i < source.GetCount(); ++i) {
      TUser* user = source.GetItem(i);
      if (target.IndexOf(user) < 0) target.Add(user);
    }
    target.Sort(0);
  }
  // Done after the copy, which still reads the group's user list. RefreshRows then drops the
  // frozen and focused pointers to the removed group.
  groups.Remove(group);
  lbFriends->RefreshRows();
}

void TIMFriendsFrame::OnGroupUserAdded(TGroupUserAddedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  WindowContext& app = WindowCtx();
  TFriendGroupList& groups = MyGroups();
  TFriendGroup* group = groups.FindByID(msg.GroupID);
  if (group == nullptr) {
    // The registry keys groups by a real id: an event without one changes nothing.
    if (msg.GroupID <= 0) return;
    // Owned by the registry of friend groups, as the reported groups are.
    group = app.AllFriendGroups().FindFriendGroup(msg.GroupID);
    if (group == nullptr) {
      // The registry takes over the new group through the moved pointer; it is then fetched back
      // by the index that Insert returns, and my list merely refers to it.
      auto created = std::make_unique<TFriendGroup>();
      created->ID = msg.GroupID;
      std::unique_ptr<TQuarvBase> base = std::move(created);
      TBaseAllDataList& registry = app.AllFriendGroups();
      group = static_cast<TFriendGroup*>(registry.GetItem(registry.Insert(base)));
    }
    groups.Add(group);
  }
  TUser* user = app.AllUsers().GetOrCreateFromXml(msg.UserXml);
  if (user == nullptr) return;
  // A repeated message for the same member does not list him twice.
  if (group->RefUserList().IndexOf(user) < 0) group->RefUserList().Add(user);
  group->SortUsers();
  lbFriends->RefreshRows();
  UpdateFriendCount();
  // Comes last, when the list and the friend count already include the new friend.
  HandToAddFriendForm(user, msg);
}

void TIMFriendsFrame::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  // The memo name goes even when the user is in none of my groups; the steps that touch the list
  // need his group and follow the return below.
  user->MemoName.clear();
  if (user->AccountType() == 3) user->TelUserDeleted = true;
  TFriendGroup* group = MyGroups().FindGroupOfUser(user->GetUserID());
  if (group == nullptr) return;
  // Has to happen before RefreshRows, which does not clear a selected or hot user who is no longer
  // listed.
  lbFriends->DrawOptions().Unselect(user);
  if (lbFriends->DrawOptions().HotObject() == user) lbFriends->DrawOptions().SetHotObject(nullptr);
  group->RefUserList().Remove(user);
  // An add-friend dialog still open for this user is closed, and its pending reminder is popped
  // below.
  if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->FindAddFriendForm) {
    if (QWidget* form = openers->FindAddFriendForm(user->GetUserID())) form->close();
  }
  MsgReminderMgr().PopReminder(user, TUIAddFriendReminderMsg::StaticClassInfo(), true);
  // Asked after the user has left the group. If the application no longer has him anywhere, his
  // remaining reminders go too.
  if (!app.UserExists(user)) MsgReminderMgr().RemoveAllOf(user);
  lbFriends->RefreshRows();
  UpdateFriendCount();
}

void TIMFriendsFrame::OnGroupUserMoved(TGroupUserMovedToGroupMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  TFriendGroupList& groups = MyGroups();
  TFriendGroup* target = groups.FindByID(msg.DstGroupID);
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  if (target == nullptr || user == nullptr) return;
  // Removed first and then added, so a move into the group he is already in ends with one entry.
  // The total stays the same, which is why the friend count is not updated.
  if (TFriendGroup* current = groups.FindGroupOfUser(user->GetUserID())) current->RefUserList().Remove(user);
  if (target->RefUserList().IndexOf(user) < 0) target->RefUserList().Add(user);
  target->RefUserList().Sort(0);
  lbFriends->RefreshRows();
}

void TIMFriendsFrame::HandToAddFriendForm(TUser* user, TQMsg& msg) {
  TFormOpeners* openers = InstalledFormOpeners();
  // The invite handlers pass on whatever the user lookup returned, so null is caught here for all
  // of them.
  if (openers == nullptr || user == nullptr || user->IsMe()) return;
  // An open dialog of the user takes the message from the bus itself.
  if (openers->FindAddFriendForm && openers->FindAddFriendForm(user->GetUserID()) != nullptr) return;
  if (openers->HandAddFriendInvite) openers->HandAddFriendInvite(user, msg);
}

void TIMFriendsFrame::OnGroupUserInvite(TGroupUserInviteMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  HandToAddFriendForm(WindowCtx().AllUsers().GetOrCreateFromXml(msg.SrcUserXml), msg);
}

// This message and the refusal carry just the user's id, so he is created if he is not known yet;
// the invitation brings his data as XML.
void TIMFriendsFrame::OnGroupUserInviteAccepted(TGroupUserInviteAcceptedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  HandToAddFriendForm(WindowCtx().AllUsers().GetOrCreateUser(msg.UserID), msg);
}

void TIMFriendsFrame::OnGroupUserInviteRefused(TGroupUserInviteRefusedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  HandToAddFriendForm(WindowCtx().AllUsers().GetOrCreateUser(msg.UserID), msg);
}

void TIMFriendsFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
  // Changes without the status leave order and filter result alone, so repainting does; a status
  // change needs the sort and the new rows below.
  if (!msg.InfoTypes.Contains(ubiStatus)) {
    lbFriends->viewport()->update();
    return;
  }
  MyGroups().SortAllUsers();
  // A status change also changes which users the filter lets through.
  lbFriends->RefreshRows();
}

void TIMFriendsFrame::OnCreatePhoneFriendResult(TImCreatePhoneFriendResultMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().GetOrCreatePhoneUser(msg.PhoneFriendXml);
  if (user == nullptr) return;
  TFadexPhone phone;
  // Text that cannot be read ends the handling here, and no group is changed.
  try {
    phone.LoadFromXmlText(msg.PhoneFriendXml);
  } catch (const std::exception&) {
    return;
  }
  // A result that names no group of mine goes to the first group.
  TFriendGroup* group = MyGroups().FindByID(phone.groupid);
  // Also the way taken by an unmatched id of 0, which CreatePhoneFriend sends as the default when
  // no group is focused. With no groups at all the friend is not listed.
  if (group == nullptr && MyGroups().GetCount() > 0) group = MyGroups().GetItem(0);
  if (group == nullptr) return;
  // The user may already be listed, for example when a result arrives twice; he is then just
  // sorted and shown again.
  if (group->RefUserList().IndexOf(user) < 0) group->RefUserList().Add(user);
  MyGroups().SortAllUsers();
  lbFriends->RefreshRows();
}

}  // namespace quarv
