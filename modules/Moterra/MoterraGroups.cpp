// Conference group requests (create, delete, invite, kick, member and
// recording lists, mute-all) and what the user is told of conferences:
// notices, invitations, reminders and the database's lists.
#include <cstdint>
#include <optional>

#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "ConfUserDomainCache.h"
#include "ConfXml.h"
#include "Moterra.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ContacterStatusMap.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace msg = hubrix::msg;

namespace {

// The size is tested before the cast because -1 would turn into a huge unsigned length. A size of
// 0 is left to the parser, with or without a pointer.
bool ReadBytes(hubrix::Bytes data, google::protobuf::Message& out) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return false;
  return static_cast<bool>(palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), out));
}

// Whether a DB answer is plainly no conference's, read from the wire alone: every group's
// member list of a login passes here and is left unread.
bool IsOtherThanConference(hubrix::Bytes data) {
  // A malformed block is not judged here; ReadBytes refuses it afterwards.
  if (data.size < 0) return false;
  const auto size = static_cast<std::size_t>(data.size);
  const std::optional<std::uint64_t> type =
      palvo::proto::PeekVarint(data.data, size, {MDBMediaMessage::kEDBMessageTypeFieldNumber});
  if (palvo::proto::IsOtherDBType(type, {EDBMSGTYPE_CONFDB, EDBMSGTYPE_GROUPOPER, EDBMSGTYPE_GETGROUPMEMBER}))
    return true;
  // A block without a readable type, or of one of the other two listed types, goes on to the full
  // parse.
  if (!type || *type != EDBMSGTYPE_GETGROUPMEMBER) return false;
  // A member list: its kind is required; one listed that is not a conference's is not ours.
  const std::optional<std::uint64_t> kind =
      palvo::proto::PeekVarint(data.data, size,
                               {MDBMediaMessage::kMGroupMemberMsgFieldNumber,
                                MGetGroupMemberMessage::kEGetGroupMemberOperTypeFieldNumber});
  // The range is compared in 64 bits before the cast: 4294967296 narrowed to int would become 0
  // and pass for another kind. A missing or unknown kind is not skipped but left to the full
  // parse.
  return kind && *kind <= static_cast<std::uint64_t>(EGETGROUPMEMBEROPERTYPE_MAX) &&
         EGETGROUPMEMBEROPERTYPE_IsValid(static_cast<int>(*kind)) && *kind != EGETGROUPMEMBEROPERTYPE_CONF;
}

std::string UserXml(const MUserBaseMessage& user) {
  judo::Element element("user");
  UserBaseMessageToXml(user, element);
  return element.ToString();
}

}  // namespace

// Returns true when the caller must stop. The limiter thins out only the log line, which carries
// the number of lines held back; the request is refused each time.
bool CMoterra::RefuseIdle(const char* request) {
  if (m_nGroupID != 0) return false;
  int suppressed = 0;
  if (m_closedLog.Allow(suppressed))
    PALVO_LOG_ERROR("CMoterra::%s no conference is current: nothing sent (%d more)", request, suppressed);
  return true;
}

// ---- Group requests (pool 0) ----

int CMoterra::CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml) {
  // Only sends the request. The conference becomes current when OnCreateConfReply gets a
  // successful answer; a request that cannot be built is logged and 0 is returned all the same.
  m_pool0.Check();
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string groupXml = szGroupXml ? szGroupXml : "";
  const std::string usersXml = szUsersXml ? szUsersXml : "";
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_CREATEGROUP_REQUEST eGroupType = EGROUPTYPE_CONFGROUPsGroupXml = %s, "
      "sDstUserXml = %s",
      groupXml.c_str(), usersXml.c_str());
  const std::int32_t ownServer = GetServerID();
  std::string bytes;
  const ConfBuildStatus status = ConfCmdSerializer::BuildCreateConfMessage(
      usersXml, m_core, GetUserID(), ownServer, GetUEType(), groupXml, bytes);
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CMoterra::CreateGroup not sent: %s", ConfBuildStatusText(status));
    return 0;
  }
  PostEnvelope(bytes);
  return 0;
}

// Records the deletion in the database and notifies the members, but removes nothing locally
// itself.
int CMoterra::DelGroup(std::int32_t nGroupType, std::int64_t nGroupID) {
  m_pool0.Check();
  if (nGroupType != moterra::kConfGroupType) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::DelGroup eGroupType = %s nGroupID = %lld",
                   EGROUPTYPE_Name(EGROUPTYPE_CONFGROUP).c_str(), static_cast<long long>(nGroupID));
  // For a conference without a stored description the creator stays 0 and the server id empty, and
  // the deletion goes ahead with these.
  std::int64_t creator = 0;
  std::string serverId;
  auto known = m_mapConfDesc.find(nGroupID);
  if (known != m_mapConfDesc.end()) {
    creator = known->second.Desc().ncreateuserbasemsg().nuserid();
    serverId = IntToString(known->second.Desc().nserverid());
  }
  // This envelope is not posted. It is built for the member record inside it, which feeds both the
  // database record and the notice, and it must outlive the reference taken below.
  QuarvMessage envelope;
  std::string unused;
  ConfCmdSerializer::BuildDelConfMessage(envelope, nGroupID, serverId, creator, GetUserID(), unused);
  const MConfMemberMessage& member = envelope.mconferencemsg().mconfmembermsg();
  std::string record;
  if (ConfCmdSerializer::BuildConfOperDBMsg(member, record) == ConfBuildStatus::kOk) PostDBMediaMsg(record);
  // The members take it as a deletion notice; the module handles its own
  // copy once it is written.
  MConfTransMessage notice;
  ConfCmdSerializer::FillMemberTransMsg(notice, member, nGroupID);
  SendOnChannel(nGroupID, palvo::proto::SerializePartial(notice));
  return 0;
}

int CMoterra::InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                              const char*) {
  // The invitation is for the current conference: the group XML is only logged and the last
  // argument is not used.
  m_pool0.Check();
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string usersXml = szUsersXml ? szUsersXml : "";
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_INVITEJOINGROUP_REQUEST eGroupType = EGROUPTYPE_CONFGROUP sGroupXml = %s, "
      "sDstUserXml = %s",
      szGroupXml ? szGroupXml : "", usersXml.c_str());
  // Invitations to no conference would reach the users and the server's
  // database.
  if (RefuseIdle("InviteJoinGroup")) return 0;
  const std::unique_ptr<judo::Element> root = moterra::serialize::ParseRoot(usersXml);
  if (!root) {
    PALVO_LOG_ERROR("CMoterra::InviteJoinGroup the users XML does not parse: nobody invited");
    return 0;
  }
  // Two lists are kept: invited holds everyone named except the user, added only those not yet
  // known as members. If user 5 names 5, 6 and 7 and 6 is a member, invited is 6 and 7, added is
  // 7.
  MConfMemberMessage invited;
  MUserBaseMessage* own = invited.mutable_msrcmeetusermsg()->mutable_muserbasemsg();
  own->set_nuserid(GetUserID());
  own->set_nserverid(GetServerID());
  if (EUETYPE_IsValid(GetUEType())) own->set_euetype(static_cast<EUETYPE>(GetUEType()));
  MConfMemberMessage added;
  auto known = m_mapConfDesc.find(m_nGroupID);
  for (const judo::Node* node : *root) {
    // Text between the elements is skipped too, which is what makes the cast below valid.
    if (node->GetKind() != judo::Node::KindElement) continue;
    const auto* child = static_cast<const judo::Element*>(node);
    const std::int64_t userId = StringToInt64(child->GetAttrib("id"));
    if (userId == GetUserID()) continue;
    MUserBaseMessage* user = invited.add_mdstmeetusermsglist()->mutable_muserbasemsg();
    user->set_nuserid(userId);
    user->set_snickname(child->GetAttrib("nickname"));
    // Without a stored description nobody is known as a member, so everyone invited counts as
    // added.
    if (known == m_mapConfDesc.end() || !known->second.HasConfUser(userId))
      *added.add_mdstmeetusermsglist()->mutable_muserbasemsg() = *user;
  }
  if (added.mdstmeetusermsglist_size() > 0) {
    // The stored list grows before GetConfUserList runs, so that a list reported from it already
    // shows the new members.
    if (known != m_mapConfDesc.end())
      for (const MConfUserMessage& user : added.mdstmeetusermsglist())
        known->second.AddConfUser(user.muserbasemsg());
    GetConfUserList(m_nGroupID);
    std::string record;
    ConfCmdSerializer::BuildInviteDBMsg(m_nGroupID, added, record);
    PostDBMediaMsg(record);
  }
  // Uses the full invited list: someone who is already a member is invited again, though not
  // recorded again.
  SendConfNotify(invited, ECONFNOTIFYTYPE_INVITE);
  return 0;
}

// Tells the listed users of the current conference. Each one online gets an IM message of their
// own; those offline share one database record, delivered through the database's messages.
void CMoterra::SendConfNotify(const MConfMemberMessage& member, std::int32_t eNotifyType) {
  if (eNotifyType == ECONFNOTIFYTYPE_INVITE) {
    std::string join;
    ConfCmdSerializer::BuildMemberJoinTransMsg(m_nGroupID, member, join);
    SendOnChannel(m_nGroupID, join);
  }
  MConfNotifyMessage notice;
  if (ECONFNOTIFYTYPE_IsValid(eNotifyType))
    notice.set_econfnotifytype(static_cast<ECONFNOTIFYTYPE>(eNotifyType));
  *notice.mutable_msrcuserbasemsg() = member.msrcmeetusermsg().muserbasemsg();
  auto known = m_mapConfDesc.find(m_nGroupID);
  MConfDescMessage* desc = notice.mutable_mconfdescmsg();
  // The description is copied, so removing the user list from the notice leaves the stored one
  // intact.
  if (known != m_mapConfDesc.end()) *desc = known->second.Desc();
  desc->clear_mavailableuserbasemsglist();

  MDBMediaMessage stored;
  stored.set_edbmessagetype(EDBMSGTYPE_CONFDB);
  stored.mutable_mconfdbmsg()->set_econfdbtype(ECONFDBTYPE_CONFNOTIFY);
  // The pointer refers into stored, so user ids added through it in the loop below end up in the
  // record posted at the end.
  MConfNotifyMessage* offline = stored.mutable_mconfdbmsg()->mutable_mconfnotifymsg();
  *offline = notice;

  MIMTransMessage online;
  online.set_eimtype(IMDATATYPE_CONF);
  online.set_nuserid(notice.msrcuserbasemsg().nuserid());
  *online.mutable_mconfnotifymsg() = notice;

  // Lent to the IM module for the one synchronous 104.
  palvo::ContacterStatusMap status;
  // Everyone starts as offline. A user the IM module does not mark as online therefore goes into
  // the database record instead of being missed.
  for (const MConfUserMessage& user : member.mdstmeetusermsglist())
    status.emplace(user.muserbasemsg().nuserid(), std::make_pair(false, std::string()));
  ParamXml question;
  question.AddPointer(&status);
  m_core->Invoke(msg::kGetContacterStatusMap, question.ToString());

  for (const auto& [userId, entry] : status) {
    if (!entry.first) {
      offline->add_ndstuseridlist(userId);
      continue;
    }
    // Addressed to this user alone, so that the IM service hands it to
    // nobody else.
    online.set_ndstuserid(userId);
    // The same message is reused for each user, so the previous id must go first: with 6 and 7
    // online, the second message names 7 alone.
    online.mutable_mconfnotifymsg()->clear_ndstuseridlist();
    online.mutable_mconfnotifymsg()->add_ndstuseridlist(userId);
    const std::string bytes = palvo::proto::SerializePartial(online);
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    PostParams(msg::kSendIMMediaData, list.ToString());
  }
  // Posted after the loop, when the list of offline users is complete, and not at all if everyone
  // was online.
  if (offline->ndstuseridlist_size() > 0) PostDBMediaMsg(palvo::proto::SerializePartial(stored));
}

int CMoterra::KickConf(std::int64_t nUserID) {
  m_pool0.Check();
  PALVO_LOG_DETAIL("CMoterra::KickConf(long long nUserID = %lld)", static_cast<long long>(nUserID));
  if (RefuseIdle("KickConf")) return 0;
  // The request carries a user record, not just the id, and the module's cache of conference users
  // supplies it. The stored member list is not changed here.
  const MUserBaseMessage kicked = ConfUserDomainCache::Module().MakeConfUserBase(nUserID);
  std::string bytes;
  ConfCmdSerializer::BuildKickConfMessage(m_nGroupID, m_nConfServerID, GetUserID(), kicked, bytes);
  PostEnvelope(bytes);
  return 0;
}

// Answers from the stored list once it is ready. Before that it asks the database, whose answer
// comes to OnConfMemberList, and that method reports to the UI itself. An unknown conference gets
// no report.
int CMoterra::GetConfUserList(std::int64_t nGroupID) {
  m_pool0.Check();
  auto known = m_mapConfDesc.find(nGroupID);
  if (known == m_mapConfDesc.end()) return 0;
  if (!known->second.m_bMemberListReady) {
    std::string request;
    ConfCmdSerializer::BuildGetConfMembersDBMsg(nGroupID, request);
    PostDBMediaMsg(request);
    return 0;
  }
  const std::string xml = known->second.GetConfUserListXml();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_GETGROUPUSERINFO_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP nConfID = %lld "
      "mUserList = %s ",
      static_cast<long long>(nGroupID), xml.c_str());
  ParamXml list;
  list.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(xml);
  PostParams(msg::kOnGroupUserListReport, list.ToString());
  return 0;
}

int CMoterra::GetConfVodList(std::int64_t nConfID) {
  m_pool0.Check();
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_CONF_GETCONFVODLIST_REQUEST nGroupID = %lld",
                   static_cast<long long>(nConfID));
  auto known = m_mapConfDesc.find(nConfID);
  if (known == m_mapConfDesc.end()) return 0;
  const std::string xml = known->second.GetVodListXml();
  // An empty list is not reported, so the UI cannot count on an answer to each request.
  if (xml.empty()) return 0;
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_GETCONFVODLIST_RESPONSE nGroupID = %lld sVodList = %s",
                   static_cast<long long>(nConfID), xml.c_str());
  ParamXml list;
  list.AddLongLong(nConfID).AddString(xml);
  PostParams(msg::kOnRecordVodListReport, list.ToString());
  return 0;
}

// Mutes in two ways: one notice on the channel for the conference, and a control message through
// the server for each cached SIP or H.323 user.
int CMoterra::ConfMute() {
  m_pool0.Check();
  const std::int64_t groupId = m_nGroupID;
  if (groupId != 0) {
    std::string notice;
    ConfCmdSerializer::BuildMuteTransMsg(groupId, notice);
    SendOnChannel(groupId, notice);
  }
  // The UI is told even when no conference is current.
  PostParams(msg::kOnConfMuted, "");
  // The members seen entering stay cached after the conference: outside
  // one there is nobody to mute.
  if (groupId == 0) return 0;
  const std::string mediaId = Int64ToString(groupId);
  ConfUserDomainCache::Module().ForEach([&](std::int64_t userId, std::int32_t ueType, const std::string&) {
    // Other kinds of user get no message of their own; for them the notice on the channel has to
    // do.
    if (ueType != EUETYPE_SIP && ueType != EUETYPE_H323) return;
    std::string bytes;
    ConfCmdSerializer::BuildCtrlTransMessage(mediaId, userId, false, bytes);
    PostEnvelope(bytes);
  });
  return 0;
}

// ---- Notices and invitations ----

int CMoterra::NotifyConf(hubrix::Bytes data) {
  // Notices from the database and due reminders both come through here as serialized bytes, so
  // they are checked and reported alike.
  m_pool0.Check();
  MConfNotifyMessage notice;
  if (!ReadBytes(data, notice)) {
    PALVO_LOG_ERROR("CMoterra::NotifyConf %d bytes that are no conference notice: dropped", data.size);
    return 0;
  }
  const MConfDescMessage& desc = notice.mconfdescmsg();
  const std::int64_t groupId = desc.ngroupid();
  // Id 0 stands for no conference throughout the module, so such a notice could be neither stored
  // nor given a channel.
  if (groupId == 0) {
    PALVO_LOG_ERROR("CMoterra::NotifyConf a notice without a conference: dropped");
    return 0;
  }
  // The channel is opened before the user reacts, and for a notice of any type, even one that
  // neither branch below reports.
  OpenConfChannel(groupId);
  if (notice.econfnotifytype() == ECONFNOTIFYTYPE_NOTIFY) {
    const std::string confXml = moterra::ConfXml(desc, moterra::ConfXmlForm::kShort);
    // A scheduled conference is shown with its creator, whereas the invitation below is shown with
    // the user who sent it.
    const std::string userXml = UserXml(desc.ncreateuserbasemsg());
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_CONFNOTITY_RESPONSE ConfDescXml = %s, SrcUserInfo = %s",
                     confXml.c_str(), userXml.c_str());
    ParamXml list;
    list.AddString(confXml).AddString(userXml);
    PostParams(msg::kOnConfNotify, list.ToString());
    // Must be stored for the timer to be of use: OnConfReminderDue looks the conference up here
    // and drops the reminder if it is missing.
    m_mapConfDesc[groupId].MergeConfDesc(desc);
    startConfTimer(groupId, desc.ndelaytime());
  } else if (notice.econfnotifytype() == ECONFNOTIFYTYPE_INVITE) {
    const std::string userXml = UserXml(notice.msrcuserbasemsg());
    m_mapConfDesc[groupId].MergeConfDesc(desc);
    const std::string confXml = moterra::ConfXml(desc, moterra::ConfXmlForm::kShort);
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_INVITEJOINGROUP_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP sConfXml = %s "
        "sSrcUserInfo = %s sAdditInfo = %s",
        confXml.c_str(), userXml.c_str(), "");
    ParamXml list;
    list.AddInt(moterra::kConfGroupType).AddString(confXml).AddString(userXml).AddString("");
    PostParams(msg::kOnGroupUserInvite, list.ToString());
  }
  return 0;
}

// Starts no timer for a conference that is already due or at least kReminderHorizon away. The
// conference id is the timer's key, and NotifyOverTime turns it back into a number.
void CMoterra::startConfTimer(std::int64_t nGroupID, std::int64_t nDelay) {
  // A negative delay would start a timer with a negative period.
  if (nDelay <= 0 || nDelay >= moterra::kReminderHorizon) return;
  PALVO_LOG_DETAIL("MSG_TIMER_START nStartTime = %lld", static_cast<long long>(nDelay));
  ParamXml start;
  start.AddInt(moterra::kConfStatusFilter)
      .AddString(Int64ToString(nGroupID))
      .AddInt(static_cast<std::int32_t>(nDelay))
      .AddPointer(nullptr);
  PostParams(msg::kTimerStart, start.ToString());
}

int CMoterra::NotifyOverTime(const char* szKey, void*) {
  // The descriptions are pool 0's.
  ParamXml due;
  // The key is the text form of the conference id given to the timer in startConfTimer; a null key
  // is read as empty text.
  due.AddLongLong(StringToInt64(szKey ? szKey : ""));
  PostParams(msg::kConfReminderDue, due.ToString());
  return 0;
}

int CMoterra::OnConfReminderDue(std::int64_t nGroupID) {
  m_pool0.Check();
  auto known = m_mapConfDesc.find(nGroupID);
  // The conference may have been left while the timer ran. LeaveGroup erases its description, and
  // the reminder then ends here.
  if (nGroupID == 0 || known == m_mapConfDesc.end()) return 0;
  std::string bytes;
  ConfCmdSerializer::BuildInviteNotifyMsg(known->second.Desc(), bytes);
  // A due reminder takes the same path as a received notice. The bytes are only lent, which works
  // because NotifyConf is called directly and parses them before returning.
  NotifyConf(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           static_cast<std::int32_t>(bytes.size())});
  return 0;
}

// ---- The database's messages ----

int CMoterra::OnRecvDBMediaMsg(hubrix::Bytes data) {
  // Filters in two steps: the cheap look at the wire drops most foreign messages, the full parse
  // settles the rest. Only a conference's messages are posted to pool 0, where the stored
  // descriptions may be touched.
  if (IsOtherThanConference(data)) return 0;
  MDBMediaMessage message;
  if (!ReadBytes(data, message)) return 0;
  const bool conference =
      message.edbmessagetype() == EDBMSGTYPE_CONFDB ||
      (message.edbmessagetype() == EDBMSGTYPE_GROUPOPER &&
       message.mgroupopermsg().egrouptype() == EGROUPTYPE_CONFGROUP) ||
      (message.edbmessagetype() == EDBMSGTYPE_GETGROUPMEMBER &&
       message.mgroupmembermsg().egetgroupmemberopertype() == EGETGROUPMEMBEROPERTYPE_CONF);
  if (!conference) return 0;
  ParamXml list;
  // The raw bytes are passed on and not the parsed message, so OnConfDBMediaMsg parses them a
  // second time.
  list.AddBytes(data.data, data.size);
  PostParams(msg::kConfDBMediaMsg, list.ToString());
  return 0;
}

// Hands each message to its handler on pool 0; conference messages of other kinds than those
// chosen below are ignored.
int CMoterra::OnConfDBMediaMsg(hubrix::Bytes data) {
  m_pool0.Check();
  MDBMediaMessage message;
  if (!ReadBytes(data, message)) return 0;
  switch (message.edbmessagetype()) {
    case EDBMSGTYPE_CONFDB: {
      if (message.mconfdbmsg().econfdbtype() != ECONFDBTYPE_CONFNOTIFY) break;
      // NotifyConf takes bytes, so the nested notice is serialized again on its own.
      const std::string bytes = palvo::proto::SerializePartial(message.mconfdbmsg().mconfnotifymsg());
      NotifyConf(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               static_cast<std::int32_t>(bytes.size())});
      break;
    }
    case EDBMSGTYPE_GROUPOPER: {
      const MGroupOperMessage& oper = message.mgroupopermsg();
      // All three must match: only the answer to a request for the list of conference groups is
      // used, not other group operations.
      if (oper.egroupopertype() == EGROUPOPERTYPE_GET &&
          oper.mgetgroupmsg().egetgrouptype() == EGETGROUPTYPE_LIST &&
          oper.egrouptype() == EGROUPTYPE_CONFGROUP)
        OnConfList(message);
      break;
    }
    case EDBMSGTYPE_GETGROUPMEMBER:
      if (message.mgroupmembermsg().egetgroupmemberopertype() == EGETGROUPMEMBEROPERTYPE_CONF)
        OnConfMemberList(message.mgroupmembermsg().mgetconfgroupmembermsg());
      break;
    default:
      break;
  }
  return 0;
}

// Stores each listed conference, starts its reminder and opens its channel, then sends the UI a
// single report for the whole list. An empty list gives no report.
void CMoterra::OnConfList(const MDBMediaMessage& message) {
  const auto& descs = message.mgroupopermsg().mgetgroupmsg().mgetgrouplistmsg().mconfdescmsglist();
  if (descs.empty()) return;
  std::string listXml = "<xml>";
  for (const MConfDescMessage& desc : descs) {
    // Comes before the id test, so a conference without an id still appears in the UI's list
    // although nothing is stored for it.
    listXml += moterra::ConfXml(desc, moterra::ConfXmlForm::kShort);
    // A conference needs an id to be stored, timed and routed.
    if (desc.ngroupid() == 0) continue;
    m_mapConfDesc[desc.ngroupid()].MergeConfDesc(desc);
    startConfTimer(desc.ngroupid(), desc.ndelaytime());
    OpenConfChannel(desc.ngroupid());
  }
  listXml += "</xml>";
  // A list that names its server is reported with that server and its domain id, and the return
  // keeps the plain group report from following.
  if (message.has_mservertoservermsg()) {
    const MServerMessage& server = message.mservertoservermsg().mservermsg();
    judo::Element element("server");
    ServerMessageToXml(server, element);
    const std::string serverXml = element.ToString();
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_SERVER_GETGROUPINFO_RESPONSE nDomainID = %d nServerInfo = %s eGroupType = %s "
        "GroupInfo = %s",
        server.ndomainid(), serverXml.c_str(), "EGROUPTYPE_CONF", listXml.c_str());
    ParamXml list;
    list.AddInt(server.ndomainid()).AddString(serverXml).AddInt(moterra::kConfGroupType).AddString(listXml);
    PostParams(msg::kOnServerListReport, list.ToString());
    return;
  }
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_GETGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP ConfList = %s",
      listXml.c_str());
  ParamXml list;
  list.AddInt(moterra::kConfGroupType).AddString(listXml);
  PostParams(msg::kOnGroupListReport, list.ToString());
}

// Adds the members to the stored list and reports them to the UI. For a conference without a
// stored description the report is still made, but nothing is kept.
void CMoterra::OnConfMemberList(const MGetConfGroupMemberMessage& members) {
  const std::int64_t groupId = members.ngroupid();
  auto known = m_mapConfDesc.find(groupId);
  const bool anonymous = GetAccountType() == EACCOUNTTYPE_ANONYMOUS;
  judo::Element root("xml");
  for (const MUserBaseMessage& user : members.mavailableuserbasemsglist()) {
    if (known != m_mapConfDesc.end()) known->second.AddConfUser(user);
    judo::Element* child = root.AddElement("user");
    child->PutAttrib("id", Int64ToString(user.nuserid()));
    // Nicknames are added only for an anonymous account; other accounts get the bare ids.
    if (anonymous) child->PutAttrib("nickname", user.snickname());
  }
  const std::string xml = root.ToString();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_GETGROUPUSERINFO_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP nConfID = %lld "
      "mUserList = %s",
      static_cast<long long>(groupId), xml.c_str());
  ParamXml list;
  list.AddInt(moterra::kConfGroupType).AddLongLong(groupId).AddString(xml);
  PostParams(msg::kOnGroupUserListReport, list.ToString());
  // From here on GetConfUserList answers from the stored list and no longer asks the database. It
  // is set even if the answer names nobody, since an empty list is an answer too.
  if (known != m_mapConfDesc.end()) known->second.m_bMemberListReady = true;
}
