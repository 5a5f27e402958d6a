/*
 * Routes each message of the module to the crowd or the discussion object, chosen by the group
 * type that the message carries. GUI requests go on with their arguments untouched, while database
 * answers and peer records arrive as bytes and are parsed and filtered here first. A type without
 * an object makes Find return null, and the message is then dropped without an event. Handlers
 * return 0 whether they acted or dropped the message, so the result tells a sender nothing.
 */
#include "Clanvo.h"

#include "CrowdGroupOper.h"
#include "DissGroupOper.h"
#include "GroupRecords.h"
#include "ModuleEntry.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"

PALVO_MODULE_ENTRY(CClanvo)

namespace {

namespace msg = hubrix::msg;

}  // namespace

CClanvo::CClanvo() = default;

CClanvo::~CClanvo() = default;

// Uses find because operator[] would insert a null entry for an unknown type, changing a map that
// pool 0 and the DB relay's thread read without a lock. The map keeps ownership, and callers test
// the result for null.
CBaseGroupOper* CClanvo::Find(int groupType) const {
  auto it = m_opers.find(groupType);
  return it == m_opers.end() ? nullptr : it->second.get();
}

bool CClanvo::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  // The objects first: the handlers below look them up.
  m_opers.emplace(EGROUPTYPE_DISCUSSION, std::make_unique<CDissGroupOper>(m_core));
  m_opers.emplace(EGROUPTYPE_CROWDGROUP, std::make_unique<CCrowdGroupOper>(m_core));
  // The row for database answers is the one whose MakeHandler takes no pool: it runs on the
  // sending thread, so Find can run there and on pool 0 at the same time.
  const Fundara::HandlerEntry rows[] = {
      {msg::kGroupCreate, MakeHandler<&CClanvo::CreateGroup>(pool), "CClanvo::CreateGroup", pool},
      {msg::kGroupDestroy, MakeHandler<&CClanvo::DelGroup>(pool), "CClanvo::DelGroup", pool},
      {msg::kGroupInviteUsers, MakeHandler<&CClanvo::InviteJoinGroup>(pool), "CClanvo::InviteJoinGroup",
       pool},
      {msg::kGroupKickUser, MakeHandler<&CClanvo::DelGroupUser>(pool), "CClanvo::DelGroupUser", pool},
      {msg::kGroupLeave, MakeHandler<&CClanvo::LeaveGroup>(pool), "CClanvo::LeaveGroup", pool},
      {msg::kGroupModify, MakeHandler<&CClanvo::ModifyGroupInfo>(pool), "CClanvo::ModifyGroupInfo", pool},
      {msg::kGroupAcceptInvite, MakeHandler<&CClanvo::AcceptInviteJoinGroup>(pool),
       "CClanvo::AcceptInviteJoinGroup", pool},
      {msg::kGroupRefuseInvite, MakeHandler<&CClanvo::RefuseInviteJoinGroup>(pool),
       "CClanvo::RefuseInviteJoinGroup", pool},
      {msg::kGroupApplyJoin, MakeHandler<&CClanvo::ApplyJoinGroup>(pool), "CClanvo::ApplyJoinGroup", pool},
      {msg::kGroupAcceptApplyJoin, MakeHandler<&CClanvo::AcceptApplyJoinGroup>(pool),
       "CClanvo::AcceptApplyJoinGroup", pool},
      {msg::kGroupSearch, MakeHandler<&CClanvo::SearchGroup>(pool), "CCrowdController::SearchGroup", pool},
      {msg::kGroupRefuseApplyJoin, MakeHandler<&CClanvo::RefuseApplyJoinGroup>(pool),
       "CClanvo::RefuseApplyJoinGroup", pool},
      {msg::kRecvDBMediaMsg, MakeHandler<&CClanvo::OnRecvDBMediaMsg>(), "CClanvo::OnRecvDBMediaMsg", pool},
      {msg::kRecvIMStatusMessage, MakeHandler<&CClanvo::OnRecvIMStatusMessage>(pool),
       "CClanvo:OnRecvIMStatusMessage", pool},
      {msg::kRecvQuarvMessage, MakeHandler<&CClanvo::OnRecvMessage>(pool), "CClanvo::OnRecvMessage", pool},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

// Handlers go first so that no new message is routed to an object that is shutting down. The
// objects stay in the map afterwards, so a pointer that Find returned earlier does not dangle
// because of this call.
void CClanvo::OnUninitialize() {
  m_handlers.Unregister();
  for (auto& [type, oper] : m_opers) oper->Shutdown();
}

void CClanvo::LogDropped(const char* what) {
  int suppressed = 0;
  if (m_dropLog.Allow(suppressed)) PALVO_LOG(2, "CClanvo dropped %s (%d more dropped)", what, suppressed);
}

// The pattern of the twelve requests: only the group type is looked at here. Text pointers are
// handed on as they came, and whether this user may make the request is left to the object.
int CClanvo::CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->CreateGroup(szGroupXml, szUsersXml);
  return 0;
}

int CClanvo::DelGroup(std::int32_t nGroupType, std::int64_t nGroupID) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->DelGroup(nGroupID);
  return 0;
}

int CClanvo::InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                             const char* szReason) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->InviteJoinGroup(szGroupXml, szUsersXml, szReason);
  return 0;
}

int CClanvo::DelGroupUser(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->DelGroupUser(nGroupID, nUserID);
  return 0;
}

int CClanvo::LeaveGroup(std::int32_t nGroupType, std::int64_t nGroupID) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->LeaveGroup(nGroupID);
  return 0;
}

int CClanvo::ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->ModifyGroupInfo(nGroupID, szGroupXml);
  return 0;
}

int CClanvo::AcceptInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->AcceptInviteJoinGroup(nGroupID, nDstUserID);
  return 0;
}

int CClanvo::RefuseInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID,
                                   const char* szReason) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->RefuseInviteJoinGroup(nGroupID, nDstUserID, szReason);
  return 0;
}

int CClanvo::ApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, const char* szReason) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->ApplyJoinGroup(nGroupID, szReason);
  return 0;
}

int CClanvo::AcceptApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->AcceptApplyJoinGroup(nGroupID, nUserID);
  return 0;
}

int CClanvo::SearchGroup(std::int32_t nGroupType, const char* szKeyword, std::int32_t nFromIndex,
                         std::int32_t nCount) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->SearchGroup(szKeyword, nFromIndex, nCount);
  return 0;
}

int CClanvo::RefuseApplyJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID,
                                  const char* szReason) {
  if (CBaseGroupOper* oper = Find(nGroupType)) oper->RefuseApplyJoinGroup(nGroupID, nUserID, szReason);
  return 0;
}

int CClanvo::OnRecvDBMediaMsg(hubrix::Bytes data) {
  // A negative size is refused before the cast to size_t below, which would turn -1 into the
  // largest possible length. A null pointer passes only with size 0.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size), {EDBMSGTYPE_GROUPOPER}))
    return 0;
  MDBMediaMessage answer;
  if (!palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), answer)) {
    LogDropped("a database record that does not parse");
    return 0;
  }
  // Member lists (type 5) and the other types are other modules'.
  if (answer.edbmessagetype() != EDBMSGTYPE_GROUPOPER || !answer.has_mgroupopermsg()) return 0;
  // The object gets the whole answer, not only its group operation, because the crowd object
  // serializes it again to forward it to another user.
  if (CBaseGroupOper* oper = Find(answer.mgroupopermsg().egrouptype())) oper->OnDBAnswer(answer);
  return 0;
}

// Unwraps two layers: the outer record names the sender and the addressee, and its sextendmsg
// holds a serialized database record with the group operation. Other IM types leave without a log
// line.
int CClanvo::OnRecvIMStatusMessage(hubrix::Bytes data) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  MIMTransMessage peer;
  if (!palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), peer)) {
    LogDropped("a peer record that does not parse");
    return 0;
  }
  if (peer.eimtype() != IMDATATYPE_GROUP) return 0;
  MDBMediaMessage record;
  if (!palvo::proto::Parse(peer.sextendmsg(), record) || !record.has_mgroupopermsg()) {
    LogDropped("a peer record whose group record does not parse");
    return 0;
  }
  CBaseGroupOper* oper = Find(record.mgroupopermsg().egrouptype());
  if (oper == nullptr) return 0;
  const std::int64_t me = oper->GetUserID();
  std::int64_t acting = 0;
  // Testing me for 0 matters because an unset ndstuserid also reads as 0 and would match while
  // there is no login. With me as 42, a record from 7 to 42 passes if its operation names 7 as
  // acting; one that names 9 is dropped, as is one for which ActingUser fails.
  if (me == 0 || peer.ndstuserid() != me ||
      !clanvo::ActingUser(record.mgroupopermsg().mgroupmanagermsg(), acting) || acting != peer.nuserid()) {
    PALVO_LOG(2, "CClanvo:OnRecvIMStatusMessage dropped a group record from %lld to %lld not meant for us",
              static_cast<long long>(peer.nuserid()), static_cast<long long>(peer.ndstuserid()));
    return 0;
  }
  oper->OnGroupNotify(record.mgroupopermsg());
  return 0;
}

// The envelope comes already parsed. Unlike a peer record it is not compared with this user's id
// here; the crowd object does that in OnGroupSignal.
int CClanvo::OnRecvMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr || envelope->etype() != EMESSAGETYPE_GROUP || !envelope->has_mgroupopermsg())
    return 0;
  if (CBaseGroupOper* oper = Find(envelope->mgroupopermsg().egrouptype()))
    oper->OnGroupSignal(envelope->mgroupopermsg());
  return 0;
}
