/*
 * Carries permission requests from the bus to the server, and permission messages from the server
 * and the conference channel back to the bus. The handlers build their message through
 * PostPermission, except that the own speak right is applied for and released by invoking another
 * bus message. OnRecvMessage takes the server's messages and relays grants and releases to the
 * channel, while OnRecvConfMediaMsg takes what came over the channel and relays nothing. Both keep
 * m_ControlUserList, which GetControlUser copies out and onExitConf empties. Initialize comes
 * first: until then m_core is null and no handler is registered.
 */
#include "PermissionStrategy.h"

#include <algorithm>
#include <charconv>

#include "AudioConfStrategy.h"
#include "ConfCmdSerializer.h"
#include "ConfUserDomainCache.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

// The rights whose grants are passed on and reported to the GUI. Speak is not among them, so both
// receiving methods drop a speak grant.
bool SharedRight(int type) {
  return type == PERMISSIONTYPE_CONTROL || type == PERMISSIONTYPE_OPERATOR || type == PERMISSIONTYPE_SHARVEX;
}

}  // namespace

CPermissionStrategy::CPermissionStrategy() = default;

CPermissionStrategy::~CPermissionStrategy() = default;

void CPermissionStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  // The base class is initialised even with a null core; only the handler table is left out, as
  // there is no bus to register with.
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kConfApplyPermission, MakeHandler<&CPermissionStrategy::ApplyForControlPermission>(pool),
       "CPermissionStrategy::ApplyForControlPermission", pool},
      {msg::kConfGrantPermission, MakeHandler<&CPermissionStrategy::GrantPermission>(pool),
       "CPermissionStrategy::GrantPermission", pool},
      {msg::kConfReleasePermission, MakeHandler<&CPermissionStrategy::ReleaseControlPermission>(pool),
       "CPermissionStrategy::ReleaseControlPermission", pool},
      {msg::kGetControlUser, MakeHandler<&CPermissionStrategy::GetControlUser>(pool),
       "CPermissionStrategy::GetControlUser", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CPermissionStrategy::Uninitialize() {
  // The handlers go first, so that no bus message is dispatched to this object while the base
  // class is being torn down.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CPermissionStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

// The common way out for apply, release and grant. The conference's group and server ids come from
// the base class, while user and serverId name the member concerned: the own one for apply and
// release, the target for a grant. A message that cannot be built is logged and not sent, and the
// caller is not told.
void CPermissionStrategy::PostPermission(std::int32_t oper, std::int32_t type, std::int32_t status,
                                         std::int64_t user, std::int32_t serverId) {
  std::string bytes;
  const ConfBuildStatus built = ConfCmdSerializer::BuildPermissionMessage(
      m_nConfGroupID, m_nConfServerID, oper, type, status, user, serverId, bytes);
  if (built != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CPermissionStrategy: permission %d/%d/%d not built: %s", oper, type, status,
                    ConfBuildStatusText(built));
    return;
  }
  PostQuarvMessageData(m_core, bytes);
}

void CPermissionStrategy::PostGranted(std::int64_t nUserID, std::int32_t nType, std::int32_t nStatus) {
  ParamXml list;
  list.AddLongLong(nUserID).AddInt(nType).AddInt(nStatus);
  Post(msg::kOnConfPermissionGranted, list.ToString());
}

int CPermissionStrategy::ApplyForControlPermission(std::int32_t nType) {
  ParamXml apply;
  apply.AddLongLong(GetUserID()).AddInt(nType);
  // Posted for speak as well, before the branch below, so the GUI hears of each application
  // whichever way it then takes.
  Post(msg::kOnConfPermissionApply, apply.ToString());
  if (nType == PERMISSIONTYPE_SPEAK) {
    ParamXml speak;
    speak.AddLongLong(m_nConfGroupID).AddBool(true).AddBool(true);
    // The own speak right leaves here; no DATA_APPLY message is built for it. The first flag is
    // true to take the right and false in ReleaseControlPermission to give it back.
    if (m_core) m_core->Invoke(msg::kConfSpeak, speak.ToString());
    return 0;
  }
  PostPermission(DATA_APPLY, nType, PERMISSIONSTATUS_APPLYING, GetUserID(), GetServerID());
  return 0;
}

int CPermissionStrategy::ReleaseControlPermission(std::int32_t nType) {
  if (nType == PERMISSIONTYPE_SPEAK) {
    ParamXml speak;
    speak.AddLongLong(m_nConfGroupID).AddBool(false).AddBool(true);
    if (m_core) m_core->Invoke(msg::kConfSpeak, speak.ToString());
    return 0;
  }
  PostPermission(DATA_RELEASE, nType, PERMISSIONSTATUS_NORMAL, GetUserID(), GetServerID());
  return 0;
}

int CPermissionStrategy::GrantPermission(std::int64_t nUserID, std::int32_t nType, std::int32_t nStatus) {
  const std::string domain = ConfUserDomainCache::Module().GetConfUserDomain(nUserID);
  // Without a domain the target's server number is unknown, so the grant is dropped with a log
  // line and the handler still returns 0.
  if (domain.empty()) {
    PALVO_LOG(2, "nDstUserID = %lld sDstUserDomain.empty() == true", static_cast<long long>(nUserID));
    return 0;
  }
  std::int32_t serverId = 0;
  // Reads just the leading digits of the domain: "101" and "101.x" both give 101, and a domain
  // that starts with no digit leaves serverId at 0.
  std::from_chars(domain.data(), domain.data() + domain.size(), serverId);
  PostPermission(DATA_GRANT, nType, nStatus, nUserID, serverId);
  // A granted speak right needs a second message beside the permission itself. Refusing or
  // withdrawing it sends the first one alone.
  if (nType == PERMISSIONTYPE_SPEAK && nStatus == PERMISSIONSTATUS_GRANTED) {
    std::string bytes;
    ConfCmdSerializer::BuildCtrlTransMessage(Int64ToString(m_nConfGroupID), nUserID, true, bytes);
    PostQuarvMessageData(m_core, bytes);
  }
  return 0;
}

int CPermissionStrategy::GetControlUser(void* users) {
  auto* out = static_cast<moterra::ControlUserList*>(users);
  if (out == nullptr) return 0;
  // The caller receives a copy, so later grants do not change the list it holds.
  out->assign(m_ControlUserList.begin(), m_ControlUserList.end());
  return 0;
}

void CPermissionStrategy::RemoveControlUser(std::int64_t nUserID) {
  // Removes every entry of the user, which matters because a repeated server grant appends the
  // same id again.
  m_ControlUserList.erase(std::remove(m_ControlUserList.begin(), m_ControlUserList.end(), nUserID),
                          m_ControlUserList.end());
}

void CPermissionStrategy::Relay(const MDataPermissionOperMessage& oper, std::int64_t nGroupID) {
  std::string bytes;
  if (ConfCmdSerializer::BuildPermissionTransMsg(oper, nGroupID, bytes) != ConfBuildStatus::kOk) return;
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Post(msg::kSendGroupMediaMsg, list.ToString());
}

void CPermissionStrategy::OnRecvMessage(const QuarvMessage& envelope) {
  const MConferenceMessage& conf = envelope.mconferencemsg();
  if (conf.econftype() != CONFMSGTYPE_PERMISSION) return;
  const MDataPermissionOperMessage& oper = conf.mdatapermissionopermsg();
  const std::int64_t user = oper.muserbasemsg().nuserid();
  const std::int64_t group = conf.mconfdescmsg().ngroupid();
  const int type = oper.edatapermissiontype();
  switch (oper.edataopertype()) {
    case DATA_GRANT:
      // Checked before the relay, so a grant of any other type is neither passed to the channel
      // nor reported.
      if (!SharedRight(type)) break;
      Relay(oper, group);
      if (type == PERMISSIONTYPE_CONTROL) {
        // Any status other than granted counts as a withdrawal and takes the user off the list.
        if (oper.edatapermissionstatus() == PERMISSIONSTATUS_GRANTED)
          m_ControlUserList.push_back(user);
        else
          RemoveControlUser(user);
      }
      PostGranted(user, type, oper.edatapermissionstatus());
      break;
    case DATA_RELEASE:
      // A release is passed on for every type and leaves m_ControlUserList as it is; the list
      // changes with grant messages and on leaving the conference.
      Relay(oper, group);
      break;
    case DATA_APPLY: {
      ParamXml apply;
      apply.AddLongLong(user).AddInt(type);
      Post(msg::kOnConfPermissionApply, apply.ToString());
      break;
    }
    default:
      break;
  }
}

void CPermissionStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  if (message.econftype() != CONFMSGTYPE_PERMISSION) return;
  const MDataPermissionOperMessage& oper = message.mdatapermissionopermsg();
  // Applications and releases that arrive over the channel end here; OnRecvMessage is where an
  // application is reported.
  if (oper.edataopertype() != DATA_GRANT) return;
  const int type = oper.edatapermissiontype();
  if (!SharedRight(type)) return;
  const std::int64_t user = oper.muserbasemsg().nuserid();
  if (type == PERMISSIONTYPE_CONTROL) {
    if (oper.edatapermissionstatus() == PERMISSIONSTATUS_GRANTED) {
      // With {5, 8} on the list, a grant to 9 leaves {9}. The same grant in OnRecvMessage would
      // give {5, 8, 9}.
      m_ControlUserList.assign(1, user);
    } else {
      RemoveControlUser(user);
    }
  }
  PostGranted(user, type, oper.edatapermissionstatus());
}

void CPermissionStrategy::onExitConf(std::int64_t) { m_ControlUserList.clear(); }
