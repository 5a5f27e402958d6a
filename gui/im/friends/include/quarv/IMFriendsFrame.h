#pragma once

// The contacts page of the IM main window: my friend groups and their users
// in a TIMFriendListBox over the application's list of my friend groups.
// The frame owns the page's commands and menus, takes files dropped on a
// user, keeps the groups and their user lists current from the GUI bus
// events of friend groups (gtFriendGroup) and stores its view settings in
// the per-user settings. The user rows' actions and buttons are the shared
// TUserRowActions'; chat, profile, SMS, phone and add-friend windows are
// reached through the window openers registry.
//
// GUI thread only.

#include <QPointer>
#include <QStringList>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;

namespace quarv {

class TFriendGroup;
class TFriendGroupList;
class TGroupAddedMsg;
class TGroupBaseInfoReportMsg;
class TGroupDestroyedMsg;
class TGroupListReportBeginMsg;
class TGroupListReportMsg;
class TGroupMenuItem;
class TGroupUserAddedMsg;
class TGroupUserDeletedMsg;
class TGroupUserInviteAcceptedMsg;
class TGroupUserInviteMsg;
class TGroupUserInviteRefusedMsg;
class TGroupUserListReportMsg;
class TGroupUserMovedToGroupMsg;
class TIMFriendListBox;
class TImCreatePhoneFriendResultMsg;
class TImUserDestroyedMsg;
class TQMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TUserRowActions;

class TIMFriendsFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  // The longest memo name and group name the boxes take.
  static constexpr int kMaxNameLength = 30;

  explicit TIMFriendsFrame(QWidget* owner = nullptr);
  ~TIMFriendsFrame() override;

  void Translate() override;

  // ---- TBaseIMMainFrame ----
  bool HasPendingReminder() const override { return HasChatReminder(); }
  bool LocateObject(TDrawObject* object) override;
  QMenu* ViewPopupMenu() override { return ppView; }
  void RefreshList() override;

  // A user of my friend groups has a pending private-chat reminder.
  bool HasChatReminder() const;
  // Expands the first group holding the user, selects and shows him.
  bool LocateUser(TUser* user);
  // Visibility, enabled and ticked states of the actions.
  void UpdateActions();
  // Stores the number of friends in the settings when it changed.
  void UpdateFriendCount();
  // The menu for a client point of the list (prepared); null for none.
  QMenu* ListBoxQueryPopupMenu(int x, int y);
  void ListBoxDestObjectButtonClick(TUser* user, TDestObjectButton button);
  // A double click: the chat opens after the click's handling, unless the
  // pointer was on an action button.
  void ListBoxDblClick();
  // What a double click or Enter opens for the selected user.
  void OpenChat();
  void FilesDropped(TUser* user, const QStringList& files);
  void MoveToGroupClick(TGroupMenuItem* item);

  TIMFriendListBox* lbFriends;
  // The user rows' actions, submenus and phone menu.
  TUserRowActions& UserActions() const { return *m_userActions; }

  QAction* acViewAvatarBig;
  QAction* acViewAvatarSmall;
  QAction* acViewAvatarSelBig;
  QAction* acViewOnlineUserOnly;
  QAction* acViewAllUsers;
  QAction* acViewFreshText;
  QAction* acViewNickName;
  QAction* acViewMemoName;
  QAction* acCreatePhoneFriend;
  QAction* acGroupAdd;
  QAction* acGroupRename;
  QAction* acGroupDelete;
  QAction* acGroupSMSSendText;
  QAction* acUserDeleteFriend;
  QAction* acMePersonalInfo;

  QMenu* ppGroup;
  QMenu* ppView;
  QMenu* ppMe;
  QMenu* ppUser;
  QMenu* pmMoveFriendTo;

  QUARV_PUBLISHED_TEXT(ResReNameGroupNameFmt, QStringLiteral("%s - 重命名分组"));

 private:
  TFriendGroupList& MyGroups() const;
  TUser* SelectedUser() const;
  TFriendGroup* FocusedGroup() const;
  void BuildMenus();
  void ApplySettings();
  void SaveSettings();
  void PrepareUserMenu();
  // The add-friend dialog of the user gets the message unless one is open.
  void HandToAddFriendForm(TUser* user, TQMsg& msg);
  void SubscribeBusMsgs();

  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnGroupListReportBegin(TGroupListReportBeginMsg& msg);
  void OnGroupListReport(TGroupListReportMsg& msg);
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnGroupAdded(TGroupAddedMsg& msg);
  void OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupUserAdded(TGroupUserAddedMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnGroupUserMoved(TGroupUserMovedToGroupMsg& msg);
  void OnGroupUserInvite(TGroupUserInviteMsg& msg);
  void OnGroupUserInviteAccepted(TGroupUserInviteAcceptedMsg& msg);
  void OnGroupUserInviteRefused(TGroupUserInviteRefusedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnCreatePhoneFriendResult(TImCreatePhoneFriendResultMsg& msg);

  // Action handlers.
  void DeleteFriend();
  void AddGroup();
  void RenameGroup();
  void DeleteGroup();
  void CreatePhoneFriend();
  void SendGroupSMS();

  TUserRowActions* m_userActions;
};

}  // namespace quarv
