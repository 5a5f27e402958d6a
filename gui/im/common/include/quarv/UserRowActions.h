#pragma once

// The actions of a user's row, shared by every list that shows users (the
// friends, recent conversations, organisation and search tabs; next the
// chat and conference member lists): chat, files, audio and video, calls,
// SMS, the memo name, the profile and adding a friend, the two submenus
// (audio and video, calls) and the small menu of the phone button; which
// of them show and run (RowActionStates), what each does, and what the
// row's action buttons run.
//
// The actions and menus carry the names the frames' language sections use
// and are the owner's children, so the owner's translation reaches them.
// A menu action runs on the owner's current user (OnQueryUser, asked at
// every update and run; without an answer, the user of the last button);
// a row's button, and the phone menu it drops, on that row's user.
//
// GUI thread only.

#include <QObject>
#include <QRect>
#include <initializer_list>

#include "quarv/BaseAvatarObject.h"
#include "quarv/Hook.h"
#include "quarv/RowActionRules.h"

class QAction;
class QMenu;
class QWidget;

namespace quarv {

class TUser;

class TUserRowActions : public QObject {
  Q_OBJECT

 public:
  // owner: the frame; its child.
  explicit TUserRowActions(QWidget* owner);

  QAction* acUserPrivateChat;
  QAction* acUserSendFile;
  QAction* acUserVideoChat;
  QAction* acUserAudioChat;
  QAction* acUserSipCallMobile;
  QAction* acUserSipCallTelephone;
  QAction* acUserSMSSendText;
  QAction* acUserChangeMemoName;
  QAction* acUserPersonalInfo;
  QAction* acUserAddFriend;
  // The visible audio and video actions, the visible calls (refilled by Update).
  QMenu* pmMediaChat;
  QMenu* pmUserSipCall;
  // The phone button's menu when the user has both numbers.
  QMenu* ppUserButtons;

  QAction* Action(TRowAction action) const;

  // The built-in texts; the owner's translation follows.
  void Translate();

  // The owner's current user (its selected one); null for none.
  THook<void(TUser*& user)> OnQueryUser;
  // Asked before a command that needs the user to be known still (every
  // one but calls and SMS); go false stops the command.
  THook<void(TUser* user, bool& go)> OnCheckUser;
  TUser* CurrentUser() const;

  // The states, the captions of the calls and the submenus for the current user.
  void Update(const TRowActionEnv& env);
  // Runs an action after an update when the rules let it run.
  void Run(TRowAction action, const TRowActionEnv& env);
  // A left click on a button of the user's row (buttonRect in global
  // coordinates): the phone button of a user with two numbers pops the
  // phone menu below it, with one number calls it; SMS, chat, audio and
  // video run their action; e-mail opens a mail to his address.
  void ButtonClick(TUser* user, TDestObjectButton button, const QRect& buttonRect, const TRowActionEnv& env);

 Q_SIGNALS:
  // A command changed what the user's row shows (memo name, a phone friend's data).
  void RowChanged();

 private:
  void Execute(TRowAction action);
  void RunButton(TUser* user, TDestObjectButton button, const QRect& buttonRect, const TRowActionEnv& env);
  void FillMenu(QMenu* menu, std::initializer_list<TRowAction> actions, bool allowed);
  void CallNumber(bool mobile);

  QWidget* m_owner;
  TRowActionStates m_states;
  TUser* m_buttonUser = nullptr;
  bool m_inButtonClick = false;
};

}  // namespace quarv
