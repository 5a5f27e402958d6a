/*
 * Keeps TCP channels to the web-management server, one per media id, and turns the notices that
 * arrive on them into bus events. A received message goes from vOnRecvNetData to OnNotice, which
 * hands it by operation type to the organisation, user, server or announcement handlers; these
 * update the shared tables, open or close channels and post the result. m_pathMutex guards the
 * group paths and the opened ids, m_announcementMutex the waiting announcements, and
 * m_MediaProxyMutex the closing flag. Where two are needed together, m_MediaProxyMutex is taken
 * before m_pathMutex. RegisterMessages has to come first and UnregisterMessages last, before the
 * object goes.
 */
#include "WebManagerController.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

namespace wm = parlix::webmgr;

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

// Asked before a debug text is built, so that the cost of printing a whole message is paid only at
// output levels above 4.
bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

// The announcement id that a timer key names; false for anything else.
bool ParseAnnouncementKey(const char* key, std::int64_t& id) {
  if (key == nullptr || *key == '\0') return false;
  const std::string_view text(key);
  // The whole text has to be a number: "12" gives 12, while "12x" stops at the x and is refused,
  // and a value too large for 64 bits sets ec. After a refusal id may still have been written, so
  // callers go by the return value alone.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size();
}

// Group 42 gives "42_ANNOUNCEMENT", which keeps this channel apart from the group's own one, named
// plainly "42".
std::string AnnouncementMediaID(std::int64_t groupId) { return std::to_string(groupId) + "_ANNOUNCEMENT"; }

// Walks the tree depth first, each group before its subgroups, and appends to out without clearing
// it, so one list can gather several trees.
void CollectGroupIds(const MGroupMessage& group, std::vector<std::string>& out) {
  out.push_back(std::to_string(group.mgroupbasemsg().ngroupid()));
  for (const MGroupMessage& sub : group.mgroupmsglist()) CollectGroupIds(sub, out);
}

// A group of a notice names itself only when it carries its id.
bool HasGroupId(const MGroupMessage& group) {
  return group.has_mgroupbasemsg() && group.mgroupbasemsg().has_ngroupid();
}

// Only the name and id of the group itself are passed to the writer; subgroups in the notice do
// not show up in the text.
std::string PubGroupText(const MGroupMessage& group) {
  judo::Element element("pubgroup");
  CUserCmdSerializer::WriteGroupIdName(group.mgroupbasemsg().sname(), group.mgroupbasemsg().ngroupid(),
                                       element);
  return element.ToString();
}

}  // namespace

// openChannel may be empty: each use tests it first and then simply opens no status or chat
// channel.
CWebManagerController::CWebManagerController(ChannelOpener openChannel)
    : m_openChannel(std::move(openChannel)) {}

CWebManagerController::~CWebManagerController() = default;

void CWebManagerController::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  namespace msg = hubrix::msg;
  const int pool = hubrix::pool::kCore;
  // Both bases are set up before the handlers are registered, because a handler can be called as
  // soon as it is registered and relies on their state.
  CGlobalController::Initialize(core);
  CMediaController::Initialize(core);
  // The first three rows carry the media type that vOnOpenOK and StartTimer also put first in
  // their requests. The DB row has none, so OnRecvDBMediaMsg sorts out the answers by type itself.
  const Fundara::HandlerEntry rows[] = {
      {msg::kHeartBeatSend,
       MakeHandler<&CWebManagerController::SendHeartBeat>(pool),
       "CWebManagerController::SendHeartBeat",
       pool,
       {wm::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CWebManagerController::OnHeartBeatOverTime>(pool),
       "CWebManagerController::OnHeartBeatOverTime",
       pool,
       {wm::kMediaType}},
      {msg::kTimerOverTime,
       MakeHandler<&CWebManagerController::NotifyOverTime>(),
       "CWebManagerController::NotifyOverTime",
       pool,
       {wm::kMediaType}},
      // 190 is invoked: it runs on the thread of the DB channel.
      {msg::kRecvDBMediaMsg, MakeHandler<&CWebManagerController::OnRecvDBMediaMsg>(),
       "CWebManagerController::OnRecvDBMediaMsg", pool},
  };
  m_handlers.Register(core, this, rows);
  m_bRegistered = true;
}

void CWebManagerController::UnregisterMessages() {
  // Makes a call without a registration, or a second call, do nothing.
  if (!m_bRegistered) return;
  // The bus handlers go first, so no new heart beat, timer or DB answer is delivered into bases
  // that are being taken down; the bases then follow in the reverse order of their set-up.
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  {
    // The IM module may still hand names over from its own threads; none
    // may open a connection that outlives this object.
    CMutexProxy hold(m_MediaProxyMutex);
    // Set under the mutex that OpenChannels holds while it tests the flag and creates. An opening
    // is therefore either finished before this point, and closed by CloseAllConnections below, or
    // it sees the flag and creates nothing.
    m_bClosing = true;
  }
  // The object may go right after this: once it returns no connection
  // calls back.
  CloseAllConnections();
  m_bRegistered = false;
}

// ---- Bus helpers ----

void CWebManagerController::PostEvent(int id, const std::string& params) {
  m_pCore->Post(id, params, false, kUnforcedPool);
}

// Invoke runs the receiver on the calling thread, unlike PostEvent, so the beat is already updated
// when this returns.
void CWebManagerController::InvokeHeartBeat(int id) {
  ParamXml key;
  key.AddCString(wm::kHeartBeatKey);
  m_pCore->Invoke(id, key.ToString());
}

void CWebManagerController::PostDBMediaRequest(const std::string& bytes) {
  // An empty request means that there is nothing to ask, so a builder that leaves its output empty
  // needs no check by the caller.
  if (bytes.empty()) return;
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  PostEvent(hubrix::msg::kSendDBMediaMsg, list.ToString());
}

// ---- Channels ----

void CWebManagerController::OpenChannels(const std::vector<std::string>& mediaIds) {
  if (mediaIds.empty()) return;
  std::string ip;
  int port = 0;
  // The address is asked for on every call and not kept, so a changed configuration counts from
  // the next opening on.
  GetMediaServerAddr(wm::kMediaType, ip, port);
  if (ip.empty() || port == 0) {
    PALVO_LOG_DETAIL("CWebManagerController::OpenChannels: no web-management server configured");
    return;
  }
  CMutexProxy hold(m_MediaProxyMutex);
  // The test and the creation stay under one hold of the mutex; with a gap between them
  // UnregisterMessages could finish its closing and a channel would still be created afterwards.
  if (m_bClosing) return;
  for (const std::string& id : mediaIds) createMediaChannel(id, ip, port, true, false, IO_SERVICE_TCP);
}

void CWebManagerController::OpenChannelsForIDs(const std::vector<std::int64_t>& ids) {
  std::vector<std::string> texts;
  {
    // With the login session, under the media-map lock: a name handed over
    // after the signalling drop is neither opened nor remembered, so the
    // next session opens it.
    CMutexProxy hold(m_MediaProxyMutex);
    if (!LoginSessionOpen()) return;
    std::lock_guard<std::mutex> lock(m_pathMutex);
    for (const std::int64_t id : ids) {
      // insert reports true only for an id that was not in the set, which filters repeats within
      // the call as well as earlier ones: with 9 already opened, {7, 7, 9} leaves just "7".
      if (m_OpenedIDs.insert(id).second) texts.push_back(std::to_string(id));
    }
  }
  // Runs after both locks are released; OpenChannels takes m_MediaProxyMutex again itself.
  OpenChannels(texts);
}

void CWebManagerController::OpenChannelForID(std::int64_t id) { OpenChannelsForIDs({id}); }

void CWebManagerController::CloseChannel(const std::string& mediaId) {
  closeMediaChannel(mediaId);
  // A public group's chat channel has the same name.
  ParamXml list;
  list.AddString(mediaId);
  PostEvent(hubrix::msg::kCloseChatChannel, list.ToString());
}

void CWebManagerController::CloseAnnouncementChannel(std::int64_t groupId) {
  const std::string mediaId = AnnouncementMediaID(groupId);
  PALVO_LOG_DETAIL("CWebManagerController::CloseAnnouncementChannel sMediaID = %s", mediaId.c_str());
  CloseChannel(mediaId);
}

// Closes the channels named by the plain group ids, for the whole tree. The announcement channels
// have other names and are closed through CloseAnnouncementChannel.
void CWebManagerController::CloseChannelsOfGroup(const MGroupMessage& group) {
  CloseChannel(std::to_string(group.mgroupbasemsg().ngroupid()));
  for (const MGroupMessage& sub : group.mgroupmsglist()) CloseChannelsOfGroup(sub);
}

// CGlobalController has a hook of the same name, so the call names the media base explicitly; the
// global one is not run from here.
void CWebManagerController::onLoginSuccess() { CMediaController::onLoginSuccess(); }

void CWebManagerController::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CWebManagerController::onSignalDisConnect() this = %p", static_cast<void*>(this));
  // The channels close while m_OpenedIDs still holds their names, so a name handed over meanwhile
  // is not taken for a new one and opened again halfway through.
  CloseAllMediaChannels();
  // Announcements still waiting belong to the lost session and are not shown later. This takes
  // m_announcementMutex by itself, before m_pathMutex is locked, so the two are never nested here.
  DropAnnouncements();
  std::lock_guard<std::mutex> lock(m_pathMutex);
  m_GroupPathMap.clear();
  // The channels are gone: every name opens again in the next session.
  m_OpenedIDs.clear();
}

// Builds the message that applies for one media id in the server's router table under the local
// user id. vGetReleaseData builds its counterpart, which differs only in the router type, so a
// change to one usually belongs in both.
void CWebManagerController::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MWebManagerTransMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = palvo::proto::SerializePartial(apply);
}

void CWebManagerController::vGetReleaseData(const std::string& sMediaID, std::string& out) {
  MWebManagerTransMessage release;
  MRouterTableMessage* table = release.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_RELEASE);
  table->set_nuserid(GetUserID());
  table->add_smediaidlist(sMediaID);
  table->set_bserver(false);
  out = palvo::proto::SerializePartial(release);
}

// Uses the address it is given instead of asking for the configured one, but keeps the same
// channel options and the same closing test as OpenChannels.
void CWebManagerController::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP,
                                                 int nPort) {
  PALVO_LOG_DETAIL("CWebManagerController::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d",
                   sMediaID.c_str(), sIP.c_str(), nPort);
  CMutexProxy hold(m_MediaProxyMutex);
  if (!m_bClosing) createMediaChannel(sMediaID, sIP, nPort, true, false, IO_SERVICE_TCP);
}

void CWebManagerController::vOnOpenOK(const std::string&, CMediaProxy*) {
  ParamXml start;
  // The beat is started for the media type and not for a single channel, which fits SendHeartBeat:
  // it writes to all proxies at once. No context is needed, hence the null pointer.
  start.AddInt(wm::kMediaType).AddInt(wm::kHeartBeatPeriod).AddInt(wm::kHeartBeatMisses).AddPointer(nullptr);
  PostEvent(hubrix::msg::kHeartBeatStart, start.ToString());
}

void CWebManagerController::vOnCloseConnect(CMediaProxy*) {
  PALVO_LOG_DETAIL("CWebManagerController::vOnCloseConnect");
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
}

int CWebManagerController::SendHeartBeat(const char*) {
  // The beat is built once and the same bytes go out on every connection.
  std::string beat;
  CUserCmdSerializer::BuildWebManagerHeartBeat(beat);
  SendDataToAllProxies(beat.data(), static_cast<int>(beat.size()));
  return 0;
}

// A time-out only stops the beat; no channel is closed and nothing is posted to the GUI from here.
int CWebManagerController::OnHeartBeatOverTime(const char*) {
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
  return 0;
}

// ---- Notices ----

void CWebManagerController::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  // A negative length would turn into a huge size in the cast below. A null pointer is accepted
  // only together with length 0.
  if (length < 0 || (length > 0 && data == nullptr)) return;
  MWebManagerTransMessage message;
  const auto parsed = palvo::proto::Parse(data, static_cast<std::size_t>(length), message);
  // A message that does not parse is dropped whole, and because this comes before kHeartBeatRecv
  // it does not count as a sign of life either.
  if (!parsed) {
    PALVO_LOG_ERROR("CWebManagerController::vOnRecvNetData dropped a damaged message (%d bytes): %s", length,
                    parsed.detail.c_str());
    return;
  }
  // Every message of the server shows that it is alive.
  InvokeHeartBeat(hubrix::msg::kHeartBeatRecv);
  // A pure heart beat has done its work with the line above and carries no notice to hand on.
  if (message.bheartbeat()) return;
  if (DetailOn())
    CLogController::getInstance()->debugRecv("mWebManagerTransMsg.DebugString() = " +
                                             palvo::proto::RedactedDebugString(message));
  OnNotice(message);
}

void CWebManagerController::OnNotice(const MWebManagerTransMessage& message) {
  // An unset protobuf enum reads as its default value and an unset submessage as an empty one.
  // Without the has_ tests here and in the cases below, an incomplete message would be acted on as
  // if it were a real notice.
  if (!message.has_ewebmanageropertype()) return;
  switch (message.ewebmanageropertype()) {
    case EWEBMANAGEROPERTYPE_ORG:
      if (message.has_morgmsg()) OnOrgNotice(message.morgmsg());
      break;
    case EWEBMANAGEROPERTYPE_USER:
      if (message.has_museropermsg()) OnUserNotice(message.museropermsg());
      break;
    case EWEBMANAGEROPERTYPE_ANNOUNCEMENT: {
      if (!message.has_mannouncementmanagermsg()) break;
      const MAnnouncementManagerMessage& manager = message.mannouncementmanagermsg();
      // Only an added announcement is acted on; any other operation on announcements is ignored.
      if (manager.has_emgropertype() && manager.emgropertype() == EMGROPERTYPE_ADD &&
          manager.has_mannouncementmsg())
        OnAnnouncement(manager.mannouncementmsg());
      break;
    }
    case EWEBMANAGEROPERTYPE_SERVER:
      if (message.has_mserveropermsg()) OnServerNotice(message.mserveropermsg());
      break;
  }
}

void CWebManagerController::OnOrgNotice(const MOrgMessage& org) {
  if (!org.has_eorgopertype()) return;
  switch (org.eorgopertype()) {
    case EORGOPERTYPE_MANAGER: {
      if (!org.has_morgmanagermsg()) break;
      const MOrgManagerMessage& manager = org.morgmanagermsg();
      // Both operations below work by group id, so a notice that does not name its group is
      // dropped before either can run.
      if (!HasGroupId(manager.mgroupmsg())) break;
      if (manager.eorgmanageropertype() == EORGMANAGEROPERTYPE_DEL)
        OnOrgDeleted(manager.mgroupmsg());
      else if (manager.eorgmanageropertype() == EORGMANAGEROPERTYPE_MODIFY)
        OnOrgGroupModified(manager.mgroupmsg());
      break;
    }
    case EORGOPERTYPE_USER: {
      if (!org.has_morgusermsg()) break;
      const MOrgUserMessage& users = org.morgusermsg();
      // The operation and its payload have to agree: an ADD that carries only the delete part
      // matches neither branch and does nothing.
      if (users.emgropertype() == EMGROPERTYPE_ADD && users.has_morgaddusermsg())
        OnOrgUsersAdded(users.morgaddusermsg());
      else if (users.emgropertype() == EMGROPERTYPE_DEL && users.has_morgdelusermsg())
        OnOrgUsersDeleted(users.morgdelusermsg());
      break;
    }
    case EORGOPERTYPE_GROUP: {
      if (!org.has_morggroupmsg()) break;
      const MOrgGroupMessage& groups = org.morggroupmsg();
      if (groups.emgropertype() == EMGROPERTYPE_ADD && groups.has_morgaddgroupmsg())
        OnOrgGroupAdded(groups.morgaddgroupmsg());
      else if (groups.emgropertype() == EMGROPERTYPE_DEL && groups.has_morgdelgroupmsg())
        OnOrgGroupDeleted(groups.morgdelgroupmsg());
      else if (groups.emgropertype() == EMGROPERTYPE_MODIFY && groups.has_morgmodifygroupmsg() &&
               HasGroupId(groups.morgmodifygroupmsg().mgroupmsg()))
        OnOrgGroupModified(groups.morgmodifygroupmsg().mgroupmsg());
      break;
    }
    case EORGOPERTYPE_SMS: {
      if (!org.has_morgsmsmsg()) break;
      ParamXml list;
      list.AddLongLong(org.morgsmsmsg().nsmsid()).AddInt(org.morgsmsmsg().nsmsno());
      // The IM module's handler runs on pool 0: posted there, not run on
      // this network thread.
      PostEvent(hubrix::msg::kUpdateSMS, list.ToString());
      break;
    }
    case EORGOPERTYPE_REFRESH:
      RequestPublicGroupList();
      break;
    case EORGOPERTYPE_PERMISSION: {
      if (!org.has_morgpermissionmsg()) break;
      // The local user's new rights go to the IM module as a user record.
      MUserBaseMessage user;
      // Only the id and the rights are filled in, which is why the record is serialized as a
      // partial message. It goes out under the same message id as a full user update from
      // OnUserNotice.
      user.set_nuserid(GetUserID());
      *user.mutable_mpermissionmsg() = org.morgpermissionmsg().mpermissionmsg();
      const std::string bytes = palvo::proto::SerializePartial(user);
      ParamXml list;
      list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
      PostEvent(hubrix::msg::kWebManagerOperUser, list.ToString());
      break;
    }
    case EORGOPERTYPE_RELOGIN: {
      // This case, the disabled or deleted organisation and the changed password all post
      // kOnImLogout; the single number in the list is what tells the receiver the reason.
      ParamXml list;
      list.AddInt(wm::kLogoutRelogin);
      PostEvent(hubrix::msg::kOnImLogout, list.ToString());
      break;
    }
    case EORGOPERTYPE_ORGDISABLED: {
      ParamXml list;
      list.AddInt(wm::kLogoutOrgDisabled);
      PostEvent(hubrix::msg::kOnImLogout, list.ToString());
      break;
    }
  }
}

void CWebManagerController::OnUserNotice(const MUserOperMessage& oper) {
  if (!oper.has_muserbasemsg()) return;
  const MUserBaseMessage& user = oper.muserbasemsg();
  switch (oper.euseropertype()) {
    case EUSEROPERTYPE_UPDATE: {
      // The record is passed on as received, not reduced to the fields that changed.
      const std::string bytes = palvo::proto::SerializePartial(user);
      ParamXml list;
      list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
      PostEvent(hubrix::msg::kWebManagerOperUser, list.ToString());
      break;
    }
    case EUSEROPERTYPE_DEL: {
      if (!user.has_nuserid()) break;
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_WEBMANAGER_DELUSER_RESPONSE nUserID = %lld",
                       static_cast<long long>(user.nuserid()));
      ParamXml list;
      list.AddLongLong(user.nuserid());
      PostEvent(hubrix::msg::kOnImUserDestroyed, list.ToString());
      break;
    }
    case EUSEROPERTYPE_MODIFYPASSWORD: {
      const std::int64_t ownId = GetUserID();
      // Another user's password change is none of ours.
      if (!user.has_nuserid() || ownId == 0 || user.nuserid() != ownId) break;
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGOUT_RESPONSE nUserID = %lld", static_cast<long long>(ownId));
      ParamXml list;
      list.AddInt(wm::kLogoutPasswordChanged);
      PostEvent(hubrix::msg::kOnImLogout, list.ToString());
      break;
    }
  }
}

void CWebManagerController::OnServerNotice(const MServerOperMessage& oper) {
  if (oper.emgropertype() == EMGROPERTYPE_DEL && oper.has_mdelservermsg()) {
    const std::int32_t domain = oper.mdelservermsg().ndomainid();
    // A domain of 0 or the local server's own id counts as the loss of all servers. With own id 3,
    // a notice for 5 posts kOnServerDeleted with 5, while 3 or 0 posts kOnServerAllDeleted without
    // parameters.
    if (domain != 0 && domain != GetServerID()) {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_SERVER_DEL_RESPONSE nDomainID = %d", domain);
      ParamXml list;
      list.AddInt(domain);
      PostEvent(hubrix::msg::kOnServerDeleted, list.ToString());
    } else {
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_SERVER_DELALL_RESPONSE");
      PostEvent(hubrix::msg::kOnServerAllDeleted, std::string());
    }
  } else if (oper.emgropertype() == EMGROPERTYPE_ADD && oper.has_maddservermsg()) {
    std::string request;
    CUserCmdSerializer::BuildRefreshOtherServerRequest(oper.maddservermsg().ndomainid(), request);
    // The builder's result is not looked at: if it left the request empty, PostDBMediaRequest
    // sends nothing.
    PostDBMediaRequest(request);
  }
}

void CWebManagerController::RequestPublicGroupList() {
  std::string request;
  if (CUserCmdSerializer::BuildGroupListRequest(EGROUPTYPE_PUBGROUP, request)) PostDBMediaRequest(request);
}

void CWebManagerController::OnOrgDeleted(const MGroupMessage& group) {
  // The removal of the group is posted before the logout below. It also closes the announcement
  // channel, which CloseChannelsOfGroup does not touch.
  RemovePublicGroup(group.mgroupbasemsg().ngroupid(), false);
  CloseChannelsOfGroup(group);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGOUT_RESPONSE SELFORGDEL");
  ParamXml list;
  list.AddInt(wm::kLogoutOrgDeleted);
  PostEvent(hubrix::msg::kOnImLogout, list.ToString());
}

// Only tells the GUI. The group keeps its id, so its path and its channels, which depend on ids
// alone, stay as they are.
void CWebManagerController::OnOrgGroupModified(const MGroupMessage& group) {
  const std::int64_t groupId = group.mgroupbasemsg().ngroupid();
  const std::string text = PubGroupText(group);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_UPDATEGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_PUBGROUP nGroupID = "
      "%lld, GroupXml = %s",
      static_cast<long long>(groupId), text.c_str());
  ParamXml list;
  list.AddInt(wm::kPubGroupType).AddLongLong(groupId).AddString(text);
  PostEvent(hubrix::msg::kOnGroupBaseInfoReport, list.ToString());
}

void CWebManagerController::OnOrgGroupAdded(const MOrgAddGroupMessage& add) {
  const MGroupMessage& group = add.mgroupmsg();
  if (!HasGroupId(group)) return;
  // A group without a parent hangs directly under the organisation, whose id then serves as the
  // parent.
  const std::int64_t parentId = add.nparentgroupid() != 0 ? add.nparentgroupid() : add.norgid();
  const std::int64_t groupId = group.mgroupbasemsg().ngroupid();
  {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    std::vector<std::int64_t> path;
    // Works on a copy of the parent's path, so the parent's own entry is unchanged. With 3 stored
    // as {1, 3}, a new group 7 below it gets {1, 3, 7}; below a parent that is not in the table it
    // gets just {7}.
    if (const auto it = m_GroupPathMap.find(parentId); it != m_GroupPathMap.end()) path = it->second;
    path.push_back(groupId);
    m_GroupPathMap[groupId] = std::move(path);
  }
  const std::string text = PubGroupText(group);
  std::vector<std::string> ids;
  CollectGroupIds(group, ids);
  OpenChannels(ids);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_ADDGROUPINFO_RESPONSE eGroupType = EGROUPTYPE_PUBGROUP nParentGroupID = "
      "%lld, nGroupID = %lld, GroupXml = %s",
      static_cast<long long>(parentId), static_cast<long long>(groupId), text.c_str());
  ParamXml list;
  list.AddInt(wm::kPubGroupType).AddLongLong(parentId).AddLongLong(groupId).AddString(text);
  PostEvent(hubrix::msg::kOnGroupAdded, list.ToString());
}

void CWebManagerController::OnOrgGroupDeleted(const MOrgDelGroupMessage& del) {
  // The notice holds an id and no tree, so only this group's channel is closed below, while the
  // paths of its subgroups are found and removed through the path table.
  RemovePublicGroup(del.ngroupid(), del.bmovetorootgroup());
  CloseChannel(std::to_string(del.ngroupid()));
}

void CWebManagerController::RemovePublicGroup(std::int64_t groupId, bool moveToRoot) {
  {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    // A path lists every group from the top down to its owner, so this removes the group together
    // with all groups below it. Deleting 3 drops {1, 3} and {1, 3, 7} but keeps {1, 4}.
    std::erase_if(m_GroupPathMap, [groupId](const auto& entry) {
      return std::find(entry.second.begin(), entry.second.end(), groupId) != entry.second.end();
    });
    m_GroupPathMap.erase(groupId);
  }
  CloseAnnouncementChannel(groupId);
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_GROUP_DELGROUP_RESPONSE eGroupType = EGROUPTYPE_PUBGROUP nGroupID = %lld, "
      "bMoveToRootGroup = %d",
      static_cast<long long>(groupId), moveToRoot ? 1 : 0);
  ParamXml list;
  // moveToRoot is only passed on to the GUI; it has no influence on which paths are removed above.
  list.AddInt(wm::kPubGroupType).AddLongLong(groupId).AddBool(moveToRoot);
  PostEvent(hubrix::msg::kOnGroupDestroyed, list.ToString());
}

void CWebManagerController::OnOrgUsersAdded(const MOrgAddUserMessage& add) {
  // Users added without a group belong to the organisation itself, so its id stands in;
  // OnOrgUsersDeleted resolves the group in the same way.
  const std::int64_t groupId = add.ngroupid() != 0 ? add.ngroupid() : add.norgid();
  const std::int64_t ownId = GetUserID();
  std::vector<std::int64_t> ids;
  for (const MUserBaseMessage& user : add.muserbasemsglist()) {
    if (!user.has_nuserid()) continue;  // a record that names nobody
    const std::int64_t userId = user.nuserid();
    ids.push_back(userId);
    judo::Element element("user");
    CUserCmdSerializer::WriteUser(user, element);
    const std::string text = element.ToString();
    // The local user joining a department also opens that department's announcement channel and
    // the chat channels along its path.
    if (userId == ownId) OnSelfInPublicGroup(groupId);
    if (m_openChannel) m_openChannel(wm::kStatusChannelType, userId);
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_ADDGROUPUSERINFO_RESPONSE eGroupType = EGROUPTYPE_PUBGROUP nGroupID = "
        "%lld, sUserInfo = %s",
        static_cast<long long>(groupId), text.c_str());
    ParamXml list;
    list.AddInt(wm::kPubGroupType).AddLongLong(groupId).AddString(text);
    PostEvent(hubrix::msg::kOnGroupUserAdded, list.ToString());
  }
  // Done once for the whole notice. Users whose channel was opened before, for example through
  // another group, are filtered out there.
  OpenChannelsForIDs(ids);
}

void CWebManagerController::OnOrgUsersDeleted(const MOrgDelUserMessage& del) {
  const std::int64_t groupId = del.ngroupid() != 0 ? del.ngroupid() : del.norgid();
  const std::int64_t ownId = GetUserID();
  for (const std::int64_t userId : del.nuseridlist()) {
    PALVO_LOG_DETAIL(
        "CLIENT-->UI MSG_UI_GROUP_DELGROUPUSER_RESPONSE eGroupType = EGROUPTYPE_PUBGROUP nGroupID = "
        "%lld, nUserID = %lld",
        static_cast<long long>(groupId), static_cast<long long>(userId));
    ParamXml list;
    list.AddInt(wm::kPubGroupType).AddLongLong(groupId).AddLongLong(userId);
    PostEvent(hubrix::msg::kOnGroupUserDeleted, list.ToString());
    // For other users the GUI event is all that happens. When the local user is removed, the
    // group's announcement channel is closed and the public group list is requested again.
    if (userId == ownId) {
      CloseAnnouncementChannel(groupId);
      RequestPublicGroupList();
    }
  }
}

// ---- Public groups ----

void CWebManagerController::OnPublicGroupList(const MGetGroupListMessage& list) {
  // The new list replaces everything known before, so waiting announcements and their timers are
  // dropped first.
  DropAnnouncements();
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    // Cleared and refilled under one lock, so GetGroupPath sees either the old table or the
    // complete new one, never a half-built one.
    m_GroupPathMap.clear();
    for (const MGroupMessage& group : list.mpubgroupmsglist()) {
      BuildGroupPathsLocked(group, {});
      CollectGroupIds(group, ids);
    }
  }
  // Called only after m_pathMutex is released: OpenChannels takes m_MediaProxyMutex, and
  // OpenChannelsForIDs takes these two in the opposite order, so nesting them here could deadlock.
  OpenChannels(ids);
}

// The caller holds m_pathMutex. path comes by value, so each branch extends its own copy and
// siblings do not see each other's ids. A tree 1 with 3 below it and 7 below that stores {1}, {1,
// 3} and {1, 3, 7}, each under its last id.
void CWebManagerController::BuildGroupPathsLocked(const MGroupMessage& group,
                                                  std::vector<std::int64_t> path) {
  path.push_back(group.mgroupbasemsg().ngroupid());
  m_GroupPathMap[path.back()] = path;
  for (const MGroupMessage& sub : group.mgroupmsglist()) BuildGroupPathsLocked(sub, path);
}

void CWebManagerController::OnSelfInPublicGroup(std::int64_t groupId) {
  OpenChannels({AnnouncementMediaID(groupId)});
  // A copy, so m_openChannel is called without m_pathMutex held. For a group that is not in the
  // table the path is empty and no chat channel opens, though the announcement channel already
  // has.
  const std::vector<std::int64_t> path = GetGroupPath(groupId);
  // The chat channels of the own department and of every one above it.
  if (m_openChannel)
    for (const std::int64_t id : path) m_openChannel(wm::kChatChannelType, id);
}

std::vector<std::int64_t> CWebManagerController::GetGroupPath(std::int64_t groupId) const {
  std::lock_guard<std::mutex> lock(m_pathMutex);
  const auto it = m_GroupPathMap.find(groupId);
  return it != m_GroupPathMap.end() ? it->second : std::vector<std::int64_t>{};
}

// True from the moment OpenChannelsForIDs accepts the id until the signalling is lost. It says
// that the name was taken, not that a connection is up.
bool CWebManagerController::IsOpenedID(std::int64_t id) const {
  std::lock_guard<std::mutex> lock(m_pathMutex);
  return m_OpenedIDs.count(id) != 0;
}

// ---- Announcements ----

int CWebManagerController::OnRecvDBMediaMsg(hubrix::Bytes data) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size), {EDBMSGTYPE_ANNOUNCEMENT}))
    return 0;
  MDBMediaMessage message;
  // The IM module logs answers that do not parse; they are dropped here too.
  if (!palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), message)) return 0;
  // The peek above only sorts out answers known to be of another type, so the parsed message is
  // checked once more for its type and its content.
  if (!message.has_edbmessagetype() || message.edbmessagetype() != EDBMSGTYPE_ANNOUNCEMENT ||
      !message.has_mannouncementmsg())
    return 0;
  const MAnnouncementMessage announcement = message.mannouncementmsg();
  PALVO_LOG_DETAIL("CWebManagerController::OnRecvDBMediaMsg mAnnouncementMsg = %s",
                   palvo::proto::RedactedShortDebugString(announcement).c_str());
  OnAnnouncement(announcement);
  return 0;
}

void CWebManagerController::OnAnnouncement(const MAnnouncementMessage& announcement) {
  const std::int64_t delay = announcement.ndelaytime();
  // No delay, or one already past: shown now and not stored.
  if (delay <= 0) {
    ShowAnnouncement(announcement);
    return;
  }
  const std::int64_t id = announcement.nannouncementid();
  // Long delays run as a chain of shorter timers. If the longest step were 100, a delay of 250
  // would start with 100 and keep 150 remaining; NotifyOverTime would then run 100 and 50 before
  // showing it. The minimum is taken in 64 bits, before the narrowing cast.
  const std::int32_t step = static_cast<std::int32_t>(std::min<std::int64_t>(delay, wm::kLongestTimerStep));
  bool replaced = false;
  std::uintptr_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(m_announcementMutex);
    replaced = m_AnnouncementMap.count(id) != 0;
    // Each started timer gets a fresh number, which travels as the timer's context and comes back
    // to NotifyOverTime, where it tells the current timer from an older one with the same key.
    generation = ++m_nTimerGeneration;
    // Stored before the timer is started, so even an immediate time-out finds its entry.
    m_AnnouncementMap[id] = PendingAnnouncement{announcement, delay - step, generation};
  }
  const std::string key = std::to_string(id);
  // The old timer still occupies the key, so it has to be stopped before the new one is started.
  if (replaced) {
    PALVO_LOG_DETAIL("MSG_TIMER_STOP nAnnouncementID = %lld", static_cast<long long>(id));
    StopTimer(key);
  }
  PALVO_LOG_DETAIL("MSG_TIMER_START nStartTime = %lld", static_cast<long long>(delay));
  StartTimer(key, step, generation);
}

int CWebManagerController::NotifyOverTime(const char* key, void* context) {
  std::int64_t id = 0;
  if (!ParseAnnouncementKey(key, id)) return 0;
  // The context is a number in the form of a pointer and must not be dereferenced.
  const auto generation = reinterpret_cast<std::uintptr_t>(context);
  MAnnouncementMessage due;
  std::int32_t step = 0;
  std::uintptr_t next = 0;
  {
    std::lock_guard<std::mutex> lock(m_announcementMutex);
    const auto it = m_AnnouncementMap.find(id);
    // A timer of a copy that was replaced or dropped finds nothing.
    if (it == m_AnnouncementMap.end() || it->second.generation != generation) return 0;
    if (it->second.remaining > 0) {
      step = static_cast<std::int32_t>(std::min<std::int64_t>(it->second.remaining, wm::kLongestTimerStep));
      it->second.remaining -= step;
      // The next step gets a new generation too, so a repeated time-out of the finished step no
      // longer matches and cannot shorten the delay twice.
      next = it->second.generation = ++m_nTimerGeneration;
    } else {
      // Taken out and erased under the lock, so one announcement is shown once even if two
      // time-outs arrive together; the posting itself happens after the unlock.
      due = std::move(it->second.message);
      m_AnnouncementMap.erase(it);
    }
  }
  // A remaining delay above 0 always gives a step of at least 1, so step 0 can only mean that the
  // announcement is due.
  if (step > 0)
    StartTimer(key, step, next);
  else
    ShowAnnouncement(due);
  return 0;
}

void CWebManagerController::ShowAnnouncement(const MAnnouncementMessage& announcement) {
  PALVO_LOG_DETAIL(
      "CLIENT-->UI MSG_UI_WEBMANAGER_ADDANNOUNCEMENT_RESPONSE nAnnouncementID = %lldnAnnouncementType = "
      "%d sAnnouncementName = %s sAnnouncementUrl = %s nIssueTime = %lld",
      static_cast<long long>(announcement.nannouncementid()), announcement.nannouncementtype(),
      announcement.sannouncementname().c_str(), announcement.sannouncementurl().c_str(),
      static_cast<long long>(announcement.nissuetime()));
  ParamXml list;
  list.AddLongLong(announcement.nannouncementid())
      .AddInt(announcement.nannouncementtype())
      .AddString(announcement.sannouncementname())
      .AddString(announcement.sannouncementurl())
      .AddLongLong(announcement.nissuetime());
  PostEvent(hubrix::msg::kOnImSysNoticeReport, list.ToString());
}

void CWebManagerController::StartTimer(const std::string& key, std::int32_t seconds,
                                       std::uintptr_t generation) {
  ParamXml list;
  // The media type matches the one registered for NotifyOverTime, and the generation is carried in
  // the pointer parameter, which a uintptr_t fits by definition.
  list.AddInt(wm::kMediaType)
      .AddString(key)
      .AddInt(seconds)
      .AddPointer(reinterpret_cast<const void*>(generation));
  PostEvent(hubrix::msg::kTimerStart, list.ToString());
}

// The stop is only posted, so a time-out already on its way can still arrive afterwards;
// NotifyOverTime discards it by its generation.
void CWebManagerController::StopTimer(const std::string& key) {
  ParamXml list;
  list.AddString(key);
  PostEvent(hubrix::msg::kTimerStop, list.ToString());
}

void CWebManagerController::DropAnnouncements() {
  std::vector<std::int64_t> dropped;
  {
    std::lock_guard<std::mutex> lock(m_announcementMutex);
    // The ids are copied out first so that the stop requests can be posted without holding
    // m_announcementMutex.
    for (const auto& [id, pending] : m_AnnouncementMap) dropped.push_back(id);
    m_AnnouncementMap.clear();
  }
  // Their timers would keep the keys busy, so a new copy could not start one.
  for (const std::int64_t id : dropped) StopTimer(std::to_string(id));
}

// Counts the announcements whose delay is still running, including those between two timer steps;
// one shown at once is never in the map.
std::size_t CWebManagerController::CountPendingAnnouncements() const {
  std::lock_guard<std::mutex> lock(m_announcementMutex);
  return m_AnnouncementMap.size();
}
