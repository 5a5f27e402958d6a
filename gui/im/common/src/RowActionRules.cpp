/*
 * Computes, from a row's object and an environment, which actions are shown and which may run.
 * RowActionStates starts with every bit clear and sets the bits of one kind only, so actions left
 * alone come out hidden and disabled. The result is a snapshot: a change of selection, connection
 * or rights needs a new call.
 */
#include "quarv/RowActionRules.h"

#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Without a user of my own both rights stay false, so calls and SMS are refused. The fields for
// the conference member list keep their defaults; a caller with such a list has to fill them in.
TRowActionEnv TRowActionEnv::Of(const WindowContext& app) {
  TRowActionEnv env;
  env.Online = app.IsOnline();
  if (const TUser* me = app.Me()) {
    env.CanSip = me->PermissionInfo().CanSip;
    env.CanSMS = me->PermissionInfo().CanSMS;
  }
  env.Modules = app.Modules();
  return env;
}

TRowActionEnv TRowActionEnv::Current() { return Of(WindowCtx()); }

// Each action owns one bit in both words: CrowdChat is number 10, so its bit is 0x400. The two
// bits are independent, and a hidden action may still be enabled; whoever needs both must test
// both.
void TRowActionStates::Set(TRowAction action, bool visible, bool enabled) {
  const uint32_t bit = 1u << Bit(action);
  m_visible = visible ? (m_visible | bit) : (m_visible & ~bit);
  m_enabled = enabled ? (m_enabled | bit) : (m_enabled & ~bit);
}

namespace {

void SetUserStates(TRowActionStates& states, const TUser& user, const TRowActionEnv& env) {
  const TModules& modules = env.Modules;
  const bool online = env.Online;
  const bool me = user.IsMe();
  const bool normal = user.AccountType() == 1;
  const bool isFriend = user.IsFriend();
  const bool free = !me && !user.IMUserInfo().IsInMediaChat();
  const bool mobile = !user.BaseInfo().Mobile.isEmpty();
  const bool telephone = !user.BaseInfo().Telephone.isEmpty();
  // Online is my connection: while it is down, a registered user's chat stays visible but greyed.
  const bool sends = online && normal;
  states.Set(TRowAction::UserPrivateChat, modules.HasChat && normal, sends);
  states.Set(TRowAction::UserSendFile,
             modules.HasFileTrans && normal && user.SupportsChatFeature(TChatFeature::SendFile), sends);
  states.Set(TRowAction::UserVideoChat,
             modules.HasVideo && normal && free && user.SupportsChatFeature(TChatFeature::VideoChat), sends);
  states.Set(TRowAction::UserAudioChat,
             modules.HasAudio && normal && free && user.SupportsChatFeature(TChatFeature::AudioChat), sends);
  const bool calls = online && env.CanSip;
  states.Set(TRowAction::UserSipCallMobile, env.CanSip && !me && mobile, calls);
  states.Set(TRowAction::UserSipCallTelephone, env.CanSip && !me && telephone, calls);
  states.Set(TRowAction::UserSMSSendText, modules.HasSMS && env.CanSMS && !me && mobile,
             online && env.CanSMS);
  states.Set(TRowAction::UserChangeMemoName, normal && isFriend, sends);
  states.Set(TRowAction::UserPersonalInfo, true, true);
  states.Set(TRowAction::UserAddFriend, !me && !isFriend && !user.InOtherServer, online);
}

void SetConfMemberStates(TRowActionStates& states, const TUser* user, const TRowActionEnv& env) {
  const bool chair = env.ConfChair && user != nullptr && !user->IsMe();
  // Type 0 stands for no user: it keeps person and speaks false, so the short-circuits below never
  // reach the null info.
  const int type = user != nullptr ? user->AccountType() : 0;
  const bool person = type == 1 || type == 2;
  const bool speaks = person || type == 4 || type == 5;
  const TConfUserInfo* info = user != nullptr ? &user->ConfUserInfo() : nullptr;
  auto chairAction = [&](TRowAction action, bool offered) {
    // chair is false for a null user and for my own row, which hides every chair action whatever
    // is offered.
    states.Set(action, chair && offered, env.Online);
  };
  chairAction(TRowAction::ConfChairGrantUserSpeak, speaks && info->SpeakState != 3);
  chairAction(TRowAction::ConfChairCancelUserSpeak, speaks && info->SpeakState == 3);
  // State 2 offers both granting and withdrawing, state 1 neither, and any other state only
  // withdrawing.
  chairAction(TRowAction::ConfChairGrantUserControl, person && info->ControlState == 2);
  chairAction(TRowAction::ConfChairCancelUserControl, person && info->ControlState != 1);
  chairAction(TRowAction::ConfChairGrantUserOperate, person && info->OperateState == 2);
  chairAction(TRowAction::ConfChairCancelUserOperate, person && info->OperateState != 1);
  chairAction(TRowAction::ConfChairSetUserAsChair, type == 1);
  chairAction(TRowAction::ConfChairKickUser, type != 6);
  chairAction(TRowAction::ConfChairDestroyMixer, env.CanVideoMixer && type == 6);
  // At most one of the two is shown, chosen by DeviceInUse, and neither waits for the connection.
  const bool mine = user != nullptr && user->IsMe() && env.DevicePressed && !env.DeviceSwitching;
  states.Set(TRowAction::ConfMeEnableDevice, mine && !env.DeviceInUse, true);
  states.Set(TRowAction::ConfMeDisableDevice, mine && env.DeviceInUse, true);
}

}  // namespace

// The cast decides whether the row fits the kind: null or a foreign object leaves a user's or a
// conference's actions hidden, while a crowd's stay visible but disabled.
TRowActionStates RowActionStates(TRowKind kind, const TDrawObject* row, const TRowActionEnv& env) {
  TRowActionStates states;
  switch (kind) {
    case TRowKind::User:
      if (const auto* user = dynamic_cast<const TUser*>(row)) SetUserStates(states, *user, env);
      break;
    case TRowKind::Crowd: {
      const bool selected =
          dynamic_cast<const TCrowd*>(row) != nullptr || dynamic_cast<const TDiscussion*>(row) != nullptr;
      states.Set(TRowAction::CrowdChat, true, selected && env.Online);
      states.Set(TRowAction::CrowdSMSSendText, true, selected && env.Online && env.CanSMS);
      break;
    }
    case TRowKind::Conf: {
      const bool selected = dynamic_cast<const TConf*>(row) != nullptr;
      states.Set(TRowAction::ConfEnter, selected, selected && env.Online);
      break;
    }
    case TRowKind::ConfMember:
      SetConfMemberStates(states, dynamic_cast<const TUser*>(row), env);
      break;
  }
  return states;
}

}  // namespace quarv
