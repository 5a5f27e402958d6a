// Entering and leaving conferences: the requests, the server's answers, the
// exit, the leaving of a conference group, the resumption and the clean-up
// every way out shares.
#include <filesystem>
#include <system_error>

#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "ConfXml.h"
#include "Moterra.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace {

// The source user's record of a member operation.
const MUserBaseMessage& SourceUser(const MConfMemberMessage& member) {
  // The reference points into member and lives no longer than it; a record that was not sent reads
  // as an empty one with user id 0.
  return member.msrcmeetusermsg().muserbasemsg();
}

}  // namespace

// ---- Requests ----

int CMoterra::EnterConf(std::int64_t nConfID) {
  // This only asks the server. The current conference stays as it is until the answer reaches
  // OnEnterConfReply.
  m_pool0.Check();
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::EnterConf nGroupID = %lld", static_cast<long long>(nConfID));
  // With no conference current m_nGroupID is 0, so a request for conference 0 stops here as well.
  if (nConfID == m_nGroupID) {
    PALVO_LOG_ERROR("CMoterra::EnterConf m_nGroupID == nGroupID = %lld", static_cast<long long>(nConfID));
    return 0;
  }
  const std::int32_t ownServer = GetServerID();
  std::string bytes;
  const ConfBuildStatus status = ConfCmdSerializer::BuildEnterConfMessage(nConfID, ownServer, GetUserID(),
                                                                          ownServer, GetUEType(), bytes);
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CMoterra::EnterConf nGroupID = %lld not sent: %s", static_cast<long long>(nConfID),
                    ConfBuildStatusText(status));
    return 0;
  }
  PostEnvelope(bytes);
  return 0;
}

// Leaves at once without waiting for an answer. An id that is not the current one does nothing, so
// exits posted for every conference of a lost connection touch the current one alone.
int CMoterra::ExitConf(std::int64_t nConfID) {
  m_pool0.Check();
  if (nConfID != m_nGroupID) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::ExitConf nGroupID = %lld", static_cast<long long>(nConfID));
  std::string bytes;
  ConfCmdSerializer::BuildExitConfMessage(m_nGroupID, m_nConfServerID, GetUserID(), GetServerID(), bytes);
  PostEnvelope(bytes);
  // Without a conference there is no voice activation to switch off.
  if (m_nGroupID != 0 && m_nChairUserID == GetUserID()) SwitchVoiceActivationOff();
  // Comes last because it zeroes the ids that the exit request and the voice activation switch
  // read.
  LeaveConfCleanup(true);
  return 0;
}

// Leaves the group for good, not just the running conference: the members and the database get the
// leave record, then the description, the folder and the channel go.
int CMoterra::LeaveGroup(std::int32_t nGroupType, std::int64_t nGroupID) {
  m_pool0.Check();
  if (nGroupType != moterra::kConfGroupType) return 0;
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_IM_LEAVEGROUP_REQUEST eGroupType = EGROUPTYPE_CONFGROUPnGroupID = %lld",
      static_cast<long long>(nGroupID));
  // The module never keeps a current conference whose channel it closes:
  // the exit goes first (it switches voice activation off for the chair).
  if (nGroupID != 0 && nGroupID == m_nGroupID) ExitConf(nGroupID);

  MConfTransMessage leave;
  ConfCmdSerializer::FillLeaveTransMsg(leave, nGroupID, GetUserID());
  // Has to precede OnConfDeleted, which closes the channel. If there is no channel, the message
  // waits in the pending store and OnConfDeleted drops it there.
  SendOnChannel(nGroupID, palvo::proto::SerializePartial(leave));
  std::string record;
  if (ConfCmdSerializer::BuildConfOperDBMsg(leave.mconfmembermsg(), record) == ConfBuildStatus::kOk)
    PostDBMediaMsg(record);
  m_mapConfDesc.erase(nGroupID);
  DeleteConfFolders(nGroupID);
  OnConfDeleted(nGroupID);
  return 0;
}

// Renames the conference if its subject changed, asks to enter it and, when users are given,
// invites them without waiting for the entry's answer.
int CMoterra::ResumeConf(const char* szConfXml, const char* szUsersXml) {
  m_pool0.Check();
  const std::string confXml = szConfXml ? szConfXml : "";
  const std::string usersXml = szUsersXml ? szUsersXml : "";
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::ResumeConf szConfData = %s, szInviteUsers = %s", confXml.c_str(),
                   usersXml.c_str());
  const std::unique_ptr<judo::Element> conf = moterra::serialize::ParseRoot(confXml);
  if (!conf) {
    PALVO_LOG_ERROR("CMoterra::ResumeConf the conference XML does not parse: nothing resumed");
    return 0;
  }
  const std::int64_t groupId = StringToInt64(conf->GetAttrib("id"));
  ModifySubject(conf->GetAttrib("subject"), groupId);
  EnterConf(groupId);
  if (usersXml.empty() || groupId == 0) return 0;
  // The invitation names the resumed conference before the server has
  // answered; another conference still current is left first, as an
  // entry's answer would leave it.
  if (m_nGroupID != groupId) {
    if (m_nGroupID != 0) ExitConf(m_nGroupID);
    // InviteJoinGroup refuses while m_nGroupID is 0, so the id is set ahead of the answer. With 7
    // current and 9 resumed, ExitConf(7) brings the id to 0, this sets it to 9, and OnConfEntered
    // later fills in the zeros.
    SetState(moterra::kSeatEntering, groupId, 0, 0, 0, 0);
  }
  InviteJoinGroup(moterra::kConfGroupType, "", usersXml.c_str(), "");
  return 0;
}

// Does nothing for a conference without a stored description or with an unchanged subject.
// Otherwise the stored copy changes first, then the server and the database are told.
void CMoterra::ModifySubject(const std::string& sSubject, std::int64_t nGroupID) {
  auto it = m_mapConfDesc.find(nGroupID);
  if (it == m_mapConfDesc.end() || it->second.Desc().ssubject() == sSubject) return;
  MConfDescMessage& desc = it->second.Desc();
  desc.set_ssubject(sSubject);
  std::string bytes;
  ConfCmdSerializer::BuildModifySubjectMessage(nGroupID, Int64ToString(desc.nserverid()), sSubject, bytes);
  PostEnvelope(bytes);
  ConfCmdSerializer::BuildModifySubjectDBMsg(sSubject, nGroupID, bytes);
  PostDBMediaMsg(bytes);
}

// ---- Server answers ----

void CMoterra::OnCreateConfReply(const QuarvMessage& envelope) {
  // An answer without a result counts as a failure, whatever default value the field would read
  // as.
  if (!envelope.has_eresult() || envelope.eresult() != QUARV_SUCCESS) {
    OnEnterConfFailed(envelope);
    return;
  }
  std::string record;
  const ConfBuildStatus status =
      ConfCmdSerializer::BuildConfOperDBMsg(envelope.mconferencemsg().mconfmembermsg(), record);
  if (status == ConfBuildStatus::kOk) PostDBMediaMsg(record);
  // The creator enters as chairman whatever role the answer carries, and a failed database record
  // does not hold up the entry.
  OnConfEntered(envelope, true, UR_CHAIRMAN);
}

void CMoterra::OnEnterConfReply(const QuarvMessage& envelope) {
  if (!envelope.has_eresult() || envelope.eresult() != QUARV_SUCCESS) {
    OnEnterConfFailed(envelope);
    return;
  }
  const MConfMemberMessage& member = envelope.mconferencemsg().mconfmembermsg();
  // An answer about another user must not change this user's state; it is dropped without a report
  // to the UI.
  if (SourceUser(member).nuserid() != GetUserID()) {
    PALVO_LOG_ERROR("m_nUserID != mUserBaseMsg.nuserid()");
    return;
  }
  OnConfEntered(envelope, false, member.msrcmeetusermsg().euserrole());
}

void CMoterra::OnEnterConfFailed(const QuarvMessage& envelope) {
  const MConfDescMessage& desc = envelope.mconferencemsg().mconfmembermsg().mconfdescmsg();
  const std::string xml = moterra::ConfXml(desc, moterra::ConfXmlForm::kFull);
  // A missing result and a missing conference have codes of their own; any other failure passes
  // its result number on unchanged.
  int code = moterra::kEnterFailedNoResult;
  if (envelope.has_eresult())
    code = envelope.eresult() == ERESULTCODE_FAILURE_CONFNOTEXIST ? moterra::kEnterFailedNoConference
                                                                  : static_cast<int>(envelope.eresult());
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_CONF_ENTERCONF_RESPONSE nGroupID = %lld role = %d subject = %s error = %d",
      static_cast<long long>(desc.ngroupid()), 0, xml.c_str(), code);
  // The conference a resumption invited to was refused: the user is in no
  // conference rather than half in that one.
  if (m_seat == moterra::kSeatEntering && desc.ngroupid() == m_nGroupID) {
    // Goes before SetState, which zeroes the id that names the messages to drop.
    delPendGroupIDConfTransMsg_r(m_nGroupID);
    SetState(moterra::kSeatIdle, 0, 0, 0, 0, 0);
  }
  ParamXml list;
  list.AddLongLong(desc.ngroupid()).AddLongLong(0).AddString(xml).AddInt(code);
  PostParams(hubrix::msg::kOnConfEnter, list.ToString());
}

// Both successful answers end here. The order matters: leave the old conference, set the state,
// report to the UI, bring up the channel, then start the strategies and notify the invited users.
void CMoterra::OnConfEntered(const QuarvMessage& envelope, bool created, std::int32_t eUserRole) {
  const MConfMemberMessage& member = envelope.mconferencemsg().mconfmembermsg();
  const MConfDescMessage& desc = member.mconfdescmsg();
  const std::int64_t groupId = desc.ngroupid();
  if (groupId == 0) {
    PALVO_LOG_ERROR("CMoterra::OnConfEntered an answer without a conference id: dropped");
    return;
  }
  // Another conference still current is left first: its channel and its
  // strategies are done with before this one starts.
  if (m_nGroupID != 0 && m_nGroupID != groupId) ExitConf(m_nGroupID);

  const std::string xml = moterra::ConfXml(desc, moterra::ConfXmlForm::kFull);
  // OnConfChannelReady announces nothing unless the seat is entered, and it reads the ids, time
  // and role stored here, so this precedes the channel steps.
  SetState(moterra::kSeatEntered, groupId, desc.nserverid(), desc.mchairuserbasemsg().nuserid(),
           member.msrcmeetusermsg().nentertime(), eUserRole);
  m_mapConfDesc[groupId].MergeConfDesc(desc);
  PALVO_LOG_DETAIL("Client-->UI MSG_UI_CONF_ENTERCONF_RESPONSE m_nGroupID = %lld EnterTime = %lld sXml = %s",
                   static_cast<long long>(m_nGroupID), static_cast<long long>(m_nEnterTime), xml.c_str());
  ParamXml list;
  list.AddLongLong(m_nGroupID).AddLongLong(m_nEnterTime).AddString(xml).AddInt(0);
  PostParams(hubrix::msg::kOnConfEnter, list.ToString());

  // An existing channel may have had its route applied long ago, so the announcement is made now.
  // A new one announces through OnConfRouteApplied once its route message is written.
  if (HasConfChannel(groupId))
    OnConfChannelReady();
  else
    OpenConfChannel(groupId);

  auto known = m_mapConfDesc.find(groupId);
  if (known != m_mapConfDesc.end()) {
    known->second.AddConfMembers(member);
    // A creation's answer is taken as the full member list, so GetConfUserList below reports it
    // directly; after a plain entry it asks the database first unless a list has already come.
    if (created) known->second.m_bMemberListReady = true;
  }
  GetConfUserList(m_nGroupID);
  const std::int64_t entered = m_nGroupID;
  const std::int32_t serverId = desc.nserverid();
  EachStrategy(moterra::kEnterOrder,
               [entered, serverId](IConfStrategy& strategy) { strategy.SetConfInfo(entered, serverId); });

  if (member.mdstmeetusermsglist_size() == 0) return;
  // A delay of 600 gives a notice of a coming conference, a delay of 0 an invitation, which
  // SendConfNotify also announces on the channel.
  SendConfNotify(member, desc.ndelaytime() != 0 ? ECONFNOTIFYTYPE_NOTIFY : ECONFNOTIFYTYPE_INVITE);
  if (m_eUserRole == UR_CHAIRMAN && !member.bverify()) {
    std::string chair;
    ConfCmdSerializer::BuildChairTransMsg(m_nGroupID, GetUserID(), chair);
    SendOnChannel(m_nGroupID, chair);
  }
}

// ---- Leaving ----

void CMoterra::SwitchVoiceActivationOff() {
  // Needs the conference id still in place, so callers run it before LeaveConfCleanup.
  SetVoiceActivation(false);
  UpdateConfAttribute(m_nGroupID, "voiceactivation", 0);
}

// Everything before SetState works on m_nGroupID, so the state is reset last. Without bExitNotice
// the members are not told on the channel.
void CMoterra::LeaveConfCleanup(bool bExitNotice) {
  // Conference 0 has no channel: nothing to tell.
  if (bExitNotice && m_nGroupID != 0) {
    std::string notice;
    ConfCmdSerializer::BuildExitTransMsg(m_nGroupID, GetUserID(), notice);
    SendOnChannel(m_nGroupID, notice);
  }
  m_vecStatusUserID.clear();
  if (m_nGroupID != 0) {
    const std::int64_t groupId = m_nGroupID;
    EachStrategy(moterra::kExitOrder, [groupId](IConfStrategy& strategy) { strategy.onExitConf(groupId); });
  }
  // Also removes the exit notice from above if it found no channel and was put in the store.
  delPendGroupIDConfTransMsg_r(m_nGroupID);
  m_bEnterNotified = false;
  SetState(moterra::kSeatIdle, 0, 0, 0, 0, 0);
}

// Tells the UI that the group is gone and drops its channel and waiting messages; the stored
// description is left to the caller.
void CMoterra::OnConfDeleted(std::int64_t nGroupID) {
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_DELGROUP_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP nGroupID = %lld "
      "bMoveToRootGroup = %d",
      static_cast<long long>(nGroupID), 0);
  ParamXml list;
  list.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddBool(false);
  PostParams(hubrix::msg::kOnGroupDestroyed, list.ToString());
  delPendGroupIDConfTransMsg_r(nGroupID);
  const std::string mediaId = Int64ToString(nGroupID);
  {
    CMutexProxy hold(m_MediaProxyMutex);
    // With the id gone from the set, a reopening already posted to pool 0 is ignored by
    // OnConfChannelReopen.
    m_confChannels.erase(mediaId);
  }
  closeMediaChannel(mediaId);
}

void CMoterra::DeleteConfFolders(std::int64_t nGroupID) {
  const std::string workDir = m_core->GetWorkDir();
  const std::int64_t ownId = GetUserID();
  // Without a work directory the path would be relative to wherever the
  // process runs; without a user there is no folder of its.
  if (workDir.empty() || ownId == 0 || nGroupID == 0) return;
  // Both parts are decimal numbers, so the path stays inside the users
  // folder; remove_all takes a symbolic link away without following it.
  const std::filesystem::path folder =
      std::filesystem::path(workDir) / "Users" / Int64ToString(ownId) / Int64ToString(nGroupID);
  // With an error code remove_all reports failures without throwing, and a folder that does not
  // exist is no error.
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (error) PALVO_LOG_ERROR("CMoterra::DeleteConfFolders %s: %s", folder.c_str(), error.message().c_str());
}

// The seat and the conference fields change together: if kSeatMoves refuses the move, the fields
// keep their old values.
void CMoterra::SetState(moterra::ConfSeat seat, std::int64_t groupId, std::int32_t serverId,
                        std::int64_t chairId, std::int64_t enterTime, std::int32_t role) {
  if (!moterra::kSeatMoves.Move(m_seat, seat, Int64ToString(groupId))) return;
  m_nGroupID = groupId;
  m_nConfServerID = serverId;
  m_nChairUserID = chairId;
  m_nEnterTime = enterTime;
  m_eUserRole = role;
}
