// What arrives on the conference channels: members entering, leaving,
// exiting and joining, deletions, kicks and a lost conference server,
// description changes and recordings; and the user's own description
// changes and chair handover, which produce the same events.
#include <algorithm>
#include <cstdlib>

#include "ConfCmdSerializer.h"
#include "ConfSerializeDetail.h"
#include "ConfUserDomainCache.h"
#include "Moterra.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace msg = hubrix::msg;
using moterra::ConfStrategyKind;

namespace moterra {

// Turns a wire kick code into the number the UI receives, for example EKICKCONFCODE_CONFOVER into
// 204. A code without a case gives 0, and OnConfKicked still posts that 0 and leaves the
// conference, so an unknown code does not cancel a kick.
int KickReason(std::int32_t eKickConfCode) {
  switch (eKickConfCode) {
    case EKICKCONFCODE_KICK:
      return 203;
    case EKICKCONFCODE_CONFOVER:
      return 204;
    case EKICKCONFCODE_SERVERDISCONNECT:
      return 206;
    default:
      return 0;
  }
}

}  // namespace moterra

namespace {

// The description attributes a GUI request or a channel notice changes one
// at a time.
void SetConfField(MConfDescMessage& desc, const std::string& attribute, std::int32_t value) {
  // The tests are independent, so a name that matches none of them leaves desc untouched without
  // an error. Flags store any nonzero value as true, so 2 for "canoper" becomes true, while
  // "layout" keeps the number itself.
  if (attribute == "syncdesktop") desc.set_bsyncdesktop(value != 0);
  if (attribute == "layout") desc.set_nlayout(value);
  if (attribute == "canoper") desc.set_bcanoper(value != 0);
  if (attribute == "inviteuser") desc.set_binviteuser(value != 0);
  if (attribute == "voiceactivation") desc.set_bvoiceactivation(value != 0);
}

// An attribute's number as "%d" reads it: the leading decimal digits,
// 0 when there are none.
std::int32_t ReadNumber(const std::string& text) {
  // strtoll skips leading blanks, accepts a sign and stops at the first character that is no
  // digit, so "12abc" gives 12 and "-3" gives -3.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // Clamping comes before the cast because narrowing alone would wrap: "3000000000" becomes
  // 2147483647 here, where a bare cast would give -1294967296.
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- Received notices (pool 0) ----

int CMoterra::OnRecvConfMediaMsg(hubrix::Bytes data) {
  // The seat fields, m_mapConfDesc and m_vecStatusUserID are read and written here and in the
  // user's own calls further down without a mutex, so both sides have to stay on pool 0.
  m_pool0.Check();
  MConfTransMessage message;
  // The negative test must come before the cast to size_t, where -1 would turn into a huge length.
  // A null pointer is accepted only with size 0. A dropped message returns 0 just like a handled
  // one, so the result tells the caller nothing.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr) ||
      !palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message)) {
    PALVO_LOG_ERROR("CMoterra::OnRecvConfMediaMsg %d bytes that are no channel message: dropped", data.size);
    return 0;
  }
  // An m_nGroupID of 0 means no conference is entered. It is tested on its own because a message
  // whose group id is also 0 would otherwise count as a match and reach the handlers that assume
  // an entered seat.
  if (m_nGroupID == 0 || message.ngroupid() != m_nGroupID) {
    OnOtherConfNotice(message);
    return 0;
  }
  // Heartbeats leave before the log line below, which would otherwise write one entry for each of
  // them.
  if (message.econftype() == CONFMSGTYPE_HEARTBEAT) return 0;
  PALVO_LOG_DETAIL("CMoterra::vOnRecvNetData \n %s", palvo::proto::RedactedShortDebugString(message).c_str());
  // Hands the whole message to the listed strategies in list order and skips a kind for which
  // Strategy returns null, so a notice for an absent strategy is dropped silently.
  auto strategy = [&](std::initializer_list<ConfStrategyKind> kinds) {
    for (const ConfStrategyKind kind : kinds)
      if (IConfStrategy* one = Strategy(kind)) one->OnRecvConfMediaMsg(message);
  };
  switch (message.econftype()) {
    case CONFMSGTYPE_MEMBER:
      OnMemberNotice(message);
      break;
    case CONFMSGTYPE_USERVIDEO: {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VIDEO_REMOTEUSERVIDEODEVICE_RESPONSE sVideoDesc = %s",
                       message.mvideodevmsg().svideodesc().c_str());
      ParamXml list;
      list.AddLongLong(message.mvideodevmsg().nuserid()).AddString(message.mvideodevmsg().svideodesc());
      PostParams(msg::kOnVideoUserDevices, list.ToString());
      break;
    }
    // Two strategies take the same permission message, the permission one first. Keep that order
    // if kinds are added, since the audio one runs after the other has handled the change.
    case CONFMSGTYPE_PERMISSION:
      strategy({ConfStrategyKind::kPermission, ConfStrategyKind::kAudio});
      break;
    case CONFMSGTYPE_DESC:
      OnDescNotice(message);
      break;
    // Whiteboard and document operations share one strategy. A group operation that is none of the
    // three named here is ignored.
    case CONFMSGTYPE_GROUP: {
      const int oper = message.mgroupopermsg().egroupopertype();
      if (oper == EGROUPOPERTYPE_FILE) strategy({ConfStrategyKind::kFile});
      if (oper == EGROUPOPERTYPE_WB || oper == EGROUPOPERTYPE_DOC) strategy({ConfStrategyKind::kWBoard});
      break;
    }
    case CONFMSGTYPE_NOTIFYVOTE:
      strategy({ConfStrategyKind::kVote});
      break;
    case CONFMSGTYPE_RTMP:
      OnRecordNotice(message);
      break;
    case CONFMSGTYPE_MUTE:
    case CONFMSGTYPE_AUDIOACTIVATION:
      strategy({ConfStrategyKind::kAudio});
      break;
    case CONFMSGTYPE_NOTIFYSYNCVIDEO:
    case CONFMSGTYPE_SYNCVIDEOTOMOBILE:
      strategy({ConfStrategyKind::kVideo});
      break;
    case CONFMSGTYPE_NOTIFYVIDEOMIXER:
      strategy({ConfStrategyKind::kVideoMixer});
      break;
    // This only posts the event. The seat, m_nGroupID and the stored description stay as they are.
    case CONFMSGTYPE_NOTIFYEND: {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_NOTIFYEND_RESPONSE nGroupID = %lld",
                       static_cast<long long>(message.ngroupid()));
      ParamXml list;
      list.AddLongLong(message.ngroupid());
      PostParams(msg::kOnConfEnterEnd, list.ToString());
      break;
    }
    case CONFMSGTYPE_VIDEOSETTING: {
      // The video module applies it only to a device of its own.
      ParamXml list;
      list.AddString(message.mvideosettingmsg().sdevid()).AddString(message.mvideosettingmsg().sptzxml());
      PostParams(msg::kSetCapParamFromOther, list.ToString());
      break;
    }
    case CONFMSGTYPE_SCREENCAP:
      strategy({ConfStrategyKind::kScreenCap});
      break;
    case CONFMSGTYPE_SERVERDISCONNECT:
      OnServerDisconnect(message.mserverdisconnect());
      break;
    default:
      break;
  }
  return 0;
}

// Handles notices for a conference the user is not in, or any notice while none is entered. Only
// recordings, deletions, leaves and joins pass, because they can change a description kept in
// m_mapConfDesc; entering and exiting matter only to the entered conference and are dropped.
void CMoterra::OnOtherConfNotice(const MConfTransMessage& message) {
  if (message.econftype() == CONFMSGTYPE_RTMP) {
    OnRecordNotice(message);
    return;
  }
  if (message.econftype() != CONFMSGTYPE_MEMBER) return;
  switch (message.mconfmembermsg().econfopertype()) {
    case ECONFOPERTYPE_DEL:
      OnDeleteNotice(message.mconfmembermsg());
      break;
    case ECONFOPERTYPE_LEAVE:
      OnLeaveNotice(message.mconfmembermsg());
      break;
    case ECONFOPERTYPE_MEMBERJOIN:
      OnJoinNotice(message.mconfmembermsg());
      break;
    default:
      break;
  }
}

// Runs only when the message's group id equals m_nGroupID. The leave, delete and join handlers are
// shared with OnOtherConfNotice, so they take the group id from the member message's own
// description and compare it again.
void CMoterra::OnMemberNotice(const MConfTransMessage& message) {
  const MConfMemberMessage& member = message.mconfmembermsg();
  switch (member.econfopertype()) {
    case ECONFOPERTYPE_ENTER:
      OnEnterNotice(member.msrcmeetusermsg());
      break;
    case ECONFOPERTYPE_LEAVE:
      OnLeaveNotice(member);
      break;
    case ECONFOPERTYPE_EXIT:
      OnExitNotice(member);
      break;
    case ECONFOPERTYPE_DEL:
      OnDeleteNotice(member);
      break;
    // A member list is replayed as single entries: a list of three users posts three enter events,
    // in list order.
    case ECONFOPERTYPE_MEMBERLIST:
      for (const MConfUserMessage& user : member.mdstmeetusermsglist()) OnEnterNotice(user);
      break;
    case ECONFOPERTYPE_MEMBERJOIN:
      OnJoinNotice(member);
      break;
    default:
      break;
  }
}

// Posts m_nGroupID as the conference id because the user message carries none of its own here, so
// it may be called only for a message already matched to the entered conference. Repeated entries
// are not filtered: the same user entering twice is announced twice.
void CMoterra::OnEnterNotice(const MConfUserMessage& user) {
  const MUserBaseMessage& base = user.muserbasemsg();
  judo::Element element("user");
  UserBaseMessageToXml(base, element);
  const std::string xml = element.ToString();
  PALVO_LOG_DETAIL(
      "Client-->UI MSG_UI_CONF_MEMBERENTER_RESPONSE m_nGroupID = %lld EnterTime = %lld UserXml.toString() = "
      "%s",
      static_cast<long long>(m_nGroupID), static_cast<long long>(user.nentertime()), xml.c_str());
  ParamXml list;
  list.AddLongLong(m_nGroupID).AddLongLong(base.nuserid()).AddLongLong(user.nentertime()).AddString(xml);
  PostParams(msg::kOnConfMemberEnter, list.ToString());
  // Remembers the user's type and server id under the user id. ChangeChairUser later builds the
  // new chair's user message from this same cache, so a member has to be recorded here when
  // entering.
  ConfUserDomainCache::Module().SetConfUserDomain(base.nuserid(), base.euetype(),
                                                  IntToString(base.nserverid()));
}

// Ends a subscription made by SubscribeConfUserStatus and tells the UI, but only if the user was
// subscribed. Because the id is erased, a leave followed by an exit of the same user posts the
// status event once.
void CMoterra::UnsubscribeUser(std::int64_t nUserID) {
  auto it = std::find(m_vecStatusUserID.begin(), m_vecStatusUserID.end(), nUserID);
  if (it == m_vecStatusUserID.end()) return;
  m_vecStatusUserID.erase(it);
  ParamXml list;
  list.AddLongLong(nUserID);
  PostParams(msg::kNotifyConfUserStatus, list.ToString());
}

// Removes a member from the conference, in contrast to OnExitNotice, which leaves the stored
// description alone. The UI hears of it only for the entered conference.
void CMoterra::OnLeaveNotice(const MConfMemberMessage& member) {
  const std::int64_t userId = member.msrcmeetusermsg().muserbasemsg().nuserid();
  const std::int64_t groupId = member.mconfdescmsg().ngroupid();
  if (groupId != 0 && groupId == m_nGroupID) {
    UnsubscribeUser(userId);
    PALVO_LOG_DETAIL(
        "CLIENT-->UI--MSG_UI_GROUP_DELGROUPUSER_RESPONSE eGroupType = EGROUPTYPE_CONFGROUPnConfID = %lld, "
        "nUserID = %lld",
        static_cast<long long>(groupId), static_cast<long long>(userId));
    ParamXml list;
    list.AddInt(moterra::kConfGroupType).AddLongLong(groupId).AddLongLong(userId);
    PostParams(msg::kOnGroupUserDeleted, list.ToString());
  }
  // Stands outside the test above so that the member list of a known conference stays current even
  // while the user is in another one or in none. An unknown group id changes nothing.
  auto known = m_mapConfDesc.find(groupId);
  if (known != m_mapConfDesc.end()) known->second.DelConfUser(userId);
}

void CMoterra::OnExitNotice(const MConfMemberMessage& member) {
  const MConfUserMessage& user = member.msrcmeetusermsg();
  const std::int64_t userId = user.muserbasemsg().nuserid();
  // The user's own exit coming back on the channel is ignored, so it neither touches the
  // subscriptions nor posts an exit event.
  if (userId == GetUserID()) return;
  UnsubscribeUser(userId);
  PALVO_LOG_DETAIL(
      "CLIETN-->UI MSG_UI_CONF_MEMBEREXIT_RESPONSE nGroupID = %lld, nLeaveTime = %lld, nUserID = %lld",
      static_cast<long long>(m_nGroupID), static_cast<long long>(user.nleavetime()),
      static_cast<long long>(userId));
  ParamXml list;
  list.AddLongLong(m_nGroupID).AddLongLong(user.nleavetime()).AddLongLong(userId);
  PostParams(msg::kOnConfMemberExit, list.ToString());
}

// Adds the new members to the stored description first, for any known conference, and then posts
// events for the entered one only. A group id of 0 is rejected explicitly, since it would equal
// m_nGroupID while no conference is entered.
void CMoterra::OnJoinNotice(const MConfMemberMessage& member) {
  const std::int64_t groupId = member.mconfdescmsg().ngroupid();
  auto known = m_mapConfDesc.find(groupId);
  if (known != m_mapConfDesc.end()) known->second.AddConfMembers(member);
  if (groupId == 0 || groupId != m_nGroupID) return;
  // One event goes out for each joined user. With two users in the list the UI gets two messages,
  // each holding a single user element.
  for (const MConfUserMessage& joined : member.mdstmeetusermsglist()) {
    judo::Element user("user");
    user.PutAttrib("id", Int64ToString(joined.muserbasemsg().nuserid()));
    user.PutAttrib("nickname", joined.muserbasemsg().snickname());
    const std::string xml = user.ToString();
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_ADDGROUPUSERINFO_RESPONSE eGroupType = EGROUPTYPE_CONFGROUP nGroupID = "
        "%lld, "
        "sUserInfo = %s",
        static_cast<long long>(groupId), xml.c_str());
    ParamXml list;
    list.AddInt(moterra::kConfGroupType).AddLongLong(groupId).AddString(xml);
    PostParams(msg::kOnGroupUserAdded, list.ToString());
  }
}

// The order matters. When the deleted conference is the entered one, the user is put out first
// with reason 204, while m_mapConfDesc still holds its description; only then are the deletion
// announced, the description erased and the folders removed. The id is kept in a local because
// leaving can change m_nGroupID.
void CMoterra::OnDeleteNotice(const MConfMemberMessage& member) {
  const std::int64_t groupId = member.mconfdescmsg().ngroupid();
  if (groupId == 0) return;
  if (groupId == m_nGroupID) OnConfKicked(EKICKCONFCODE_CONFOVER);
  OnConfDeleted(groupId);
  m_mapConfDesc.erase(groupId);
  DeleteConfFolders(groupId);
}

// Reached for the entered conference and for others, so it looks the description up by the
// message's group id. Lists of recordings update a known description; the message then goes to the
// recording strategy in every case, even when the conference is unknown.
void CMoterra::OnRecordNotice(const MConfTransMessage& message) {
  const MRtmpNotifyMessage& rtmp = message.mrtmpnotifymsg();
  auto known = m_mapConfDesc.find(message.ngroupid());
  if (rtmp.ertmpnotifytype() == ERTMPNOTIFYTYPE_VOD && known != m_mapConfDesc.end()) {
    const MVodNotifyMessage& vods = rtmp.mvodnotifymsg();
    for (const MVodMessage& vod : vods.mvodmsglist()) {
      // The operation type belongs to the whole list, so all its recordings are added or all
      // deleted. Any other type leaves the description as it is.
      if (vods.emgropertype() == EMGROPERTYPE_ADD) known->second.AddVod(vod);
      if (vods.emgropertype() == EMGROPERTYPE_DEL) known->second.DelVod(vod);
    }
  }
  if (IConfStrategy* recorder = Strategy(ConfStrategyKind::kServerRecord))
    recorder->OnRecvConfMediaMsg(message);
}

// Applies only the fields the sender set. Without the has_ tests an absent field would read as its
// default and overwrite the stored value. For example, a notice carrying just layout 3 posts one
// event with layout="3" and leaves the flags and the chair alone.
void CMoterra::OnDescNotice(const MConfTransMessage& message) {
  const MConfDescMessage& desc = message.mconfdescmsg();
  const std::int64_t groupId = message.ngroupid();
  if (desc.has_bsyncdesktop()) UpdateConfAttribute(groupId, "syncdesktop", desc.bsyncdesktop());
  if (desc.has_nlayout()) UpdateConfAttribute(groupId, "layout", desc.nlayout());
  if (desc.has_mchairuserbasemsg()) {
    const std::int64_t chair = desc.mchairuserbasemsg().nuserid();
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_CHANGECHAIR_RESPONSE nGroupID = %lld userid = %lld",
                     static_cast<long long>(groupId), static_cast<long long>(chair));
    // The chair changes within the entered seat, so not through SetState.
    m_nChairUserID = chair;
    ParamXml list;
    list.AddLongLong(groupId).AddLongLong(chair);
    PostParams(msg::kOnConfChairChanged, list.ToString());
  }
  if (desc.has_bcanoper()) UpdateConfAttribute(groupId, "canoper", desc.bcanoper());
  if (desc.has_binviteuser()) UpdateConfAttribute(groupId, "inviteuser", desc.binviteuser());
  if (desc.has_bvoiceactivation()) UpdateConfAttribute(groupId, "voiceactivation", desc.bvoiceactivation());
}

void CMoterra::OnServerDisconnect(const MServerDisConnect& notice) {
  PALVO_LOG_DETAIL("m_nServerID = %d nServerID = %d m_nGroupID = %lld", GetServerID(), notice.nserverid(),
                   static_cast<long long>(m_nGroupID));
  // The comparison is with the server hosting the entered conference, not with the user's own
  // server from GetServerID, which appears only in the log line.
  if (notice.nserverid() != m_nConfServerID) return;
  // Taken before the kick, because ExitConf runs inside OnConfKicked and m_nGroupID may no longer
  // name this conference afterwards. The channel map is keyed by the id as decimal text, so group
  // 70 is found under "70".
  const std::string mediaId = Int64ToString(m_nGroupID);
  OnConfKicked(EKICKCONFCODE_SERVERDISCONNECT);
  {
    // The lock covers just the map change and is released at the closing brace, so
    // closeMediaChannel runs without this function holding it.
    CMutexProxy hold(m_MediaProxyMutex);
    m_confChannels.erase(mediaId);
  }
  closeMediaChannel(mediaId);
}

// ---- Kicks ----

void CMoterra::OnKickEnvelope(const MConfMemberMessage& member) {
  // An id of 0 in the envelope means the sender named no conference, and the kick then applies to
  // the entered one. With m_nGroupID 70, an envelope naming 70 or 0 is obeyed and one naming 69 is
  // dropped.
  const std::int64_t named = member.mconfdescmsg().ngroupid();
  // A late kick for a conference already left must not throw the user out
  // of the next one.
  if (m_nGroupID == 0 || (named != 0 && named != m_nGroupID)) {
    PALVO_LOG_ERROR("CMoterra::OnKickEnvelope nGroupID = %lld m_nGroupID = %lld: dropped",
                    static_cast<long long>(named), static_cast<long long>(m_nGroupID));
    return;
  }
  OnConfKicked(member.ekickconfcode());
}

// The common end of kicks, deletions and a lost server: the reason is posted first, then the seat
// is left. Callers must make sure that m_nGroupID is the conference meant, since no id is passed
// in.
void CMoterra::OnConfKicked(std::int32_t eKickConfCode) {
  const int reason = moterra::KickReason(eKickConfCode);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_KICKCONF_RESPONSE eErrorCode = %d", reason);
  ParamXml list;
  list.AddInt(reason);
  PostParams(msg::kOnConfKicked, list.ToString());
  ExitConf(m_nGroupID);
}

// ---- The user's own changes (pool 0) ----

void CMoterra::SetVoiceActivation(bool on) {
  // Switches the local core first and then tells the other members over the channel. It neither
  // checks that a conference is entered nor updates the stored description; ModifyGroupInfo does
  // both around this call.
  ParamXml vad;
  vad.AddLongLong(m_nGroupID).AddBool(on);
  m_core->Invoke(msg::kEnableVad, vad.ToString());
  std::string notice;
  ConfCmdSerializer::BuildVoiceActivationTransMsg(m_nGroupID, on, notice);
  SendOnChannel(m_nGroupID, notice);
}

// Changes the description of the entered conference and reports the change to the UI. The lookup
// uses m_nGroupID; nGroupID goes only into the log and the event, so callers must pass the entered
// conference's id. With no conference entered or no description stored, nothing is changed and no
// event is posted.
void CMoterra::UpdateConfAttribute(std::int64_t nGroupID, const char* attribute, std::int32_t value) {
  auto it = m_mapConfDesc.find(m_nGroupID);
  if (m_nGroupID == 0 || it == m_mapConfDesc.end()) return;
  SetConfField(it->second.Desc(), attribute, value);
  judo::Element conf("conf");
  // The name is written out unchecked, so it has to be one that SetConfField knows; otherwise the
  // UI would hear of a change that was never stored.
  conf.PutAttrib(attribute, IntToString(value));
  const std::string xml = conf.ToString();
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_UPDATEGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_CONFGROUPnConfID = %lld "
      "mXml.toString() = %s",
      static_cast<long long>(nGroupID), xml.c_str());
  ParamXml update;
  update.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID).AddString(xml);
  PostParams(msg::kOnGroupBaseInfoReport, update.ToString());
}

// An id is stored once however often it is subscribed. UnsubscribeUser relies on that, as it
// erases only the first match.
int CMoterra::SubscribeConfUserStatus(std::int64_t nUserID) {
  m_pool0.Check();
  if (std::find(m_vecStatusUserID.begin(), m_vecStatusUserID.end(), nUserID) == m_vecStatusUserID.end())
    m_vecStatusUserID.push_back(nUserID);
  return 0;
}

// Applies the attributes present in the XML to the entered conference; the group id argument is
// unnamed and unused. Refusals also return 0, so the caller cannot tell them from success.
int CMoterra::ModifyGroupInfo(std::int32_t nGroupType, std::int64_t, const char* szGroupXml) {
  m_pool0.Check();
  if (nGroupType != moterra::kConfGroupType) return 0;
  // Constructing a std::string from a null pointer is undefined, so null is replaced by an empty
  // text.
  const std::string xml = szGroupXml ? szGroupXml : "";
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_MODIFYGROUPINFO_REQUEST eGroupType = EGROUPTYPE_CONFGROUP nGroupID = %lld, "
      "sGroupXml = %s",
      static_cast<long long>(m_nGroupID), xml.c_str());
  const std::unique_ptr<judo::Element> root = moterra::serialize::ParseRoot(xml);
  if (!root) {
    PALVO_LOG_ERROR("CMoterra::ModifyGroupInfo the group XML does not parse: nothing changed");
    return 0;
  }
  if (RefuseIdle("ModifyGroupInfo")) return 0;
  const std::int64_t groupId = m_nGroupID;
  // One buffer serves all the builders below, which works only as long as each of them replaces
  // its contents rather than appending.
  std::string notice;
  // Each attribute is handled on its own, and an absent one is left alone. The flag is reduced to
  // 0 or 1 before use, so canoper="2" is stored, reported and sent as on. The channel notice goes
  // out even if UpdateConfAttribute found no description to change.
  if (const std::string* value = root->FindAttrib("canoper")) {
    const bool on = ReadNumber(*value) != 0;
    UpdateConfAttribute(groupId, "canoper", on);
    ConfCmdSerializer::BuildCanOperTransMsg(groupId, on, notice);
    SendOnChannel(groupId, notice);
  }
  if (const std::string* value = root->FindAttrib("inviteuser")) {
    const bool on = ReadNumber(*value) != 0;
    UpdateConfAttribute(groupId, "inviteuser", on);
    ConfCmdSerializer::BuildInviteUserTransMsg(groupId, on, notice);
    SendOnChannel(groupId, notice);
  }
  if (const std::string* value = root->FindAttrib("voiceactivation")) {
    const bool on = ReadNumber(*value) != 0;
    // SetVoiceActivation sends the channel notice itself, so unlike its neighbours this branch
    // builds none; adding one would notify the members twice.
    SetVoiceActivation(on);
    UpdateConfAttribute(groupId, "voiceactivation", on);
  }
  if (const std::string* value = root->FindAttrib("syncdesktop")) {
    const bool on = ReadNumber(*value) != 0;
    UpdateConfAttribute(groupId, "syncdesktop", on);
    ConfCmdSerializer::BuildSyncDesktopTransMsg(groupId, on, notice);
    SendOnChannel(groupId, notice);
  }
  // The layout keeps its number instead of becoming a flag, and it is the one attribute here that
  // also goes out as a database message.
  if (const std::string* value = root->FindAttrib("layout")) {
    const std::int32_t layout = ReadNumber(*value);
    UpdateConfAttribute(groupId, "layout", layout);
    ConfCmdSerializer::BuildLayoutTransMsg(groupId, layout, notice);
    SendOnChannel(groupId, notice);
    std::string record;
    ConfCmdSerializer::BuildModifyLayoutDBMsg(groupId, layout, record);
    PostDBMediaMsg(record);
  }
  return 0;
}

int CMoterra::ChangeChairUser(std::int64_t nGroupID, std::int64_t nNewChairUserID) {
  // Hands the chair over by telling the channel, the conference server, the database and finally
  // the UI. The voice activation test below compares the old chair with the user, so it has to run
  // before m_nChairUserID is overwritten. If user 5 is chair and names 8, it is switched off; if 5
  // names 5 again, it is not.
  m_pool0.Check();
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::ChangeChairUser() groupid=%lld userid=%lld",
                   static_cast<long long>(nGroupID), static_cast<long long>(nNewChairUserID));
  // The chair handing the chair on switches voice activation off, as the
  // chair leaving does.
  if (m_nChairUserID == GetUserID() && nNewChairUserID != GetUserID()) SwitchVoiceActivationOff();
  m_nChairUserID = nNewChairUserID;
  std::string bytes;
  ConfCmdSerializer::BuildChairTransMsg(nGroupID, nNewChairUserID, bytes);
  SendOnChannel(m_nGroupID, bytes);
  // The server message needs a full user record rather than a bare id, and it comes from the cache
  // that OnEnterNotice fills.
  const MUserBaseMessage chair = ConfUserDomainCache::Module().MakeConfUserBase(nNewChairUserID);
  ConfCmdSerializer::BuildChangeChairMessage(nGroupID, m_nConfServerID, chair, bytes);
  PostEnvelope(bytes);
  ConfCmdSerializer::BuildChangeChairDBMsg(nGroupID, nNewChairUserID, bytes);
  PostDBMediaMsg(bytes);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_CHANGECHAIR_RESPONSE nGroupID = %lld userid = %lld",
                   static_cast<long long>(nGroupID), static_cast<long long>(nNewChairUserID));
  // Carries the same values in the same order as the event in OnDescNotice, so the UI can treat
  // its own handover and a received one alike.
  ParamXml list;
  list.AddLongLong(nGroupID).AddLongLong(nNewChairUserID);
  PostParams(msg::kOnConfChairChanged, list.ToString());
  m_eUserRole = 0;
  return 0;
}
