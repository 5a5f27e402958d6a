/*
 * Runs the group operations of one group type. Requests of the GUI become records for the database
 * service and, where the members must know, notices on the group's channel. The service's answers
 * enter at OnDBAnswer, which opens channels, reports to the GUI and forwards records to single
 * users; what members send enters at vOnRecvNetData. Channels exist only within a login session:
 * m_nSessionUserID and m_waitingIds, both under the media-map lock, hold its user and the groups
 * still waiting for a server address. Shutdown ends the callbacks and has to precede destruction.
 */
#include "BaseGroupOper.h"

#include <set>

#include "DroppableProxy.h"
#include "GroupFile.h"
#include "GroupRecords.h"
#include "GroupXml.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kUnforcedPool = 1;   // not read: posts are not forced
constexpr int kChatMediaType = 6;  // EMEDIATYPE_CHAT

// Gives an empty string for null, since neither std::string nor a %s in the log may be handed a
// null pointer.
std::string Text(const char* text) { return text ? text : ""; }

// The group part of a create, invite or modify record, from the GUI's text.
template <class Record>
void ReadGroupInto(const judo::Element& group, bool crowd, Record& record) {
  // A crowd group has fields beyond the base message, so the reader gets both targets. A
  // discussion group has the base message alone, and the null pointer tells the reader to fill
  // nothing else.
  if (crowd) {
    MCrowdGroupMessage* out = record.mutable_mcrowdgroupmsg();
    clanvo::ReadGroupElement(group, *out->mutable_mgroupbasemsg(), out);
  } else {
    clanvo::ReadGroupElement(group, *record.mutable_mdiscussiongroupmsg()->mutable_mgroupbasemsg(), nullptr);
  }
}

// The name serves as the timer module's key: media type 6 gives "EMEDIATYPE_CHAT". A number the
// schema does not list gives an empty key.
std::string HeartBeatName(int mediaType) {
  return EMEDIATYPE_IsValid(mediaType) ? EMEDIATYPE_Name(static_cast<EMEDIATYPE>(mediaType)) : std::string();
}

}  // namespace

// Sets up the two bases only. The heartbeat handlers are registered by a separate call of
// RegisterHeartBeat.
CBaseGroupOper::CBaseGroupOper(CoreInterface* core) : m_core(core) {
  CGlobalController::Initialize(core);
  CMediaController::Initialize(core);
}

CBaseGroupOper::~CBaseGroupOper() = default;

// The name strings are the same whichever object registers, so the media type in the filter is
// what tells the rows of two group types apart.
void CBaseGroupOper::RegisterHeartBeat() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kHeartBeatSend,
       MakeHandler<&CBaseGroupOper::SendHeartBeat>(pool),
       "CDissGroupOper::SendHeartBeat",
       pool,
       {GetMediaType()}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CBaseGroupOper::OnHeartBeatOverTime>(pool),
       "CDissGroupOper::OnHeartBeatOverTime",
       pool,
       {GetMediaType()}},
  };
  m_heartBeatHandlers.Register(m_core, this, rows);
}

// Stops the sources of new work first, the bus handlers and the two bases, then the file part, and
// closes the connections last.
void CBaseGroupOper::Shutdown() {
  m_heartBeatHandlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  if (m_pGroupFile) m_pGroupFile->Shutdown();
  // Must be set before the connections close: closing them can call vOnCloseConnect and
  // reCreateMediaChannel, which return at once when they see the flag. Otherwise a connection
  // closed here could be opened again.
  m_bStopped = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

// Helpers.

void CBaseGroupOper::PostParams(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

// Nothing waits for the outcome here. The service's answer arrives later as a call of OnDBAnswer,
// so whatever is needed then has to travel in the record.
void CBaseGroupOper::PostDBRecord(const MDBMediaMessage& record) {
  const std::string bytes = palvo::proto::SerializePartial(record);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  PostParams(msg::kSendDBMediaMsg, list.ToString());
}

// The timer module is addressed by the media type's name here and by its number in vOnOpenOK. Both
// come from GetMediaType, so that a stop meets the heartbeat that was started.
void CBaseGroupOper::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddString(HeartBeatName(GetMediaType()));
  m_core->Invoke(msgId, list.ToString());
}

// Goes through m_dropLog because the records come from the network: a peer that keeps sending bad
// ones would otherwise fill the log. The line that does appear gives the number left out.
void CBaseGroupOper::LogDropped(const char* what) {
  int suppressed = 0;
  if (m_dropLog.Allow(suppressed))
    PALVO_LOG(2, "CClanvo dropped %s (type %d; %d more dropped)", what, GetGroupType(), suppressed);
}

// Copies a chosen part of the user's own data, so the rest of the full message does not travel to
// others. A field that is absent there stays absent here, except the server id, which is set in
// each case.
MUserBaseMessage CBaseGroupOper::GetMyUserBase() {
  MUserBaseMessage full;
  RequestIMUserBaseMessage(full);
  MUserBaseMessage mine;
  if (full.has_euetype()) mine.set_euetype(full.euetype());
  if (full.has_eaccounttype()) mine.set_eaccounttype(full.eaccounttype());
  if (full.has_nuserid()) mine.set_nuserid(full.nuserid());
  if (full.has_saccount()) mine.set_saccount(full.saccount());
  if (full.has_snickname()) mine.set_snickname(full.snickname());
  if (full.has_mavatardescmsg()) *mine.mutable_mavatardescmsg() = full.mavatardescmsg();
  mine.set_nserverid(GetServerID());
  return mine;
}

// Requests.

void CBaseGroupOper::CreateGroup(const char* szGroupXml, const char* szUsersXml) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_CREATEGROUP_REQUEST nGroupType = %d szGroupXml = %s szUsersXml = %s",
      GetGroupType(), Text(szGroupXml).c_str(), Text(szUsersXml).c_str());
  // Both texts are read before a record is built. If either fails, the request ends here and
  // nothing reaches the database service.
  std::unique_ptr<judo::Element> group = clanvo::ParseXml(szGroupXml, "group text");
  std::vector<std::int64_t> users;
  if (!group || !clanvo::ReadUserIds(szUsersXml, users)) return;
  const std::int64_t me = GetUserID();
  // The creator is always this user, whatever the text says.
  group->PutAttrib("creatoruserid", Int64ToString(me));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_CREATE);
  MCreateGroupMessage* create =
      record.mutable_mgroupopermsg()->mutable_mgroupmanagermsg()->mutable_mcreategroupmsg();
  create->set_nsrcuserid(me);
  ReadGroupInto(*group, GetGroupType() == EGROUPTYPE_CROWDGROUP, *create);
  // These ids come back in the answer, where OnCreateAnswer takes from them the users to forward
  // the new group to.
  for (std::int64_t user : users) create->add_ndstuseridlist(user);
  PostDBRecord(record);
}

namespace {

// The manager record of a request record.
MGroupManagerMessage* Manager(MDBMediaMessage& record) {
  return record.mutable_mgroupopermsg()->mutable_mgroupmanagermsg();
}

}  // namespace

// Only asks the database service. The GUI's report, the notice to the members and the closing of
// the channel follow in OnDestroyAnswer, once the service has confirmed.
void CBaseGroupOper::DelGroup(std::int64_t nGroupID) {
  PALVO_LOG_DETAIL("UI--->CLIENT MSG_UI_GROUP_DELGROUP_REQUEST nGroupType = %d nGroupID = %lld",
                   GetGroupType(), static_cast<long long>(nGroupID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_DESTROY);
  Manager(record)->mutable_mdestroygroupmsg()->set_ngroupid(nGroupID);
  PostDBRecord(record);
}

void CBaseGroupOper::InviteJoinGroup(const char* szGroupXml, const char* szUsersXml, const char*) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_INVITEJOINGROUP_REQUEST nGroupType = %d szGroupXml = %s "
      "szUsersXml = %s",
      GetGroupType(), Text(szGroupXml).c_str(), Text(szUsersXml).c_str());
  std::unique_ptr<judo::Element> group = clanvo::ParseXml(szGroupXml, "group text");
  std::vector<std::int64_t> users;
  if (!group || !clanvo::ReadUserIds(szUsersXml, users)) return;
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_INVITE);
  MInviteGroupMessage* invite = Manager(record)->mutable_minvitegroupmsg();
  invite->set_nsrcuserid(GetUserID());
  ReadGroupInto(*group, GetGroupType() == EGROUPTYPE_CROWDGROUP, *invite);
  // Only the id is known here. OnInviteAnswerCommon walks this list in the answer to find the
  // users who get the invitation.
  for (std::int64_t user : users) invite->add_mdstuserbasemsglist()->set_nuserid(user);
  PostDBRecord(record);
}

void CBaseGroupOper::DelGroupUser(std::int64_t nGroupID, std::int64_t nUserID) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_DELGROUPUSER_REQUEST nGroupType = %d nGroupID = %lld nUserID = %lld",
      GetGroupType(), static_cast<long long>(nGroupID), static_cast<long long>(nUserID));
  const std::int64_t me = GetUserID();
  // A user may remove himself, and the creator may remove others. With creator 5, user 7 may
  // remove 7 but not 9. The test for 0 comes first because CreatorOf gives 0 for an unknown group,
  // which would match a user who is not logged in.
  if (me == 0 || (me != CreatorOf(nGroupID) && me != nUserID)) {
    PALVO_LOG(3, "CClanvo::DelGroupUser: user %lld may not remove %lld from group %lld (not its creator)",
              static_cast<long long>(me), static_cast<long long>(nUserID), static_cast<long long>(nGroupID));
    return;
  }
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_DELUSER);
  MDelGroupUserMessage* del = Manager(record)->mutable_mdelgroupusermsg();
  del->set_ngroupid(nGroupID);
  del->set_nsrcuserid(me);
  del->set_ndstuserid(nUserID);
  PostDBRecord(record);
  // The members are told at once, without waiting for the service: OnDBAnswer does nothing for
  // this type. Each receiver checks the remover against the creator again in OnChannelRecord.
  MGroupTransMessage notice = clanvo::MemberRecord(GetGroupType(), nGroupID, EMEMBEROPERTYPE_DEL);
  notice.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_nsrcuserid(me);
  notice.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_ndstuserid(nUserID);
  SendRecord(nGroupID, notice);
}

void CBaseGroupOper::LeaveGroup(std::int64_t nGroupID) {
  PALVO_LOG_DETAIL("UI--->CLIENT MSG_UI_IM_LEAVEGROUP_REQUEST nGroupType = %d nGroupID = %lld",
                   GetGroupType(), static_cast<long long>(nGroupID));
  const std::int64_t me = GetUserID();
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_LEAVE);
  Manager(record)->mutable_mleavegroupmsg()->set_ngroupid(nGroupID);
  Manager(record)->mutable_mleavegroupmsg()->set_nuserid(me);
  PostDBRecord(record);
  // The channel stays open here because the notice still has to go out on it. vOnWriteDataOK
  // recognises the written notice by its type and user and closes the channel then.
  MGroupTransMessage notice = clanvo::MemberRecord(GetGroupType(), nGroupID, EMEMBEROPERTYPE_LEAVE);
  notice.mutable_mmembermsg()->mutable_mmemberleavemsg()->set_nuserid(me);
  SendRecord(nGroupID, notice);
}

void CBaseGroupOper::ModifyGroupInfo(std::int64_t nGroupID, const char* szGroupXml) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_MODIFYGROUPINFO_REQUEST nGroupType = %d nGroupID = %lld "
      "szGroupXml = %s",
      GetGroupType(), static_cast<long long>(nGroupID), Text(szGroupXml).c_str());
  std::unique_ptr<judo::Element> group = clanvo::ParseXml(szGroupXml, "group text");
  if (!group) return;
  // The text's own id wins; without one the request's is used.
  if (group->GetAttrib("id").empty()) group->PutAttrib("id", Int64ToString(nGroupID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_MODIFY);
  ReadGroupInto(*group, GetGroupType() == EGROUPTYPE_CROWDGROUP, *Manager(record)->mutable_mmodifygroupmsg());
  PostDBRecord(record);
  // Built from the manager record just posted, so the members get the same content as the database
  // service.
  SendRecord(nGroupID, clanvo::ManagerChannelRecord(GetGroupType(), nGroupID, *Manager(record)));
}

void CBaseGroupOper::AcceptInviteJoinGroup(std::int64_t nGroupID, std::int64_t nDstUserID) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_ACCEPTINVITEJOINGROUP_REQUEST nGroupType = %d nGroupID = %lld "
      "nDstUserID = %lld",
      GetGroupType(), static_cast<long long>(nGroupID), static_cast<long long>(nDstUserID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_ACCEPTINVITE);
  MAcceptInviteGroupMessage* accept = Manager(record)->mutable_macceptinvitegroupmsg();
  // Only the id is filled in: for this operation the record has no group id of its own and keeps
  // it inside a crowd group message. The refusal below has a plain field for it.
  accept->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(nGroupID);
  accept->set_nsrcuserid(GetUserID());
  accept->set_ndstuserid(nDstUserID);
  PostDBRecord(record);
}

void CBaseGroupOper::RefuseInviteJoinGroup(std::int64_t nGroupID, std::int64_t nDstUserID,
                                           const char* szReason) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_REFUSEINVITEJOINGROUP_REQUEST nGroupType = %d nGroupID = %lld "
      "nDstUserID = %lld",
      GetGroupType(), static_cast<long long>(nGroupID), static_cast<long long>(nDstUserID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_REFUSEINVITE);
  MRefuseInviteGroupMessage* refuse = Manager(record)->mutable_mrefuseinvitegroupmsg();
  refuse->set_ngroupid(nGroupID);
  refuse->set_nsrcuserid(GetUserID());
  refuse->set_ndstuserid(nDstUserID);
  refuse->set_sreason(Text(szReason));
  PostDBRecord(record);
}

void CBaseGroupOper::ApplyJoinGroup(std::int64_t nGroupID, const char* szReason) {
  PALVO_LOG_DETAIL("UI--->CLIENT ApplyJoinGroup nGroupType = %d nGroupID = %lld", GetGroupType(),
                   static_cast<long long>(nGroupID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_APPLY);
  MApplyGroupMessage* apply = Manager(record)->mutable_mapplygroupmsg();
  apply->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(nGroupID);
  *apply->mutable_muserbasemsg() = GetMyUserBase();
  // The reason travels with the applicant's own data set above; ReportApplication shows both to
  // the user who decides, so that no further look-up is needed there.
  apply->set_saddinfo(Text(szReason));
  PostDBRecord(record);
}

void CBaseGroupOper::AcceptApplyJoinGroup(std::int64_t nGroupID, std::int64_t nUserID) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_ACCEPTAPPLYJOINGROUP_REQUEST nGroupType = %d nGroupID = %lld "
      "nUserID = %lld",
      GetGroupType(), static_cast<long long>(nGroupID), static_cast<long long>(nUserID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_ACCEPTAPPLY);
  MAcceptApplyGroupMessage* accept = Manager(record)->mutable_macceptapplygroupmsg();
  accept->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(nGroupID);
  *accept->mutable_msrcuserbasemsg() = GetMyUserBase();
  // The applicant goes as a user message with just the id, while this user, who accepts, is sent
  // with name and avatar.
  accept->mutable_mdstuserbasemsg()->set_nuserid(nUserID);
  PostDBRecord(record);
}

void CBaseGroupOper::RefuseApplyJoinGroup(std::int64_t nGroupID, std::int64_t nUserID, const char* szReason) {
  PALVO_LOG_DETAIL(
      "UI--->CLIENT MSG_UI_GROUP_REFUSEAPPLYJOINGROUP_REQUEST nGroupType = %d nGroupID = %lld "
      "nUserID = %lld",
      GetGroupType(), static_cast<long long>(nGroupID), static_cast<long long>(nUserID));
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_REFUSEAPPLY);
  MRefuseApplyGroupMessage* refuse = Manager(record)->mutable_mrefuseapplygroupmsg();
  refuse->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(nGroupID);
  *refuse->mutable_msrcuserbasemsg() = GetMyUserBase();
  refuse->set_ndstuserid(nUserID);
  refuse->set_sreason(Text(szReason));
  PostDBRecord(record);
}

// Start and count are passed on as given, and the paging is left to the service. The hits return
// through the search case of OnDBAnswer.
void CBaseGroupOper::SearchGroup(const char* szKeyword, std::int32_t nFromIndex, std::int32_t nCount) {
  PALVO_LOG_DETAIL("UI--->CLIENT SearchGroup nGroupType = %d szKeyword = %s nFromIndex = %d nCount = %d",
                   GetGroupType(), Text(szKeyword).c_str(), nFromIndex, nCount);
  MDBMediaMessage record = clanvo::ManagerRecord(GetGroupType(), EGROUPMANAGERTYPE_SEARCH);
  MSearchGroupMessage* search = Manager(record)->mutable_msearchgroupmsg();
  search->set_sunsharpname(Text(szKeyword));
  search->set_nstartnum(nFromIndex);
  search->set_nsearchnum(nCount);
  PostDBRecord(record);
}

// Answers of the database service.

void CBaseGroupOper::OnDBAnswer(const MDBMediaMessage& answer) {
  const MGroupOperMessage& operation = answer.mgroupopermsg();
  // Sorts by operation first: a group list opens channels, a file answer goes to the file part,
  // and only manager answers go on to the second switch.
  switch (operation.egroupopertype()) {
    case EGROUPOPERTYPE_GET: {
      const MGetGroupMessage& get = operation.mgetgroupmsg();
      if (get.egetgrouptype() != EGETGROUPTYPE_LIST) return;
      std::vector<std::string> ids;
      if (GetGroupType() == EGROUPTYPE_CROWDGROUP) {
        for (const MCrowdGroupMessage& crowd : get.mgetgrouplistmsg().mcrowdgroupmsglist()) {
          ids.push_back(Int64ToString(crowd.mgroupbasemsg().ngroupid()));
          NoteCreator(crowd.mgroupbasemsg());
        }
      } else {
        for (const MDiscussionGroupMessage& discussion : get.mgetgrouplistmsg().mdiscussiongroupmsglist()) {
          ids.push_back(Int64ToString(discussion.mgroupbasemsg().ngroupid()));
          NoteCreator(discussion.mgroupbasemsg());
        }
      }
      // One call for the whole list, so that the server address is looked up once. The creators
      // were noted in the loops above, before a channel can deliver anything: OnChannelRecord
      // drops a removal of another member while the creator is unknown.
      CreateGroupChannel(ids);
      return;
    }
    case EGROUPOPERTYPE_FILE:
      if (m_pGroupFile) m_pGroupFile->OnFileAnswer(answer);
      return;
    case EGROUPOPERTYPE_MANAGER:
      break;
    default:
      return;
  }
  const MGroupManagerMessage& manager = operation.mgroupmanagermsg();
  switch (manager.egroupmanagertype()) {
    case EGROUPMANAGERTYPE_CREATE:
      OnCreateAnswer(answer);
      break;
    case EGROUPMANAGERTYPE_DESTROY:
      OnDestroyAnswer(manager);
      break;
    case EGROUPMANAGERTYPE_INVITE:
      OnInviteAnswerCommon(answer);
      break;
    case EGROUPMANAGERTYPE_ACCEPTINVITE:
    case EGROUPMANAGERTYPE_REFUSEINVITE:
      OnInviteReplyAnswer(answer);
      break;
    case EGROUPMANAGERTYPE_APPLY:
      OnApplyAnswer(answer);
      break;
    case EGROUPMANAGERTYPE_ACCEPTAPPLY:
    case EGROUPMANAGERTYPE_REFUSEAPPLY:
      OnApplyReplyAnswer(answer);
      break;
    // An empty hit list is reported too, so the GUI hears of a search that found nothing.
    case EGROUPMANAGERTYPE_SEARCH: {
      ParamXml report;
      report.AddInt(GetGroupType())
          .AddString(clanvo::CrowdListXml(manager.msearchgroupmsg().mcrowdgroupmsglist()));
      PostParams(msg::kOnGroupSearchResult, report.ToString());
      break;
    }
    default:
      // Leave, remove and modify travel on the group channel.
      break;
  }
}

void CBaseGroupOper::OnCreateAnswer(const MDBMediaMessage& answer) {
  const MCreateGroupMessage& create = answer.mgroupopermsg().mgroupmanagermsg().mcreategroupmsg();
  // A result of 0 means the group was not created: no report goes out and no channel is opened.
  if (create.bresult() == 0) return;
  const std::string text = GetGroupType() == EGROUPTYPE_CROWDGROUP
                               ? clanvo::CrowdXml(create.mcrowdgroupmsg())
                               : clanvo::DiscussionXml(create.mdiscussiongroupmsg().mgroupbasemsg());
  const MGroupBaseMessage& base = GetGroupType() == EGROUPTYPE_CROWDGROUP
                                      ? create.mcrowdgroupmsg().mgroupbasemsg()
                                      : create.mdiscussiongroupmsg().mgroupbasemsg();
  const std::int64_t groupId = base.ngroupid();
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_CREATEGROUP_RESPONSE nGroupType = %d nGroupID = %lld",
                   GetGroupType(), static_cast<long long>(groupId));
  ParamXml created;
  created.AddInt(GetGroupType()).AddLongLong(groupId).AddString(text).AddInt(0);
  PostParams(msg::kOnGroupCreateResult, created.ToString());
  // Posted after the create result, so the GUI first gets the outcome of its request and then the
  // new group. This call also notes the creator and asks for the group's channels.
  ReportGroupAdded(base, text);

  // The creator heads the member list; he is not among the ids of the record, which names the
  // others.
  judo::Element members("xml");
  SetIdAttribute(*members.AddElement("user"), GetUserID());
  // The copy loses its user list before it is forwarded, so a receiver does not get the ids of the
  // others. It is serialized once and the same bytes serve each user.
  MDBMediaMessage forward = answer;
  forward.mutable_mgroupopermsg()
      ->mutable_mgroupmanagermsg()
      ->mutable_mcreategroupmsg()
      ->clear_ndstuseridlist();
  const std::string bytes = palvo::proto::SerializePartial(forward);
  for (std::int64_t user : create.ndstuseridlist()) {
    SetIdAttribute(*members.AddElement("user"), user);
    // Reaches only users who are present, while the member list above takes in absent ones as
    // well.
    ForwardToUser(bytes, user);
  }
  // The group type decides through this hook whether the GUI gets the member list now.
  if (ListsMembersOnCreate()) {
    ParamXml list;
    list.AddInt(GetGroupType()).AddLongLong(groupId).AddString(members.ToString());
    PostParams(msg::kOnGroupUserListReport, list.ToString());
  }
}

void CBaseGroupOper::OnDestroyAnswer(const MGroupManagerMessage& manager) {
  const MDestroyGroupMessage& destroy = manager.mdestroygroupmsg();
  if (destroy.bresult() == 0) return;
  ReportGroupDestroyed(destroy.ngroupid());
  // A new record with type and id only, not the service's whole answer. The type has to stay
  // DESTROY, since vOnWriteDataOK looks for it to close the channel.
  MGroupManagerMessage notice;
  notice.set_egroupmanagertype(EGROUPMANAGERTYPE_DESTROY);
  notice.mutable_mdestroygroupmsg()->set_ngroupid(destroy.ngroupid());
  // The channel closes once this record has been written (vOnWriteDataOK).
  SendRecord(destroy.ngroupid(), clanvo::ManagerChannelRecord(GetGroupType(), destroy.ngroupid(), notice));
}

void CBaseGroupOper::OnInviteAnswerCommon(const MDBMediaMessage& answer) {
  // The group type's own step runs first and sees the answer with its full user list, which is
  // removed only from the copy below.
  OnInviteAnswer(answer);
  const MInviteGroupMessage& invite = answer.mgroupopermsg().mgroupmanagermsg().minvitegroupmsg();
  MDBMediaMessage forward = answer;
  forward.mutable_mgroupopermsg()
      ->mutable_mgroupmanagermsg()
      ->mutable_minvitegroupmsg()
      ->clear_mdstuserbasemsglist();
  const std::string bytes = palvo::proto::SerializePartial(forward);
  const std::int64_t me = GetUserID();
  for (const MUserBaseMessage& user : invite.mdstuserbasemsglist()) {
    // An invitation that names this user is handled here as if it had been received, not sent out.
    // The test for 0 keeps an entry without an id from passing as this user when the login data is
    // already cleared.
    if (user.nuserid() == me && me != 0)
      OnGroupNotify(answer.mgroupopermsg());
    else
      ForwardToUser(bytes, user.nuserid());
  }
}

// Empty defaults: a group type overrides the steps it takes part in, and for the others the answer
// ends here without effect.
void CBaseGroupOper::OnInviteAnswer(const MDBMediaMessage&) {}
void CBaseGroupOper::OnApplyAnswer(const MDBMediaMessage&) {}
void CBaseGroupOper::OnInviteReplyAnswer(const MDBMediaMessage&) {}
void CBaseGroupOper::OnApplyReplyAnswer(const MDBMediaMessage&) {}
void CBaseGroupOper::OnFileNotice(const MGroupTransMessage&) {}

// Reports and relays.

std::int64_t CBaseGroupOper::CreatorOf(std::int64_t groupId) {
  std::lock_guard<std::mutex> lock(m_creatorMutex);
  const auto it = m_creators.find(groupId);
  // 0 stands for a creator not noted so far and must not be taken for a user. DelGroupUser and
  // OnChannelRecord both allow for it.
  return it == m_creators.end() ? 0 : it->second;
}

void CBaseGroupOper::NoteCreator(const MGroupBaseMessage& base) {
  // A message without a creator leaves the noted one in place, so a partial record cannot erase
  // what an earlier one told.
  if (!base.has_mcreateuserbasemsg() || base.mcreateuserbasemsg().nuserid() == 0) return;
  std::lock_guard<std::mutex> lock(m_creatorMutex);
  m_creators[base.ngroupid()] = base.mcreateuserbasemsg().nuserid();
}

void CBaseGroupOper::ReportGroupAdded(const MGroupBaseMessage& base, const std::string& groupXml) {
  const std::int64_t groupId = base.ngroupid();
  // Comes before the channel is opened: a removal can arrive as soon as it is, and is judged by
  // the creator noted here.
  NoteCreator(base);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_ADDGROUPINFO_RESPONSE nGroupType = %d nGroupID = %lld",
                   GetGroupType(), static_cast<long long>(groupId));
  ParamXml added;
  added.AddInt(GetGroupType()).AddLongLong(0).AddLongLong(groupId).AddString(groupXml);
  PostParams(msg::kOnGroupAdded, added.ToString());
  CreateGroupChannel(groupId);
  OpenChatChannel(groupId);
}

void CBaseGroupOper::AnnounceMember(std::int64_t groupId, const MUserBaseMessage& user) {
  MGroupTransMessage record = clanvo::MemberRecord(GetGroupType(), groupId, EMEMBEROPERTYPE_ENTER);
  *record.mutable_mmembermsg()->mutable_mmemberentermsg()->add_muserbasemsglist() = user;
  SendRecord(groupId, record);
  // The sender's own record does not come back, because the group server tells only the other
  // members. The same handling as for a received one is therefore done here directly.
  HandleMemberEnter(GetGroupType(), groupId, record.mmembermsg().mmemberentermsg().muserbasemsglist());
}

void CBaseGroupOper::HandleMemberEnter(int groupType, std::int64_t groupId,
                                       const google::protobuf::RepeatedPtrField<MUserBaseMessage>& users) {
  // For each user the GUI is told of the new member and a personal message channel to him is asked
  // for. An empty list does nothing.
  for (const MUserBaseMessage& user : users) {
    ParamXml added;
    added.AddInt(groupType).AddLongLong(groupId).AddString(clanvo::UserXml(user));
    PostParams(msg::kOnGroupUserAdded, added.ToString());
    ParamXml channel;
    channel.AddLongLong(user.nuserid());
    PostParams(msg::kCreateIMChannel, channel.ToString());
  }
}

void CBaseGroupOper::ForwardToUser(const std::string& record, std::int64_t userId) {
  std::string status;
  bool present = false;
  GetContacterStatus(m_core, userId, status, present);
  // A user who is not present gets nothing, and the record is not kept here for later.
  if (!present) {
    PALVO_LOG_DETAIL("CClanvo::ForwardToUser user %lld is not present", static_cast<long long>(userId));
    return;
  }
  // Wraps the group record in one addressed from this user to the receiver, since it travels on
  // the personal message channel and not on the group's.
  const std::string bytes = palvo::proto::SerializePartial(clanvo::PeerRecord(GetUserID(), userId, record));
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_core->Invoke(msg::kSendIMMediaData, list.ToString());
}

void CBaseGroupOper::ReportJoinFailure(std::int64_t groupId) {
  ParamXml failure;
  failure.AddInt(GetGroupType()).AddLongLong(groupId).AddInt(clanvo::kJoinRefused);
  PostParams(msg::kOnGroupJoinFailure, failure.ToString());
}

void CBaseGroupOper::ReportGroupDestroyed(std::int64_t groupId) {
  ParamXml destroyed;
  destroyed.AddInt(GetGroupType()).AddLongLong(groupId).AddBool(false);
  PostParams(msg::kOnGroupDestroyed, destroyed.ToString());
}

void CBaseGroupOper::ReportInviteAccepted(const MGroupOperMessage& operation, bool relay) {
  const MAcceptInviteGroupMessage& accept = operation.mgroupmanagermsg().macceptinvitegroupmsg();
  ParamXml report;
  report.AddInt(GetGroupType())
      .AddLongLong(accept.mcrowdgroupmsg().mgroupbasemsg().ngroupid())
      .AddLongLong(accept.nsrcuserid());
  PostParams(msg::kOnGroupInviteAccepted, report.ToString());
  // With relay the operation also goes to the database service, after the GUI's report; without it
  // the report is all. The flag works the same way in the three reports that follow.
  if (relay) RelayToDatabase(operation);
}

void CBaseGroupOper::ReportInviteRefused(const MGroupOperMessage& operation, bool relay) {
  const MRefuseInviteGroupMessage& refuse = operation.mgroupmanagermsg().mrefuseinvitegroupmsg();
  ParamXml report;
  report.AddInt(GetGroupType())
      .AddLongLong(refuse.ngroupid())
      .AddLongLong(refuse.nsrcuserid())
      .AddString(refuse.sreason());
  PostParams(msg::kOnGroupInviteRefused, report.ToString());
  if (relay) RelayToDatabase(operation);
}

void CBaseGroupOper::ReportApplyAccepted(const MGroupOperMessage& operation, bool relay) {
  const MCrowdGroupMessage& crowd = operation.mgroupmanagermsg().macceptapplygroupmsg().mcrowdgroupmsg();
  const std::string text = clanvo::CrowdXml(crowd);
  ParamXml report;
  report.AddInt(GetGroupType()).AddString(text);
  PostParams(msg::kOnGroupApplyAccepted, report.ToString());
  // The group is new to this client, so it takes the full path of an added group: creator noted,
  // GUI told, group and chat channels asked for.
  ReportGroupAdded(crowd.mgroupbasemsg(), text);
  if (relay) RelayToDatabase(operation);
}

void CBaseGroupOper::ReportApplyRefused(const MGroupOperMessage& operation, bool relay) {
  const MRefuseApplyGroupMessage& refuse = operation.mgroupmanagermsg().mrefuseapplygroupmsg();
  ParamXml report;
  report.AddInt(GetGroupType())
      .AddString(clanvo::CrowdXml(refuse.mcrowdgroupmsg()))
      .AddString(refuse.sreason());
  PostParams(msg::kOnGroupApplyRefused, report.ToString());
  if (relay) RelayToDatabase(operation);
}

void CBaseGroupOper::ReportInvitation(const MCrowdGroupMessage& crowd, std::int64_t inviter) {
  ParamXml report;
  report.AddInt(GetGroupType())
      .AddString(clanvo::CrowdXml(crowd))
      .AddString(clanvo::UserIdXml(inviter))
      .AddString("");
  PostParams(msg::kOnGroupUserInvite, report.ToString());
}

void CBaseGroupOper::ReportApplication(const MGroupOperMessage& operation) {
  const MApplyGroupMessage& apply = operation.mgroupmanagermsg().mapplygroupmsg();
  ParamXml report;
  report.AddInt(GetGroupType())
      .AddLongLong(apply.mcrowdgroupmsg().mgroupbasemsg().ngroupid())
      .AddString(clanvo::UserXml(apply.muserbasemsg()))
      .AddString(apply.saddinfo());
  PostParams(msg::kOnGroupApplyJoin, report.ToString());
}

// The base message holds no member list, so the members are asked for from the database service,
// after the group itself has been reported.
void CBaseGroupOper::JoinDiscussion(const MGroupBaseMessage& base) {
  ReportGroupAdded(base, clanvo::DiscussionXml(base));
  PostDBRecord(clanvo::MemberListRequest(base.ngroupid()));
}

void CBaseGroupOper::RelayToDatabase(const MGroupOperMessage& operation) {
  PostDBRecord(clanvo::RelayRecord(operation));
}

void CBaseGroupOper::SendGroupEnvelope(const MGroupOperMessage& operation, std::int64_t userId) {
  PostQuarvMessageData(m_core, palvo::proto::SerializePartial(clanvo::GroupEnvelope(operation, userId)));
}

// Channels.

bool CBaseGroupOper::SessionOpen() {
  // The answer holds only until the lock is released on return. Code that opens a channel of this
  // object has to test the session again under the lock it opens under, as OpenWaitingChannels
  // does.
  CMutexProxy hold(m_MediaProxyMutex);
  return m_nSessionUserID != 0;
}

void CBaseGroupOper::onLoginSuccess() {
  {
    // The login data is stored by now; a login without a user opens nothing.
    CMutexProxy hold(m_MediaProxyMutex);
    m_nSessionUserID = GetUserID();
  }
  // Comes after the session id is set and the lock released, so that channel work started from
  // there finds the session open.
  CMediaController::onLoginSuccess();
}

void CBaseGroupOper::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CClanvo::onSignalDisConnect() .....");
  {
    // Closed before the channels: an open or reconnect that takes the lock
    // after this finds the session gone.
    CMutexProxy hold(m_MediaProxyMutex);
    m_nSessionUserID = 0;
    // The waiting groups belong to the session that ends. Left in place, they would be opened for
    // whoever logs in next.
    m_waitingIds.clear();
  }
  CloseAllMediaChannels();
}

void CBaseGroupOper::CreateGroupChannel(const std::vector<std::string>& mediaIds) {
  PALVO_LOG_DETAIL("CClanvo::CreateGroupChannel mMediaIDVec.size() = %d", static_cast<int>(mediaIds.size()));
  // The session is not the only gate: after Shutdown has set the flag, a late answer must not open
  // a channel either.
  if (m_bStopped || mediaIds.empty()) return;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    if (m_nSessionUserID == 0) {
      PALVO_LOG(3, "CClanvo::CreateGroupChannel outside a login session: no channel");
      return;
    }
    // Noted before the address is read: a configuration stored after that
    // read finds them in onGetMediaConfig.
    m_waitingIds.insert(mediaIds.begin(), mediaIds.end());
  }
  // Called with the lock released: the address is read without it, and OpenWaitingChannels takes
  // it again for the opening.
  OpenWaitingChannels();
}

void CBaseGroupOper::OpenWaitingChannels() {
  if (m_bStopped) return;
  std::string ip;
  int port = 0;
  // The value used when the look-up below leaves the type as it is.
  int ioType = kIOServiceTCP;
  GetMediaServerAddrAndType(GetMediaType(), ip, port, ioType);
  // Without an address the ids stay in m_waitingIds, and a later call opens them. Clearing them
  // here would lose those groups until the next list.
  if (ip.empty() || port == 0) return;
  CMutexProxy hold(m_MediaProxyMutex);
  // Tested again, because the session may have ended between the first test in CreateGroupChannel
  // and this lock.
  if (m_nSessionUserID == 0) return;
  for (const std::string& id : m_waitingIds) createMediaChannel(id, ip, port, true, false, ioType);
  // Opening and clearing happen under one lock, so of two threads that arrive together the second
  // finds an empty set and opens nothing twice.
  m_waitingIds.clear();
}

void CBaseGroupOper::CreateGroupChannel(std::int64_t nGroupID) {
  PALVO_LOG_DETAIL("CClanvo::CreateGroupChannel... nGroupID = %lld", static_cast<long long>(nGroupID));
  CreateGroupChannel(std::vector<std::string>{Int64ToString(nGroupID)});
}

// The chat channel is not in this object's media map. Only the address is looked up here, and the
// opening itself is asked for by a message that names the group id as text; CloseGroupChannel asks
// for the closing under the same id.
void CBaseGroupOper::OpenChatChannel(std::int64_t nGroupID) {
  if (m_bStopped || !SessionOpen()) return;
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kChatMediaType, ip, port);
  if (ip.empty() || port == 0) return;
  ParamXml open;
  open.AddString(Int64ToString(nGroupID)).AddString(ip).AddInt(port);
  PostParams(msg::kCreateChatChannel, open.ToString());
}

void CBaseGroupOper::CloseGroupChannel(std::int64_t nGroupID) {
  const std::string id = Int64ToString(nGroupID);
  {
    CMutexProxy hold(m_MediaProxyMutex);
    // The id may still be waiting for an address. If it stayed in the set, a configuration
    // arriving later would open a channel for a group that was left.
    m_waitingIds.erase(id);
  }
  closeMediaChannel(id);
  ParamXml close;
  close.AddString(id);
  PostParams(msg::kCloseChatChannel, close.ToString());
}

int CBaseGroupOper::SendGroupMediaData(std::int64_t nGroupID, const std::string& bytes) {
  CMediaProxy* proxy = nullptr;
  // The returned object holds the media-map lock until the end of the method, so the connection
  // cannot be taken out of the map while the bytes are handed to it.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(Int64ToString(nGroupID), proxy));
  if (!proxy) {
    PALVO_LOG(2, "SendGroupMediaData----pMediaProxy == NULL");
    return 0;
  }
  proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
  // The count says that the bytes were handed over, not that they were written. The write is
  // reported later through vOnWriteDataOK; 0 means that the group has no channel.
  return static_cast<int>(bytes.size());
}

void CBaseGroupOper::SendRecord(std::int64_t groupId, const google::protobuf::Message& record) {
  SendGroupMediaData(groupId, palvo::proto::SerializePartial(record));
}

// True means that a connection object is listed for the id, not that it is connected;
// vOnCloseConnect asks IsConnected for that.
bool CBaseGroupOper::HasChannel(const std::string& mediaId) {
  CMutexProxy hold(m_MediaProxyMutex);
  return FindProxyOfMediaID(mediaId) != nullptr;
}

// Both run under the media-map lock: the user of the session that the
// channel belongs to, also when the login data was cleared meanwhile.
void CBaseGroupOper::vGetConnectData(const std::string& sMediaID, std::string& out) {
  out = palvo::proto::SerializePartial(clanvo::RouteRecord(EROUTERTYPE_APPLY, m_nSessionUserID, sMediaID));
}

void CBaseGroupOper::vGetReleaseData(const std::string& sMediaID, std::string& out) {
  out = palvo::proto::SerializePartial(clanvo::RouteRecord(EROUTERTYPE_RELEASE, m_nSessionUserID, sMediaID));
}

void CBaseGroupOper::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CClanvo::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  CMutexProxy hold(m_MediaProxyMutex);
  // A drop that races with the signalling disconnect reopens nothing: the
  // login data is cleared before onSignalDisConnect ends the session, so a
  // session whose login is gone is over too.
  if (m_nSessionUserID == 0 || GetUserID() != m_nSessionUserID) return;
  createMediaChannel(sMediaID, sIP, nPort);
}

void CBaseGroupOper::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CClanvo::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  // The start names the media type and not sMediaID: one heartbeat serves all channels of this
  // object, and SendHeartBeat writes it to all of its connections.
  start.AddInt(GetMediaType())
      .AddInt(clanvo::kHeartBeatPeriod)
      .AddInt(clanvo::kHeartBeatMisses)
      .AddPointer(nullptr);
  PostParams(msg::kHeartBeatStart, start.ToString());
}

void CBaseGroupOper::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  bool othersConnected = false;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    // The closing connection is left out, as it may still count as connected. With A and B up,
    // closing A keeps the heartbeat for B; when B closes as well, no other is left and it stops.
    // The lock is released before the timer module is called.
    for (const auto& [id, proxy] : m_MediaProxyMap)
      othersConnected = othersConnected || (proxy.get() != pProxy && proxy->IsConnected());
  }
  // The timer module keeps one heartbeat per media type: it stops with the
  // object's last connection.
  if (!othersConnected) InvokeHeartBeat(msg::kHeartBeatStop);
}

int CBaseGroupOper::SendHeartBeat(const char*) {
  const std::string bytes = palvo::proto::SerializePartial(clanvo::HeartbeatRecord());
  // Serialized once for all connections. The key is not needed, since the handler is registered
  // with the media type as filter.
  SendDataToAllProxies(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

int CBaseGroupOper::OnHeartBeatOverTime(const char*) {
  // Stopped before the links are dropped. A link that opens again starts the heartbeat anew in
  // vOnOpenOK, and a stop that came later could end that one.
  InvokeHeartBeat(msg::kHeartBeatStop);
  // Dead links are dropped so that they are reopened, as after a server close.
  CMutexProxy hold(m_MediaProxyMutex);
  // Several groups can share one connection, so the map may list it more than once. With groups 11
  // and 12 on A and 13 on B, the loop meets three entries and drops two connections.
  std::set<CMediaProxy*> done;
  for (const auto& [id, proxy] : m_MediaProxyMap)
    if (done.insert(proxy.get()).second) palvo::media::DropConnection(proxy.get());
  return 0;
}

// Both kinds are wrapped in DroppableProxy because OnHeartBeatOverTime hands the connections of
// the map to DropConnection. With a proxy switched on, the traffic goes through the HTTP tunnel.
CMediaProxy* CBaseGroupOper::CreateMediaProxy(bool bUseFilter) {
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}

void CBaseGroupOper::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  if (m_bStopped) return;
  // Whatever arrives shows that the link is alive.
  InvokeHeartBeat(msg::kHeartBeatRecv);
  MGroupTransMessage record;
  // A negative length counts as 0, because the cast to an unsigned size would make it huge.
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), record)) {
    LogDropped("a channel record that does not parse");
    return;
  }
  // Asks whether the field is present, not for its value: a heartbeat set to false is one too and
  // goes no further.
  if (record.has_bheartbeat()) return;
  OnChannelRecord(pProxy, record);
}

// Turns one record of the group channel into the GUI's reports and, where it ends this user's
// membership, into the closing of the channel. The lock covers only the test of the connection;
// the steps after it take their locks themselves.
void CBaseGroupOper::OnChannelRecord(CMediaProxy* pProxy, const MGroupTransMessage& record) {
  {
    // Only a record about a group whose channel is this connection.
    CMutexProxy hold(m_MediaProxyMutex);
    if (pProxy == nullptr || !record.has_smediaid() || FindProxyOfMediaID(record.smediaid()) != pProxy) {
      LogDropped("a channel record about a group without a channel here");
      return;
    }
  }
  PALVO_LOG_DETAIL("CClanvo::vOnRecvNetData mGroupTransMsg.DebugMsg() = %s",
                   palvo::proto::RedactedShortDebugString(record).c_str());
  const std::int64_t groupId = StringToInt64(record.smediaid());
  // The reports below carry the group type named in the record, not the one from GetGroupType.
  const int groupType = record.egrouptype();
  const std::int64_t me = GetUserID();
  switch (record.egrouptranstype()) {
    case EGROUPTRANSOPERTYPE_MEMBER: {
      const MMemberMessage& member = record.mmembermsg();
      switch (member.ememberopertype()) {
        case EMEMBEROPERTYPE_ENTER:
          HandleMemberEnter(groupType, groupId, member.mmemberentermsg().muserbasemsglist());
          break;
        case EMEMBEROPERTYPE_LEAVE: {
          const std::int64_t user = member.mmemberleavemsg().nuserid();
          ParamXml left;
          left.AddInt(groupType).AddLongLong(groupId).AddLongLong(user);
          PostParams(msg::kOnGroupUserDeleted, left.ToString());
          // A leave that names this user ends his membership here as well, so the channel goes
          // with it.
          if (user == me) CloseGroupChannel(groupId);
          break;
        }
        case EMEMBEROPERTYPE_DEL: {
          const MMemberDelMessage& del = member.mmemberdelmsg();
          // Only the creator removes others; anyone may remove himself.
          const std::int64_t creator = CreatorOf(groupId);
          // With creator 5, a removal of 9 by 5 passes, and so does one of 9 by 9, but one by 7 is
          // dropped. While the creator is unknown, only removals of oneself pass.
          if (del.nsrcuserid() != del.ndstuserid() && (creator == 0 || del.nsrcuserid() != creator)) {
            LogDropped("a member's removal by someone who is not the group's creator");
            break;
          }
          // The GUI has a separate event for this user's own removal, which names the remover. For
          // another member it gets the same event as for a leave, and the channel stays open.
          if (del.ndstuserid() == me) {
            ParamXml kicked;
            kicked.AddInt(groupType).AddLongLong(groupId).AddLongLong(del.nsrcuserid());
            PostParams(msg::kOnGroupMeKicked, kicked.ToString());
            CloseGroupChannel(groupId);
          } else {
            ParamXml removed;
            removed.AddInt(groupType).AddLongLong(groupId).AddLongLong(del.ndstuserid());
            PostParams(msg::kOnGroupUserDeleted, removed.ToString());
          }
          break;
        }
        default:
          break;
      }
      break;
    }
    case EGROUPTRANSOPERTYPE_GROUPMANAGER: {
      const MGroupManagerMessage& manager = record.mgroupmanagermsg();
      if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_DESTROY) {
        ReportGroupDestroyed(groupId);
      } else if (manager.egroupmanagertype() == EGROUPMANAGERTYPE_MODIFY) {
        judo::Element element(GetXmlName());
        const MModifyGroupMessage& modify = manager.mmodifygroupmsg();
        // The type picks which part of the record is read, since only that part is filled for it.
        // For another type the element is reported without content.
        if (groupType == EGROUPTYPE_DISCUSSION)
          GroupBaseMessageToXml(modify.mdiscussiongroupmsg().mgroupbasemsg(), element);
        else if (groupType == EGROUPTYPE_CROWDGROUP)
          CrowdGroupMessageToXml(modify.mcrowdgroupmsg(), element);
        ParamXml update;
        update.AddInt(groupType).AddLongLong(groupId).AddString(element.ToString());
        PostParams(msg::kOnGroupBaseInfoReport, update.ToString());
      }
      break;
    }
    case EGROUPTRANSOPERTYPE_FILE:
      OnFileNotice(record);
      break;
    default:
      break;
  }
}

// The connection reports only the bytes it has written, so they are parsed again to find out which
// record went out. Most need nothing more; a destroy or this user's own leave closes the channel.
void CBaseGroupOper::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  MGroupTransMessage record;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), record)) return;
  if (record.has_bheartbeat()) return;
  PALVO_LOG_DETAIL("IO_EVENT_WRITE_OK nUserID = %lld \n %s", static_cast<long long>(GetUserID()),
                   palvo::proto::RedactedShortDebugString(record).c_str());
  // The destroying or leaving client leaves its channel once its notice is
  // out: the group server tells only the other members.
  const bool destroyed = record.egrouptranstype() == EGROUPTRANSOPERTYPE_GROUPMANAGER &&
                         record.mgroupmanagermsg().egroupmanagertype() == EGROUPMANAGERTYPE_DESTROY;
  // The user is compared as well, so that only this user's own leave closes the channel.
  const bool left = record.egrouptranstype() == EGROUPTRANSOPERTYPE_MEMBER &&
                    record.mmembermsg().ememberopertype() == EMEMBEROPERTYPE_LEAVE &&
                    record.mmembermsg().mmemberleavemsg().nuserid() == GetUserID();
  // The group is known only from the media id inside the record, so the notices built for these
  // two operations must carry it.
  if (destroyed || left) CloseGroupChannel(StringToInt64(record.smediaid()));
}
