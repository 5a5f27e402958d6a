/*
 * Shows, enables and runs the commands on a user for the lists that have user rows. The owner
 * calls Update or Run with the environment; CurrentUser picks the user, RowActionStates judges
 * him, and Update carries the result to the actions and the three menus. A triggered action and a
 * permitted Run both end in Execute, which asks for the user again and opens the window or starts
 * the chat. During a button click m_inButtonClick holds the user fixed to that row.
 */
#include "quarv/UserRowActions.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "RowPopup.h"
#include "quarv/FormOpeners.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/User.h"

namespace quarv {

TUserRowActions::TUserRowActions(QWidget* owner) : QObject(owner), m_owner(owner) {
  acUserPrivateChat = NewNamedAction(this, "acUserPrivateChat");
  acUserSendFile = NewNamedAction(this, "acUserSendFile");
  acUserVideoChat = NewNamedAction(this, "acUserVideoChat");
  acUserAudioChat = NewNamedAction(this, "acUserAudioChat");
  acUserSipCallMobile = NewNamedAction(this, "acUserSipCallMobile");
  acUserSipCallTelephone = NewNamedAction(this, "acUserSipCallTelephone");
  acUserSMSSendText = NewNamedAction(this, "acUserSMSSendText");
  acUserChangeMemoName = NewNamedAction(this, "acUserChangeMemoName");
  acUserPersonalInfo = NewNamedAction(this, "acUserPersonalInfo");
  acUserAddFriend = NewNamedAction(this, "acUserAddFriend");
  pmMediaChat = NewNamedMenu(m_owner, "pmMediaChat");
  pmUserSipCall = NewNamedMenu(m_owner, "pmUserSipCall");
  ppUserButtons = NewNamedMenu(m_owner, "ppUserButtons");
  // Relies on the user actions being consecutive in TRowAction, from UserPrivateChat to
  // UserAddFriend, and on the actions being created above, since Action returns the fields. A user
  // action added outside this range would be neither connected here nor refreshed by Update.
  for (int i = static_cast<int>(TRowAction::UserPrivateChat);
       i <= static_cast<int>(TRowAction::UserAddFriend); ++i) {
    const auto action = static_cast<TRowAction>(i);
    connect(Action(action), &QAction::triggered, this, [this, action] { Execute(action); });
  }
}

// Null for the actions of other kinds, which Run takes as the sign to do nothing. The loops use
// the result unchecked, so every action from UserPrivateChat to UserAddFriend needs its case here.
QAction* TUserRowActions::Action(TRowAction action) const {
  switch (action) {
    case TRowAction::UserPrivateChat:
      return acUserPrivateChat;
    case TRowAction::UserSendFile:
      return acUserSendFile;
    case TRowAction::UserVideoChat:
      return acUserVideoChat;
    case TRowAction::UserAudioChat:
      return acUserAudioChat;
    case TRowAction::UserSipCallMobile:
      return acUserSipCallMobile;
    case TRowAction::UserSipCallTelephone:
      return acUserSipCallTelephone;
    case TRowAction::UserSMSSendText:
      return acUserSMSSendText;
    case TRowAction::UserChangeMemoName:
      return acUserChangeMemoName;
    case TRowAction::UserPersonalInfo:
      return acUserPersonalInfo;
    case TRowAction::UserAddFriend:
      return acUserAddFriend;
    case TRowAction::CrowdChat:
    case TRowAction::CrowdSMSSendText:
    case TRowAction::ConfEnter:
    case TRowAction::ConfChairGrantUserSpeak:
    case TRowAction::ConfChairCancelUserSpeak:
    case TRowAction::ConfChairGrantUserControl:
    case TRowAction::ConfChairCancelUserControl:
    case TRowAction::ConfChairGrantUserOperate:
    case TRowAction::ConfChairCancelUserOperate:
    case TRowAction::ConfChairKickUser:
    case TRowAction::ConfChairDestroyMixer:
    case TRowAction::ConfChairSetUserAsChair:
    case TRowAction::ConfMeEnableDevice:
    case TRowAction::ConfMeDisableDevice:
      break;
  }
  return nullptr;
}

// The captions of the two calls last only until an Update that shows them, which puts the number
// in. Calling this later brings the plain captions back until the next such Update.
void TUserRowActions::Translate() {
  acUserPrivateChat->setText(QStringLiteral("发送即时消息"));
  acUserSendFile->setText(QStringLiteral("发送文件"));
  acUserVideoChat->setText(QStringLiteral("开始视频会话"));
  acUserAudioChat->setText(QStringLiteral("开始语音会话"));
  acUserSipCallMobile->setText(QStringLiteral("手机"));
  acUserSipCallTelephone->setText(QStringLiteral("座机"));
  acUserSMSSendText->setText(QStringLiteral("发送短信"));
  acUserChangeMemoName->setText(QStringLiteral("修改备注姓名"));
  acUserPersonalInfo->setText(QStringLiteral("查看资料"));
  acUserAddFriend->setText(QStringLiteral("加为好友"));
  pmMediaChat->setTitle(QStringLiteral("影音交谈"));
  pmUserSipCall->setTitle(QStringLiteral("拨打电话"));
}

TUser* TUserRowActions::CurrentUser() const {
  // A row's button (and the phone menu it drops) acts on its own row's
  // user, whichever row the owner has selected.
  if (m_inButtonClick) return m_buttonUser;
  // The hook may replace this start value, also with null for no selection; if it leaves it alone,
  // the last button's user counts.
  TUser* user = m_buttonUser;
  if (OnQueryUser) OnQueryUser(user);
  return user;
}

void TUserRowActions::Update(const TRowActionEnv& env) {
  TUser* user = CurrentUser();
  m_states = RowActionStates(TRowKind::User, user, env);
  for (int i = static_cast<int>(TRowAction::UserPrivateChat);
       i <= static_cast<int>(TRowAction::UserAddFriend); ++i) {
    const auto action = static_cast<TRowAction>(i);
    // Visible first: hiding an action also disables it.
    Action(action)->setVisible(m_states.Visible(action));
    Action(action)->setEnabled(m_states.Enabled(action));
  }
  // A visible call implies a user with that number, so user is not null here. When the call is
  // hidden its old caption stays, unseen.
  if (m_states.Visible(TRowAction::UserSipCallMobile))
    acUserSipCallMobile->setText(WideFormat(ImStr().MobileNumberFmt, user->BaseInfo().Mobile));
  if (m_states.Visible(TRowAction::UserSipCallTelephone))
    acUserSipCallTelephone->setText(WideFormat(ImStr().TelephoneNumberFmt, user->BaseInfo().Telephone));
  FillMenu(pmMediaChat, {TRowAction::UserVideoChat, TRowAction::UserAudioChat}, true);
  const std::initializer_list<TRowAction> calls = {TRowAction::UserSipCallMobile,
                                                   TRowAction::UserSipCallTelephone};
  FillMenu(pmUserSipCall, calls, env.CanSip);
  FillMenu(ppUserButtons, calls, env.CanSip);
}

// Refills a menu and sets its own entry in the parent menu. With only a mobile number, online and
// with the right, pmUserSipCall gets one action; offline its entry is visible but greyed and the
// menu stays empty.
void TUserRowActions::FillMenu(QMenu* menu, std::initializer_list<TRowAction> actions, bool allowed) {
  // The actions belong to this object, not to the menu, so clear only takes them out and does not
  // delete them.
  menu->clear();
  bool visible = false;
  bool enabled = false;
  for (TRowAction action : actions) {
    visible = visible || m_states.Visible(action);
    enabled = enabled || (m_states.Visible(action) && m_states.Enabled(action));
  }
  menu->menuAction()->setVisible(allowed && visible);
  menu->menuAction()->setEnabled(allowed && enabled);
  if (!(allowed && enabled)) return;
  for (TRowAction action : actions)
    if (m_states.Visible(action)) menu->addAction(Action(action));
}

void TUserRowActions::Run(TRowAction action, const TRowActionEnv& env) {
  if (Action(action) == nullptr) return;
  // Fresh states, because the selection, the connection or a chat may have changed since the last
  // Update.
  Update(env);
  if (m_states.Enabled(action)) Execute(action);
}

void TUserRowActions::ButtonClick(TUser* user, TDestObjectButton button, const QRect& buttonRect,
                                  const TRowActionEnv& env) {
  if (user == nullptr) return;
  // The user is kept after the click and serves CurrentUser when no hook answers; the flag holds
  // only during it.
  m_buttonUser = user;
  m_inButtonClick = true;
  // An action may end the owner and these actions with it.
  const QPointer<TUserRowActions> alive(this);
  // With a menu run by exec the phone menu lives inside this call, so the flag is still set when
  // one of its calls is chosen.
  RunButton(user, button, buttonRect, env);
  if (alive) m_inButtonClick = false;
}

// Nothing here touches a member once an action has run, because the object may be gone by then.
// Keep new cases the same.
void TUserRowActions::RunButton(TUser* user, TDestObjectButton button, const QRect& buttonRect,
                                const TRowActionEnv& env) {
  switch (button) {
    case ubePhone: {
      const bool mobile = !user->BaseInfo().Mobile.isEmpty();
      const bool telephone = !user->BaseInfo().Telephone.isEmpty();
      if (mobile && telephone) {
        Update(env);
        rowpopup::Run(ppUserButtons, buttonRect.bottomLeft());
      } else if (mobile) {
        Run(TRowAction::UserSipCallMobile, env);
      } else if (telephone) {
        Run(TRowAction::UserSipCallTelephone, env);
      }
      break;
    }
    case ubeSMS:
      Run(TRowAction::UserSMSSendText, env);
      break;
    case ubeEmail:
      // Mail needs neither the connection nor a right, just an address, so it passes by Run and
      // the rules.
      if (!user->BaseInfo().Email.isEmpty()) TPalvofn::OpenMailTo(user->BaseInfo().Email);
      break;
    case ubeTextChat:
      Run(TRowAction::UserPrivateChat, env);
      break;
    case ubeVideoChat:
      Run(TRowAction::UserVideoChat, env);
      break;
    case ubeAudioChat:
      Run(TRowAction::UserAudioChat, env);
      break;
    case ubeJoinConf:
      break;
  }
}

void TUserRowActions::CallNumber(bool mobile) {
  TUser* user = CurrentUser();
  if (user == nullptr) return;
  const QString number = mobile ? user->BaseInfo().Mobile : user->BaseInfo().Telephone;
  if (number.isEmpty()) return;
  if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowPhone)
    openers->ShowPhone(user, number);
}

// Runs the command for the user current now, not the one of the last Update. Calls and SMS return
// from the first switch and skip OnCheckUser; the rest go on only when the hook leaves go true.
void TUserRowActions::Execute(TRowAction action) {
  TUser* user = CurrentUser();
  if (user == nullptr) return;
  TFormOpeners* openers = InstalledFormOpeners();
  switch (action) {
    case TRowAction::UserSipCallMobile:
      CallNumber(true);
      return;
    case TRowAction::UserSipCallTelephone:
      CallNumber(false);
      return;
    case TRowAction::UserSMSSendText:
      if (!user->BaseInfo().Mobile.isEmpty() && openers && openers->ShowSMS)
        openers->ShowSMS(TQuarvVclfn::MonitorOf(m_owner), 0, user->BaseInfo().Mobile, true);
      return;
    default:
      break;
  }
  bool go = true;
  if (OnCheckUser) OnCheckUser(user, go);
  if (!go) return;
  switch (action) {
    case TRowAction::UserPrivateChat:
      TPalvoFormfn::OpenPrivateChat(user);
      break;
    case TRowAction::UserSendFile:
      TPalvoFormfn::SendFilesToUser(user, {});
      break;
    case TRowAction::UserVideoChat:
      TPalvoFormfn::StartVideoChat(user);
      break;
    case TRowAction::UserAudioChat:
      TPalvoFormfn::StartAudioChat(user);
      break;
    case TRowAction::UserChangeMemoName:
      // The type is tested again because a trigger runs no Update first; RowChanged follows only
      // when the edit returns true.
      if (user->AccountType() == 1 &&
          TPalvoFormfn::EditFriendMemoName(m_owner, user, ImStr().EditMemoNameTitle,
                                           ImStr().EditMemoNamePrompt))
        Q_EMIT RowChanged();
      break;
    case TRowAction::UserPersonalInfo:
      if (openers == nullptr) break;
      // Account type 3 has its own window, and RowChanged follows without asking whether anything
      // was changed.
      if (user->AccountType() == 3) {
        if (openers->ShowPhoneFriendInfo) openers->ShowPhoneFriendInfo(m_owner, user);
        Q_EMIT RowChanged();
      } else if (openers->ShowUserInfo) {
        openers->ShowUserInfo(user);
      }
      break;
    case TRowAction::UserAddFriend:
      // He may have become a friend since the last Update, so the rule is repeated before the
      // window opens.
      if (!user->IsMe() && !user->IsFriend() && openers && openers->ShowAddFriend)
        openers->ShowAddFriend(user);
      break;
    default:
      break;
  }
}

}  // namespace quarv
