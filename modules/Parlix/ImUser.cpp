/*
 * Runs the signed-in user's side of an IM session, between the message bus, the signalling
 * connection and the status channels. A login stores the account and asks for a connection; the
 * connect result sends the login envelope, and the server's answer comes back through the envelope
 * dispatcher to the GUI. Status channels are keyed by decimal user ids: opening one sends a
 * route-table apply, and once the own apply is written the status and the video devices are
 * announced. Registration has to come first, and uninitializing does nothing without it. Handlers
 * run on pool and network threads, so m_stateMutex guards the online status, its text and the own
 * profile record, and is released before anything is sent or posted.
 */
#include "ImUser.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "ModuleEntry.h"
#include "ProtoUtil.h"
#include "UserCmdSerializer.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/BufferParser.h"

PALVO_MODULE_ENTRY(ImUser)

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced
constexpr int kBusinessIM = 2;    // BT_IM

// A decimal integer as the GUI writes it; 0 when the text is not one.
int DecimalOrZero(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over: "+5" gives
  // 5.
  if (!text.empty() && *begin == '+') ++begin;
  // A number outside the range of int, such as 3000000000, fails here as well and gives 0.
  if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

namespace parlix {

// Turns a failed server result into the GUI's login code. The caller tests for success first,
// because a success passed in here would come out as a wrong account.
int LoginFailureCode(int serverResult) {
  if (serverResult == ERESULTCODE_FAILURE_ORGDISABLED) return kLoginOrgDisabled;
  // ERESULTCODE_FAILURE_IMLOGIN and every result without a code of its own:
  // the GUI reads 0 as success, so nothing failed may reach it as 0.
  return kLoginWrongAccount;
}

// Takes 1 to 64 ASCII letters, digits, underscores or hyphens. Dots and slashes are outside the
// set, so neither ".." nor a path with a separator passes. The ranges are compared directly, which
// keeps the result independent of the locale.
bool IsPlainDbid(const std::string& dbid) {
  if (dbid.empty() || dbid.size() > 64) return false;
  for (const char c : dbid) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// The test of the first character turns away a minus sign, which std::from_chars would take, and
// the ptr test turns away trailing text: "42" gives 42, while "-42" and "42x" give false. userId
// is written only on success, so a refusal leaves the caller's value as it was.
bool ParseUserMediaID(const std::string& mediaId, std::int64_t& userId) {
  if (mediaId.empty() || mediaId.front() < '0' || mediaId.front() > '9') return false;
  std::int64_t value = 0;
  const char* end = mediaId.data() + mediaId.size();
  const auto [ptr, ec] = std::from_chars(mediaId.data(), end, value);
  if (ec != std::errc() || ptr != end) return false;
  userId = value;
  return true;
}

}  // namespace parlix

ImUser::ImUser() = default;

ImUser::~ImUser() { PALVO_LOG_DETAIL("ImUser::~ImUser"); }

// Sets up both base controllers, then the object's own handlers, then the strategies.
// m_bRegistered is set last and is what OnUninitialize looks at.
bool ImUser::RegisterMessages() {
  using hubrix::MakeHandler;
  namespace msg = hubrix::msg;
  const int pool = hubrix::pool::kCore;
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);

  // The web calls use the SOAP client: it is made before they are registered.
  m_pSoapProxy = std::make_unique<parlix::soap::WebManagementSoapClient>();
  // The value in the inner braces of some rows is a filter, and it has to match what the request
  // that causes the message carries: onGetVideoMsg starts its timer with kTimerFilter, and
  // vOnOpenOK starts the heartbeat with kMediaTypeIMStatus. Changing one side alone would cut the
  // handler off.
  const Fundara::HandlerEntry rows[] = {
      {msg::kImLogin, MakeHandler<&ImUser::Login>(pool), "ImUser::Login", pool},
      {msg::kQuickLogin, MakeHandler<&ImUser::QuickLogin>(pool), "ImUser::QuickLogin", pool},
      // 190 is invoked: it runs on the thread of the DB channel.
      {msg::kRecvDBMediaMsg, MakeHandler<&ImUser::OnRecvDBMediaMsg>(), "ImUser::OnRecvDBMediaMsg", pool},
      {msg::kImSearchUsers, MakeHandler<&ImUser::SearchMember>(pool), "ImUser::SearchMember", pool},
      // Friend groups and friends (ImUserFriends.cpp).
      {msg::kGroupCreate, MakeHandler<&ImUser::CreateGroup>(pool), "ImUser::CreateGroup", pool},
      {msg::kGroupModify, MakeHandler<&ImUser::ModifyGroupInfo>(pool), "ImUser::ModifyGroupInfo", pool},
      {msg::kGroupDestroy, MakeHandler<&ImUser::DelGroup>(pool), "ImUser::DelGroup", pool},
      {msg::kGroupInviteUsers, MakeHandler<&ImUser::InviteJoinGroup>(pool), "ImUser::InviteJoinGroup", pool},
      {msg::kGroupMoveUserTo, MakeHandler<&ImUser::MoveUserToGroup>(pool), "ImUser::MoveUserToGroup", pool},
      {msg::kGroupAcceptInvite, MakeHandler<&ImUser::AcceptInviteJoinGroup>(pool),
       "ImUser::AcceptInviteJoinGroup", pool},
      {msg::kGroupRefuseInvite, MakeHandler<&ImUser::RefuseInviteJoinGroup>(pool),
       "ImUser::RefuseInviteJoinGroup", pool},
      {msg::kGroupKickUser, MakeHandler<&ImUser::DelGroupUser>(pool), "ImUser::DelGroupUser", pool},
      // The GUI's requests carry no envelope: the business filter lets them by.
      {msg::kImCreatePhoneFriend,
       MakeHandler<&ImUser::CreatePhoneFriend>(pool),
       "ImUser::CreatePhoneFriend",
       pool,
       {kBusinessIM}},
      {msg::kImDeletePhoneFriend,
       MakeHandler<&ImUser::DestroyPhoneFriend>(pool),
       "ImUser::DestroyPhoneFriend",
       pool,
       {kBusinessIM}},
      {msg::kImUpdatePhoneFriend,
       MakeHandler<&ImUser::UpdatePhoneFriend>(pool),
       "ImUser::UpdatePhoneFriend",
       pool,
       {kBusinessIM}},
      {msg::kGetIMUserBaseMessage, MakeHandler<&ImUser::GetIMUserBaseMessage>(),
       "ImUser::GetIMUserBaseMessage", pool},
      {msg::kImChangeMyStatus, MakeHandler<&ImUser::ChangeMyStatus>(pool), "ImUser::ChangeMyStatus", pool},
      {msg::kImGetUserBaseInfo, MakeHandler<&ImUser::GetUserBaseInfo>(pool), "ImUser::GetUserBaseInfo", pool},
      {msg::kImChangeMyBaseInfo, MakeHandler<&ImUser::ModifyBaseInfo>(pool), "ImUser::ModifyBaseInfo", pool},
      {msg::kImChangeFriendMemoName, MakeHandler<&ImUser::modifyCommentName>(pool),
       "ImUser::modifyCommentName", pool},
      {msg::kWebManagerOperUser, MakeHandler<&ImUser::WebManagerOperUser>(pool), "ImUser::WebManagerOperUser",
       pool},
      {msg::kUpdateAvatar, MakeHandler<&ImUser::UpdateAvatar>(pool), "ImUser::UpdateAvatar", pool},
      {msg::kUpdateSMS, MakeHandler<&ImUser::UpdateSMS>(pool), "ImUser::UpdateSMS", pool},
      {msg::kOnVideoEnumDevices, MakeHandler<&ImUser::onGetVideoMsg>(pool), "ImUser::onGetVideoMsg", pool},
      {msg::kTimerOverTime,
       MakeHandler<&ImUser::OnTimerOverTime>(),
       "ImUser::OnTimerOverTime",
       pool,
       {parlix::kTimerFilter}},
      {msg::kOnImConnectResult, MakeHandler<&ImUser::OnC2SConnect>(pool), "ImUser::OnC2SConnect", pool},
      {msg::kSendIMMediaData, MakeHandler<&ImUser::SendIMMediaData>(), "ImUser::SendIMMediaData", pool},
      {msg::kCreateIMChannel, MakeHandler<&ImUser::CreateIMChannel>(pool), "ImUser::CreateIMChannel", pool},
      {msg::kHeartBeatOverTime,
       MakeHandler<&ImUser::OnHeartBeatOverTime>(pool),
       "ImUser::OnHeartBeatOverTime",
       pool,
       {parlix::kMediaTypeIMStatus}},
      {msg::kHeartBeatSend,
       MakeHandler<&ImUser::SendHeartBeat>(pool),
       "ImUser::SendHeartBeat",
       pool,
       {parlix::kMediaTypeIMStatus}},
      {msg::kRecvQuarvMessage,
       MakeHandler<&ImUser::OnRecvMessage>(pool),
       "ImUser::OnRecvMessage",
       pool,
       {kBusinessIM}},
      // The web-management calls (ImUserWebCalls.cpp).
      {msg::kImCreateValidateCode, MakeHandler<&ImUser::CreateValidateCode>(pool),
       "ImUser::CreateValidateCode", pool},
      {msg::kImRegisterPhoneUser, MakeHandler<&ImUser::RegisterPhoneUser>(pool), "ImUser::RegisterPhoneUser",
       pool},
      {msg::kImUpdateUserPwd, MakeHandler<&ImUser::UpdatePhoneUserPwd>(pool), "ImUser::UpdatePhoneUserPwd",
       pool},
  };
  m_handlers.Register(m_core, this, rows);

  m_contacters.RegisterMessages(m_core);
  m_audio.RegisterMessages(m_core);
  // The video strategy lets a peer watch this client's screen only for a
  // share that the application-sharing strategy holds as accepted.
  m_video.SetAppShareConsent(&m_appShare);
  // The hook lets the application-sharing strategy open and close the screen video through
  // m_video. Both branches pass the same session, host, device and nid, so a close names what the
  // open named. It is set before either strategy registers its messages, so no message can find it
  // missing. It captures this and must not be called after the object is gone.
  m_appShare.SetVideoHook([this](bool open, std::int64_t host, const std::string& device, std::int32_t nid) {
    if (open)
      m_video.InviteVideoChat(parlix::appshare::kVideoSession, host, device, false, nid);
    else
      m_video.CloseVideoChat(parlix::appshare::kVideoSession, host, device, false, nid);
  });
  m_video.RegisterMessages(m_core);
  m_file.RegisterMessages(m_core);
  m_chat.RegisterMessages(m_core);
  m_webManager.RegisterMessages(m_core);
  m_appShare.RegisterMessages(m_core);
  m_bRegistered = true;
  return true;
}

// Undoes RegisterMessages; a second call, or one without a registration, returns at once. The bus
// handlers are removed before the SOAP client is destroyed, since the web calls work through that
// client.
void ImUser::OnUninitialize() {
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  m_contacters.UnregisterMessages();
  m_audio.UnregisterMessages();
  m_video.UnregisterMessages();
  m_file.UnregisterMessages();
  m_chat.UnregisterMessages();
  m_webManager.UnregisterMessages();
  m_appShare.UnregisterMessages();
  CGlobalController::Uninitialize();
  // The object may go right after this: once it returns no status
  // connection calls back.
  CloseAllConnections();
  m_pSoapProxy.reset();
  m_bRegistered = false;
}

// Only stores the request and asks for a connection. The account and the password leave later,
// when OnC2SConnect builds the login message from these members, so they have to be set before the
// post. Null texts are taken as empty.
int ImUser::Login(const char* szUser, const char* szPassword, std::int32_t nOnlineStatus,
                  std::int32_t nUEType, const char* szUIID, bool bAnonymous) {
  const std::string user = szUser ? szUser : "";
  // The password is logged as a fixed mask, which does not show its length either.
  PALVO_LOG_DETAIL("ImUser::Login szUser = %s szPasswd = %s nOnlineStatus = %d, eUEType = %dbAnonymous = %d",
                   user.c_str(), "****", nOnlineStatus, nUEType, bAnonymous ? 1 : 0);
  m_sAccount = user;
  m_sPassword = szPassword ? szPassword : "";
  {
    // A new session starts without the last one's status text.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nOnlineStatus = nOnlineStatus;
    m_sStatusDesc.clear();
  }
  m_bAnonymous = bAnonymous;
  SetLoginRequest(nUEType, szUIID ? szUIID : "");
  m_pCore->Post(hubrix::msg::kConnectC2S, static_cast<const char*>(nullptr), false, kUnforcedPool);
  return 0;
}

// Logs in as a guest: no password, status 1, and the UIID the controller already holds. From the
// post onwards it takes the same path as Login.
int ImUser::QuickLogin(const char* szAccount, std::int64_t nUserID, std::int32_t nUEType) {
  PALVO_LOG_DETAIL("ImUser::QuickLogin nUserID = %lld", static_cast<long long>(nUserID));
  // Quick entries ask for a guest login each. One asked for while the guest
  // session is up would log in again under a new guest id and lose the
  // entry the first login already sent; the session serves it instead.
  if (m_bAnonymous && m_bGuestSession && (nUserID == 0 || nUserID == GetUserID())) {
    PALVO_LOG_DETAIL("ImUser::QuickLogin: the guest session is up, no second login");
    return 0;
  }
  m_sAccount = szAccount ? szAccount : "";
  m_sPassword.clear();
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nOnlineStatus = 1;
    m_sStatusDesc.clear();
  }
  m_bAnonymous = true;
  SetLoginRequest(nUEType, GetUIID());
  {
    // The user id has a lock of its own, m_dataMutex. It is stored before the post because
    // BuildLoginMessage reads it when the connection is up. A value of 0 also clears the id of an
    // earlier login, so none is sent.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = nUserID;
  }
  m_pCore->Post(hubrix::msg::kConnectC2S, static_cast<const char*>(nullptr), false, kUnforcedPool);
  return 0;
}

// Builds the login envelope from what Login or QuickLogin stored. Optional values are left unset
// rather than sent as 0 or as an empty account.
QuarvMessage ImUser::BuildLoginMessage() const {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  MLoginMessage* login = envelope.mutable_mloginmsg();
  login->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login->mutable_muserbasemsg();
  // Protobuf enum setters expect a declared value, so the UE type is checked first, and one the
  // protocol does not know is left out.
  if (EUETYPE_IsValid(GetUEType())) user->set_euetype(static_cast<EUETYPE>(GetUEType()));
  const std::int64_t userId = GetUserID();
  if (userId != 0) user->set_nuserid(userId);
  user->set_eaccounttype(m_bAnonymous ? EACCOUNTTYPE_ANONYMOUS : EACCOUNTTYPE_REGISTER);
  if (!m_sAccount.empty()) user->set_saccount(m_sAccount);
  // Set even when it is empty, as it is for a guest, so the field is present in the message.
  user->set_spassword(m_sPassword);
  return envelope;
}

// Second step of a login: sends the login message once the connection is up. With a result other
// than 0 nothing is sent, and nothing is reported to the GUI from here.
int ImUser::OnC2SConnect(std::int32_t nRetValue) {
  PALVO_LOG_DETAIL("ImUser::OnC2SConnect nRetValue = %d", nRetValue);
  if (nRetValue != 0) return 0;
  const QuarvMessage envelope = BuildLoginMessage();
  const std::string bytes = palvo::proto::SerializePartial(envelope);
  ParamXml list;
  // Serialized protobuf may contain zero bytes, so the length goes along with the pointer.
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_pCore->Post(hubrix::msg::kSendQuarvMessage, list.ToString(), false, kUnforcedPool);
  // The envelope holds the password, so a redacted form is logged.
  PALVO_LOG_DETAIL("Request.... %s", palvo::proto::RedactedShortDebugString(envelope).c_str());
  return 0;
}

// Sorts the signalling server's envelopes by type. Login and data envelopes are passed on only
// when they carry the matching sub-message, and types without a case are ignored. The envelope
// belongs to the caller and is used only during the call here.
int ImUser::OnRecvMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr) return 0;
  switch (envelope->etype()) {
    case EMESSAGETYPE_LOGIN:
      if (!envelope->has_mloginmsg()) break;
      // Failed logins come this way too: the operation type only says what the answer is about,
      // and OnLoginResponse looks at the result.
      if (envelope->mloginmsg().eloginopertype() == ELOGINOPERTYPE_LOGIN)
        OnLoginResponse(*envelope);
      else if (envelope->mloginmsg().eloginopertype() == ELOGINOPERTYPE_LOGOUT)
        OnServerLogout();
      break;
    case EMESSAGETYPE_DATAOPER:
      // The media type decides who gets the address answer: status channels are opened by this
      // class, chat channels by m_chat.
      if (envelope->has_mdataopermsg() && envelope->mdataopermsg().emediatype() == parlix::kMediaTypeIMStatus)
        OnStatusChannelAddress(*envelope);
      if (envelope->has_mdataopermsg() && envelope->mdataopermsg().emediatype() == parlix::kMediaTypeChat)
        m_chat.OnRecvMessage(*envelope);
      break;
    case EMESSAGETYPE_MANAGERFRIENDS:
      OnManagerFriends(*envelope);
      break;
    default:
      break;
  }
  return 0;
}

// Every outcome of OnLoginResponse is reported through here. The receiver reads the parameters by
// position: user id, online status, server time, DBID, result. A failure carries an empty DBID.
void ImUser::PostLoginResult(std::int64_t userId, std::int64_t serverTime, const std::string& dbid,
                             int result) {
  ParamXml list;
  list.AddLongLong(userId).AddInt(GetOnlineStatus()).AddLongLong(serverTime).AddString(dbid).AddInt(result);
  m_pCore->Post(hubrix::msg::kOnImLogin, list.ToString(), false, kUnforcedPool);
}

// There are three outcomes. A refused login is reported with a mapped code, an accepted one with
// an unusable DBID is reported as failed and its session ended, and an accepted one with a plain
// DBID sets the user folder and reports success.
void ImUser::OnLoginResponse(const QuarvMessage& envelope) {
  const MLoginMessage& login = envelope.mloginmsg();
  const std::int64_t serverTime = login.nservertime();
  if (!palvo::proto::IsSuccess(envelope)) {
    const int code = parlix::LoginFailureCode(envelope.eresult());
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGIN_RESPONSE eResult = %d nResult = %d",
                     static_cast<int>(envelope.eresult()), code);
    // A failure reports the id from the server's answer; the other outcomes report the id held by
    // the controller.
    PostLoginResult(login.muserbasemsg().nuserid(), serverTime, std::string(), code);
    return;
  }
  const std::string dbid = login.sdbid();
  if (!parlix::IsPlainDbid(dbid)) {
    // The DBID names the user's work folder; anything but a plain name
    // could point the folder elsewhere.
    PALVO_LOG_ERROR("ImUser::OnLoginResponse refused a DBID that is not a plain name (%zu bytes)",
                    dbid.size());
    PostLoginResult(GetUserID(), serverTime, std::string(), parlix::kLoginWrongAccount);
    // The server thinks the login succeeded: end that session, without a
    // logout event after the failure the GUI has just been given.
    m_pCore->Post(hubrix::msg::kEndSession, static_cast<const char*>(nullptr), false, kUnforcedPool);
    return;
  }
  // The folder is set before the success is posted, so whoever handles the login message finds it
  // already in place.
  m_pCore->SetUserDir(dbid.c_str());
  const std::int64_t userId = GetUserID();
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGIN_RESPONSE m_nUserID = %lld, nServerTime = %lld",
                   static_cast<long long>(userId), static_cast<long long>(serverTime));
  PostLoginResult(userId, serverTime, dbid, parlix::kLoginOk);
  if (GetAccountType() == EACCOUNTTYPE_ANONYMOUS) {
    // A guest has no profile on the server: build it from the account.
    MFriendDescMessage desc;
    MUserBaseMessage* user = desc.mutable_muserbasemsg();
    user->set_nuserid(userId);
    // The account text given to QuickLogin or Login serves as the guest's display name.
    user->set_snickname(m_sAccount);
    user->set_eaccounttype(EACCOUNTTYPE_ANONYMOUS);
    ReportUserBaseInfo(desc);
  }
}

// Only tells the GUI that the server ended the login. Channels, friend book and guest flag are
// left alone here; onSignalDisConnect takes care of them when the signalling connection goes.
void ImUser::OnServerLogout() {
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGOUT_RESPONSE reason = %s", "LOGINAGAIN");
  ParamXml list;
  list.AddInt(1);
  m_pCore->Post(hubrix::msg::kOnImLogout, list.ToString(), false, kUnforcedPool);
}

// Reports a profile to the GUI and, when it is the own one, keeps it as the own record and asks
// for the avatar.
void ImUser::ReportUserBaseInfo(const MFriendDescMessage& desc) {
  const MUserBaseMessage& user = desc.muserbasemsg();
  judo::Element element("user");
  CUserCmdSerializer::WriteUser(user, element);
  const std::string text = element.ToString();
  // The text is written a second time from a redacted copy, so the GUI gets the full profile while
  // the log does not show its secrets.
  MUserBaseMessage logged = user;
  palvo::proto::RedactSecrets(logged);
  judo::Element loggedElement("user");
  CUserCmdSerializer::WriteUser(logged, loggedElement);
  PALVO_LOG_DETAIL("CLIENT--->UI MSG_UI_IM_UPDATEBASEINFO_RESPONSE --%s", loggedElement.ToString().c_str());
  PostBaseInfo(user.nuserid(), text);
  // Other users' profiles stop here; going on would overwrite the own record with theirs.
  if (user.nuserid() != GetUserID()) return;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // The assignment replaces the whole record, including whatever UpdateAvatar or UpdateSMS
    // stored before. The server id and the UE type are then set from the running session, whatever
    // the profile carried.
    m_ownBaseRecord = user;
    m_ownBaseRecord.set_nserverid(GetServerID());
    if (EUETYPE_IsValid(GetUEType())) m_ownBaseRecord.set_euetype(static_cast<EUETYPE>(GetUEType()));
  }
  ParamXml avatar;
  avatar.AddString(text);
  m_pCore->Post(hubrix::msg::kGetFriendAvatar, avatar.ToString(), false, kUnforcedPool);
  // The SIP account (196) is not posted: nothing handles it, and the
  // parameter list would carry the SIP password.
}

int ImUser::GetOnlineStatus() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_nOnlineStatus;
}

// Returns a copy made under the lock, so the caller can serialize it while other threads go on
// changing the record.
MUserBaseMessage ImUser::GetOwnBaseRecord() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_ownBaseRecord;
}

// From here until onSignalDisConnect, a QuickLogin with id 0 or the current user id is served by
// the running guest session. After a login with an account the flag is false, and QuickLogin
// starts a new login.
void ImUser::onLoginSuccess() {
  m_bGuestSession = m_bAnonymous;
  CMediaController::onLoginSuccess();
}

// Losing the signalling connection ends the session. The guest flag has to go, or the next
// QuickLogin would be answered by a session that is no longer there. The online status and its
// text are kept.
void ImUser::onSignalDisConnect() {
  PALVO_LOG_DETAIL("ImUser::onSignalDisConnect() .....");
  m_bGuestSession = false;
  m_friendBook.Clear();
  CloseAllMediaChannels();
}

// Sends one serialized message over the status connections. The result is 0 whether or not
// anything was sent, so the caller cannot tell from it.
int ImUser::SendIMMediaData(hubrix::Bytes data) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  MediaProxyMap* map = nullptr;
  // The lock is held until the method returns, so the map cannot change between finding the proxy
  // and sending on it.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
  // Without an open channel the message is dropped, not queued. A status set this early still
  // reaches the server, because vOnWriteDataOK announces the stored one when the own channel has
  // applied.
  if (map == nullptr || map->empty()) return 0;
  // The channel whose media id sorts first carries every IM message.
  map->begin()->second->vSendData(reinterpret_cast<const char*>(data.data), data.size);
  return 0;
}

// Calls the handler directly instead of posting, so the send happens on the caller's thread while
// the local buffer is still alive.
void ImUser::SendIMMessage(const MIMTransMessage& message) {
  const std::string bytes = palvo::proto::SerializePartial(message);
  SendIMMediaData(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                static_cast<std::int32_t>(bytes.size())});
}

// Answers the request of the heartbeat that vOnOpenOK started. The beat takes the same path as
// other IM messages, so it too is dropped when no channel is open.
int ImUser::SendHeartBeat(const char*) {
  MIMTransMessage beat;
  beat.set_bheartbeat(true);
  SendIMMessage(beat);
  return 0;
}

// Supplies the first bytes of a new channel: a route-table apply in the own user's name for the
// user given by the media id. vOnWriteDataOK later recognises the same message when its write is
// reported.
void ImUser::vGetConnectData(const std::string& sMediaID, std::string& out) {
  MIMTransMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(GetUserID());
  table->set_bserver(false);
  table->add_smediaidlist(sMediaID);
  out = palvo::proto::SerializePartial(apply);
  // The channel layer sends these bytes next. Mark the user now, not at the
  // write report: the server answers an apply at once (a watched user who is
  // online), and that answer can be read before the report arrives.
  std::int64_t userId = 0;
  // A media id that is not a plain user number still gets its apply, but no user is marked for it.
  if (parlix::ParseUserMediaID(sMediaID, userId)) m_contacters.OnStatusChannelApplied(userId);
}

void ImUser::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  OpenStatusChannel(sMediaID, sIP, nPort);
}

// Starts the heartbeat for the status connections and opens the web management channels. The
// heartbeat service answers with kHeartBeatSend and kHeartBeatOverTime, which reach SendHeartBeat
// and OnHeartBeatOverTime.
void ImUser::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  PALVO_LOG_DETAIL("ImUser::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(parlix::kMediaTypeIMStatus)
      .AddInt(parlix::kStatusHeartBeatPeriod)
      .AddInt(parlix::kStatusHeartBeatMisses)
      .AddPointer(nullptr);
  m_pCore->Post(hubrix::msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
  m_webManager.OpenChannelsForIDs({GetUserID(), 0});
}

// Releases the users of a closed connection and stops the heartbeat. The inner block ends the map
// lock before the stop is invoked, so the other handler does not run under it.
void ImUser::vOnCloseConnect(CMediaProxy* pProxy) {
  {
    // The users of this connection are not applied until their channels
    // reopen and apply again.
    MediaProxyMap* map = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
    if (map != nullptr) {
      for (const auto& [mediaId, proxy] : *map) {
        std::int64_t userId = 0;
        // Several media ids can share one connection, so the whole map is searched. With 42 and 57
        // on the closed proxy and 60 on another, 42 and 57 are released and 60 stays applied.
        if (proxy.get() == pProxy && parlix::ParseUserMediaID(mediaId, userId))
          m_contacters.OnStatusChannelReleased(userId);
      }
    }
  }
  ParamXml key;
  key.AddCString(parlix::kHeartBeatKey);
  m_pCore->Invoke(hubrix::msg::kHeartBeatStop, key.ToString());
}

int ImUser::CreateIMChannel(std::int64_t nUserID) {
  CreateMediaChannel(parlix::kMediaTypeIMStatus, nUserID);
  return 0;
}

int ImUser::OnHeartBeatOverTime(const char*) {
  PALVO_LOG_DETAIL("ImUser::OnHeartBeatOverTime: closing the status connections");
  ParamXml key;
  key.AddCString(parlix::kHeartBeatKey);
  // The stop is invoked and so takes effect before the channels are reopened below. A posted stop
  // could arrive after the start that vOnOpenOK posts for a new connection and end that heartbeat.
  m_pCore->Invoke(hubrix::msg::kHeartBeatStop, key.ToString());
  // A silent server leaves the connections up but dead: drop them and
  // open their channels again on fresh connections, as after a server close.
  std::vector<CMediaProxyRef> proxies;
  {
    MediaProxyMap* map = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
    // Users sharing a connection repeat its proxy in the map. With 42 and 57 on A and 60 on B, the
    // list becomes A, B, so no connection is closed twice.
    std::set<CMediaProxy*> seen;
    if (map != nullptr)
      for (const auto& [mediaId, proxy] : *map)
        if (seen.insert(proxy.get()).second) proxies.push_back(proxy);
  }
  for (const CMediaProxyRef& proxy : proxies) {
    std::vector<std::string> mediaIds;
    // The ids, the address and the port are collected before the close, because the reopening
    // needs them.
    TakeMediaIDsOfProxy(proxy.get(), mediaIds);
    const std::string ip = proxy->GetIP();
    const int port = proxy->GetPort();
    proxy->CloseConnect();
    for (const std::string& id : mediaIds) {
      std::int64_t userId = 0;
      // The release is done here from the collected ids and does not rely on vOnCloseConnect,
      // which finds its users through the proxy map.
      if (parlix::ParseUserMediaID(id, userId)) m_contacters.OnStatusChannelReleased(userId);
    }
    // With reconnecting switched off the users are still released, but their channels stay closed.
    if (!IsReconnectOn()) continue;
    for (const std::string& id : mediaIds) reCreateMediaChannel(id, ip, port);
  }
  return 0;
}

// Opens channels of one media type for a list of ids. Without a user id nothing is opened, since
// the apply of a status channel has to name the own user.
void ImUser::CreateMediaChannels(int mediaType, const std::vector<std::string>& ids) {
  if (ids.empty() || GetUserID() == 0) return;
  if (mediaType == parlix::kMediaTypeIMStatus) {
    std::string ip;
    int port = 0;
    GetMediaServerAddr(parlix::kMediaTypeIMStatus, ip, port);
    // The ids are not remembered, so the caller has to ask again once an address is known.
    if (ip.empty() || port == 0) {
      PALVO_LOG_DETAIL("ImUser::CreateMediaChannels: no status server configured yet");
      return;
    }
    OpenStatusChannels(ids, ip, port);
  }
  if (mediaType == parlix::kMediaTypeChat) m_chat.OpenChatChannels(ids);
}

void ImUser::CreateMediaChannel(int mediaType, std::int64_t id) {
  CreateMediaChannels(mediaType, {std::to_string(id)});
}

void ImUser::OpenStatusChannels(const std::vector<std::string>& mediaIds, const std::string& ip, int port) {
  for (const std::string& id : mediaIds) OpenStatusChannel(id, ip, port);
}

// Channels that were asked for, announced by the server or reopened after a loss all pass through
// here, and so get the same options and transport.
void ImUser::OpenStatusChannel(const std::string& mediaId, const std::string& ip, int port) {
  PALVO_LOG_DETAIL("ImUser::OpenStatusChannel sMediaID = %s sIP = %s nPort = %d", mediaId.c_str(), ip.c_str(),
                   port);
  createMediaChannelLocked(mediaId, ip, port, true, false, IO_SERVICE_TCP);
}

// Opens status channels at an address sent by the signalling server. Only the first address of the
// list is used, for every media id in the message.
void ImUser::OnStatusChannelAddress(const QuarvMessage& envelope) {
  if (!palvo::proto::IsSuccess(envelope)) return;
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.mipaddrmsglist_size() == 0) return;  // no address to open on
  const MIpAddrMessage& addr = oper.mipaddrmsglist(0);
  // The port arrives as a plain integer and must be from 1 to 65535, so 0 and 70000 are both
  // refused.
  if (addr.sip().empty() || addr.nport() <= 0 || addr.nport() > 65535) return;
  const std::vector<std::string> ids(oper.smediaidlist().begin(), oper.smediaidlist().end());
  OpenStatusChannels(ids, addr.sip(), addr.nport());
}

// Handles one message from a status connection, on its network thread. The order counts: sign of
// life first, then heartbeats are dropped, then notices about the own user are taken out, and only
// the rest is sorted by type.
void ImUser::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  MIMTransMessage message;
  // A negative length is refused before the cast, which would turn -1 into a huge size.
  if (length < 0 || !palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  ParamXml key;
  key.AddCString(parlix::kHeartBeatKey);
  // Whatever parses counts as a sign of life, not just a heartbeat, so a busy connection does not
  // run into the timeout.
  m_pCore->Invoke(hubrix::msg::kHeartBeatRecv, key.ToString());
  if (message.bheartbeat()) return;
  PALVO_LOG_DETAIL("ImUser::vOnRecvNetData mIMTransMsg.DebugString() = %s",
                   palvo::proto::RedactedShortDebugString(message).c_str());
  const std::int64_t ownId = GetUserID();
  const int type = message.eimtype();
  // Notices about the own user stay out of the contact table. A status such as 1 is merely
  // dropped, while a status of 0 or a leave notice makes the client announce itself again.
  if ((type == IMDATATYPE_STATUS || type == IMDATATYPE_LEAVE) && message.nuserid() == ownId) {
    // The server thinks we are gone: announce the current status again.
    if (type == IMDATATYPE_LEAVE || message.mimstatusdesc().nstatus() == 0) AnnounceMyStatusAgain();
    return;
  }
  switch (type) {
    case IMDATATYPE_STATUS:
      // The return value can be dropped: a notice about a user whose channel is not applied has
      // already been ignored by the table.
      m_contacters.UpdateContacterStatus(
          message.nuserid(), message.euetype(), std::to_string(message.nserverid()),
          message.mimstatusdesc().nstatus(), message.mimstatusdesc().sstatusdesc());
      break;
    case IMDATATYPE_BASEINFO:
      OnRecvUserBaseInfo(message);
      break;
    case IMDATATYPE_USERVIDEO: {
      // The own device list, which OnTimerOverTime sends, is not reported back to the GUI as a
      // remote user's.
      if (message.nuserid() == ownId) break;
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_VIDEO_REMOTEUSERVIDEODEVICE_RESPONSE sVideoDesc = %s",
                       message.svideodesc().c_str());
      ParamXml list;
      list.AddLongLong(message.nuserid()).AddString(message.svideodesc());
      m_pCore->Post(hubrix::msg::kOnVideoUserDevices, list.ToString(), false, kUnforcedPool);
      break;
    }
    case IMDATATYPE_LEAVE:
      m_contacters.UpdateContacterStatus(message.nuserid(), message.euetype(), std::string(), 0,
                                         std::string());
      break;
    case IMDATATYPE_CHANGEAVATAR: {
      ParamXml list;
      list.AddLongLong(message.nuserid())
          .AddString(message.mavatardescmsg().savatarname())
          .AddBool(message.mavatardescmsg().bsystemavatar())
          .AddString(message.mavatardescmsg().savatarlocation());
      m_pCore->Post(hubrix::msg::kUpdateFriendAvatar, list.ToString(), false, kUnforcedPool);
      break;
    }
    case IMDATATYPE_CONF: {
      // Only the conference part is passed on, serialized afresh, so the receiver parses that
      // inner message and not the whole one.
      const std::string bytes = palvo::proto::SerializePartial(message.mconfnotifymsg());
      ParamXml list;
      list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
      m_pCore->Post(hubrix::msg::kNotifyConf, list.ToString(), false, kUnforcedPool);
      break;
    }
    case IMDATATYPE_GROUP: {
      ParamXml list;
      // Here the received bytes go on unchanged, so the receiver parses the whole IM message
      // again.
      list.AddBytes(data, length);
      m_pCore->Post(hubrix::msg::kRecvIMStatusMessage, list.ToString(), false, kUnforcedPool);
      break;
    }
    case IMDATATYPE_NOTIFYFILE:
      m_file.OnIMChannelNotice(message.mofflinefilemsg());
      break;
    case IMDATATYPE_APPSHARE:
      m_appShare.OnRecvIMAppShare(message);
      break;
    default:
      break;
  }
}

void ImUser::OnRecvUserBaseInfo(const MIMTransMessage& message) {
  // Only users whose status channel we applied may tell us their profile.
  if (!m_contacters.IsStatusChannelApplied(message.nuserid())) return;
  judo::Element element("user");
  CUserCmdSerializer::WriteUser(message.muserbasemsg(), element);
  const std::string text = element.ToString();
  PALVO_LOG_DETAIL("CLIENT--->UI MSG_UI_IM_UPDATEBASEINFO_RESPONSE nUserID = %lld, mXml.toString() = %s",
                   static_cast<long long>(message.nuserid()), text.c_str());
  // The id reported is the one checked above, not the one inside the profile.
  PostBaseInfo(message.nuserid(), text);
}

// Called when data has been written. The write of the own channel's apply is the signal that the
// client can announce itself.
void ImUser::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  MIMTransMessage message;
  if (length < 0 || !palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  if (message.has_mroutertablemsg()) {
    // Media ids are decimal text, so the own id is turned into text once and compared as such.
    const std::string ownId = std::to_string(GetUserID());
    for (const std::string& mediaId : message.mroutertablemsg().smediaidlist()) {
      // With own id 42, an apply for "57" passes without effect and one for "42" starts the
      // announcement. Without this test each watched user's channel would announce the status
      // again.
      if (mediaId != ownId) continue;
      // The own channel's apply is on the wire: announce presence and
      // video devices.
      AnnounceMyStatusAgain();
      ParamXml list;
      // The token comes back with the device report, where onGetVideoMsg uses it to tell this
      // request from those of others.
      list.AddInt(parlix::kVideoRequesterToken);
      m_pCore->Post(hubrix::msg::kVideoEnumDevices, list.ToString(), false, kUnforcedPool);
    }
    return;
  }
  // Heartbeats are left out of the log, which they would otherwise fill at every period.
  if (!message.bheartbeat())
    PALVO_LOG_DETAIL("ImUser::vOnWriteDataOK %s", palvo::proto::RedactedShortDebugString(message).c_str());
}

void ImUser::PostDBMediaRequest(const std::string& bytes) {
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  m_pCore->Post(hubrix::msg::kSendDBMediaMsg, list.ToString(), false, kUnforcedPool);
}

void ImUser::PostBaseInfo(std::int64_t userId, const std::string& text) {
  ParamXml report;
  report.AddLongLong(userId).AddString(text);
  m_pCore->Post(hubrix::msg::kOnImUserBaseInfoReport, report.ToString(), false, kUnforcedPool);
}

// Sends the stored status again, after the own channel's apply or when the server reports the user
// as gone. Status and text are copied under one lock, so they belong together, and the sending
// runs without it.
void ImUser::AnnounceMyStatusAgain() {
  std::int32_t status = 0;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    status = m_nOnlineStatus;
    text = m_sStatusDesc;
  }
  SendMyStatus(status, text);
}

// The new status is stored before it is sent, so an announcement started by a network thread in
// between carries the new value and not the old one.
int ImUser::ChangeMyStatus(std::int32_t nNewStatus, const char* szStatusDesc) {
  const std::string text = szStatusDesc ? szStatusDesc : "";
  PALVO_LOG_DETAIL("UI--->CLIENT ImUser::_changeMyStatus nNewStatus = %d szStatusDesc = %s", nNewStatus,
                   text.c_str());
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nOnlineStatus = nNewStatus;
    m_sStatusDesc = text;
  }
  SendMyStatus(nNewStatus, text);
  return 0;
}

// Tells the server the own status and reports it to the GUI. The report does not depend on the
// send: the GUI gets it even when no channel was open to carry the notice. Each repeated
// announcement is reported again.
void ImUser::SendMyStatus(std::int32_t status, const std::string& text) {
  const std::int64_t userId = GetUserID();
  MIMTransMessage message;
  message.set_eimtype(IMDATATYPE_STATUS);
  message.set_nuserid(userId);
  message.set_nserverid(GetServerID());
  message.mutable_mimstatusdesc()->set_nstatus(status);
  message.mutable_mimstatusdesc()->set_sstatusdesc(text);
  // A UE type the protocol does not know is left out of the notice, while the GUI report below
  // carries the plain number.
  if (EUETYPE_IsValid(GetUEType())) message.set_euetype(static_cast<EUETYPE>(GetUEType()));
  SendIMMessage(message);
  ParamXml report;
  report.AddLongLong(userId).AddInt(GetUEType()).AddInt(status).AddString(text);
  m_pCore->Post(hubrix::msg::kOnImUserStatusReport, report.ToString(), false, kUnforcedPool);
}

// The pointer crosses the bus without its type and must refer to a std::string owned by the
// sender, which is overwritten with the serialized own record. A null pointer is ignored.
int ImUser::GetIMUserBaseMessage(void* text) {
  if (text == nullptr) return 0;
  const MUserBaseMessage own = GetOwnBaseRecord();
  *static_cast<std::string*>(text) = palvo::proto::SerializePartial(own);
  return 0;
}

int ImUser::GetUserBaseInfo(std::int64_t nUserID) {
  PALVO_LOG_DETAIL("UI-->CLIENT ImUser::GetUserBaseInfo nUserID = %lld", static_cast<long long>(nUserID));
  // A guest has no stored profile to ask for; OnLoginResponse has already reported the one built
  // from the account.
  if (GetAccountType() == EACCOUNTTYPE_ANONYMOUS) return 0;
  std::string bytes;
  CUserCmdSerializer::BuildGetBaseInfoRequest(nUserID, bytes);
  PostDBMediaRequest(bytes);
  return 0;
}

int ImUser::ModifyBaseInfo(const char* szUserXml) {
  const std::string text = szUserXml ? szUserXml : "";
  PALVO_LOG_DETAIL("UI--->CLIENT ImUser::ModifyBaseInfo sInfoXml = %s", text.c_str());
  // The GUI gets its text back before it is parsed, so this report does not mean that the text was
  // accepted.
  PostBaseInfo(GetUserID(), text);
  std::unique_ptr<judo::Element> root;
  // The parser reports bad input by throwing. Both exceptions are caught and logged here, so they
  // do not reach the bus, and root stays null.
  try {
    root = BufferParser::Parse(text.c_str());
  } catch (const judo::ElementStream::exception::ParserError& e) {
    PALVO_LOG_ERROR("ImUser::ModifyBaseInfo refused the user text: %s", e.message.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("ImUser::ModifyBaseInfo refused the user text: incomplete");
  }
  // A damaged text changes nothing after the echo.
  if (root) OnModifyBaseInfo(*root, true);
  return 0;
}

// Copies the known attributes into the own record and, with send set, into a fresh one that goes
// out. The fresh record holds only the own id and the attributes found, so a text with just a
// nickname sends just a nickname and not the whole stored profile.
void ImUser::OnModifyBaseInfo(const judo::Element& element, bool send) {
  PALVO_LOG_DETAIL("UI--->CLIENT ImUser::OnModifyBaseInfo InfoXml = %s", element.ToString().c_str());
  MUserBaseMessage fresh;
  fresh.set_nuserid(GetUserID());
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // The second entry is null when nothing is to be sent, so one loop serves both uses and the
    // two records cannot differ in which attributes they take.
    for (MUserBaseMessage* record : {&m_ownBaseRecord, send ? &fresh : nullptr}) {
      if (record == nullptr) continue;
      // A missing attribute leaves the field untouched, whereas an empty one is present and
      // overwrites the field with an empty text.
      if (const std::string* v = element.FindAttrib("email")) record->set_semail(*v);
      if (const std::string* v = element.FindAttrib("privacy")) record->set_nprivacy(DecimalOrZero(*v));
      if (const std::string* v = element.FindAttrib("mobile")) record->set_smobile(*v);
      if (const std::string* v = element.FindAttrib("authtype")) {
        // A value the protocol does not know is left out rather than sent.
        const int auth = DecimalOrZero(*v);
        if (EAUTHTYPE_IsValid(auth)) record->set_eauthtype(static_cast<EAUTHTYPE>(auth));
      }
      if (const std::string* v = element.FindAttrib("nickname")) record->set_snickname(*v);
      if (const std::string* v = element.FindAttrib("sign")) record->set_ssign(*v);
      if (const std::string* v = element.FindAttrib("telephone")) record->set_stel(*v);
      // Text that is not a number is stored as 0 here, unlike the authtype above, where
      // DecimalOrZero is followed by a check.
      if (const std::string* v = element.FindAttrib("sex")) record->set_nsex(DecimalOrZero(*v));
      if (const std::string* v = element.FindAttrib("address")) record->set_saddress(*v);
      if (const std::string* v = element.FindAttrib("birthday")) record->set_sbirthday(*v);
      if (const std::string* v = element.FindAttrib("homepage")) record->set_shomepage(*v);
      if (const std::string* v = element.FindAttrib("job")) record->set_sjob(*v);
      if (const std::string* v = element.FindAttrib("fax")) record->set_sfax(*v);
    }
  }
  // Past this point only fresh is used; it is local, so the lock is no longer needed.
  if (!send) return;
  MIMTransMessage notice;
  notice.set_eimtype(IMDATATYPE_BASEINFO);
  notice.set_nuserid(GetUserID());
  *notice.mutable_muserbasemsg() = fresh;
  // The change goes out twice: as a notice on the status channel, and below as a request to the
  // database that stores it.
  SendIMMessage(notice);
  std::string request;
  CUserCmdSerializer::BuildSetBaseInfoRequest(fresh, request);
  PostDBMediaRequest(request);
}

// Stores the user's own name for a friend. The result is posted right after the request, without
// waiting for the database to answer. A null name is sent as an empty one.
int ImUser::modifyCommentName(std::int64_t nUserID, const char* szNewMemoName) {
  const std::string name = szNewMemoName ? szNewMemoName : "";
  PALVO_LOG_DETAIL("UI--->CLIENT ImUser::modifyCommentName nUserId = %lld, sCommentName = %s",
                   static_cast<long long>(nUserID), name.c_str());
  std::string request;
  CUserCmdSerializer::BuildSetCommentRequest(GetUserID(), nUserID, name, request);
  PostDBMediaRequest(request);
  ParamXml report;
  report.AddLongLong(nUserID).AddString(name);
  m_pCore->Post(hubrix::msg::kOnImChangeFriendMemoNameResult, report.ToString(), false, kUnforcedPool);
  return 0;
}

// Takes a serialized user record from the web management side, reports it to the GUI and, if it is
// the own user's, updates the own record.
int ImUser::WebManagerOperUser(hubrix::Bytes data) {
  MUserBaseMessage user;
  // An empty buffer may have a null pointer; a null pointer with a size above 0, or a negative
  // size, is refused before parsing.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  if (!palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), user)) {
    PALVO_LOG_ERROR("ImUser::WebManagerOperUser dropped a record that does not parse");
    return 0;
  }
  judo::Element element("user");
  element.PutAttrib("id", std::to_string(user.nuserid()));
  CUserCmdSerializer::WriteUser(user, element);
  const std::string text = element.ToString();
  PALVO_LOG_DETAIL("CLIENT--->UI MSG_UI_IM_UPDATEBASEINFO_RESPONSE nUserID = %lld, sInfoXml = %s",
                   static_cast<long long>(user.nuserid()), text.c_str());
  PostBaseInfo(user.nuserid(), text);
  // The change is applied without sending, since it came from the management side: only the local
  // record has to follow.
  if (user.nuserid() == GetUserID()) OnModifyBaseInfo(element, false);
  return 0;
}

// Stores the new avatar in the own record and sends a notice about it. The avatar description is
// replaced as a whole, so a null name or location clears the old one.
int ImUser::UpdateAvatar(const char* szAvatarName, const char* szAvatarLocation, std::int32_t nSystem) {
  MAvatarDescMessage avatar;
  avatar.set_savatarname(szAvatarName ? szAvatarName : "");
  avatar.set_savatarlocation(szAvatarLocation ? szAvatarLocation : "");
  avatar.set_bsystemavatar(nSystem != 0);
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    *m_ownBaseRecord.mutable_mavatardescmsg() = avatar;
  }
  MIMTransMessage notice;
  notice.set_eimtype(IMDATATYPE_CHANGEAVATAR);
  notice.set_nuserid(GetUserID());
  *notice.mutable_mavatardescmsg() = avatar;
  SendIMMessage(notice);
  return 0;
}

int ImUser::UpdateSMS(std::int64_t nSMSID, std::int32_t nSMSNO) {
  const std::int64_t userId = GetUserID();
  judo::Element element("user");
  element.PutAttrib("id", std::to_string(userId));
  element.PutAttrib("smsid", std::to_string(nSMSID));
  element.PutAttrib("smsno", std::to_string(nSMSNO));
  const std::string text = element.ToString();
  PALVO_LOG_DETAIL("CLIENT--->UI MSG_UI_IM_UPDATEBASEINFO_RESPONSE nUserID = %lld, mXml.toString() = %s",
                   static_cast<long long>(userId), text.c_str());
  PostBaseInfo(userId, text);
  // Taken only after the report has been posted, and held to the end of the method so both SMS
  // values change together.
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_ownBaseRecord.set_nsmsid(nSMSID);
  m_ownBaseRecord.set_nsmsno(nSMSNO);
  return 0;
}

// Keeps the device list and starts a timer; OnTimerOverTime sends the list when it fires. Each
// report gets a key with a new number, so two quick reports wait as separate entries and neither
// replaces the other.
int ImUser::onGetVideoMsg(const char* szDevices, std::int32_t requester) {
  // 0: a report nobody asked for (a device change).
  if (requester != 0 && requester != parlix::kVideoRequesterToken) return 0;  // somebody else's report
  // Waits on Tickora's timer, not on this worker.
  const std::string key = "ImUser::VideoDevices#" + std::to_string(++m_nVideoTimerSeq);
  {
    std::lock_guard<std::mutex> lock(m_pendingVideoMutex);
    // The entry is in the map before the timer is requested, so the timer cannot fire and find
    // nothing.
    m_mapPendingVideo[key] = szDevices ? szDevices : "";
  }
  ParamXml list;
  list.AddInt(parlix::kTimerFilter).AddString(key).AddInt(1).AddPointer(nullptr);
  m_pCore->Post(hubrix::msg::kTimerStart, list.ToString(), false, kUnforcedPool);
  return 0;
}

// Sends the device list that was stored under the timer's key. A key that is not in the map is
// ignored.
int ImUser::OnTimerOverTime(const char* key, void*) {
  if (key == nullptr) return 0;
  MIMTransMessage devices;
  {
    std::lock_guard<std::mutex> lock(m_pendingVideoMutex);
    const auto it = m_mapPendingVideo.find(key);
    if (it == m_mapPendingVideo.end()) return 0;
    // The text is moved out and the entry erased under the same lock, so a second call with this
    // key finds nothing and the list goes out once.
    devices.set_svideodesc(std::move(it->second));
    m_mapPendingVideo.erase(it);
  }
  devices.set_eimtype(IMDATATYPE_USERVIDEO);
  devices.set_nuserid(GetUserID());
  // Sent after the lock has been released, so m_pendingVideoMutex is not held while the proxy map
  // is locked.
  SendIMMessage(devices);
  return 0;
}
