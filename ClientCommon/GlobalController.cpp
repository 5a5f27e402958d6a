/*
 * Keeps a module's view of the session and serves its lookups and posts over the core's message
 * bus. The handlers registered by Initialize store a login, a media configuration or a disconnect
 * under m_dataMutex, release the lock and then call a hook, so a hook may use the getters. A media
 * server address has two sources: port and service type come from the stored configuration, the IP
 * from the configuration module at the time of the request. Without a core the posts and queries
 * do nothing.
 */
#include "GlobalController.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "MediaController.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

// The configuration module copies the value into a buffer of this size.
constexpr int kServerIPBufferSize = 256;

// Posts are not forced to a pool, so the index is not read; 1 is what every
// module passes.
constexpr int kUnforcedPoolIndex = 1;

constexpr const char* kLoginHandlerName = "CGlobalController::OnRecvMessageLogin";
constexpr const char* kMediaConfigHandlerName = "CGlobalController::OnRecvMessageGetMediaConfig";
constexpr const char* kDisconnectHandlerName = "CGlobalController::SignalDisConnect";

// The list and the limit check work with an int length, so a larger size would come out wrong in
// the cast; such bytes are logged and dropped.
void PostBytes(CoreInterface* core, int msgId, const std::string& bytes) {
  if (core == nullptr) return;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    PALVO_LOG_ERROR("message %d not posted: %zu bytes", msgId, bytes.size());
    return;
  }
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  core->Post(msgId, list.ToString(), false, kUnforcedPoolIndex);
}

// Both the 101 and the 108 posts come through here. Serialize yields no value when required fields
// are unset, and the log then names the type and those fields.
void SerializeAndPost(const google::protobuf::Message& message, CoreInterface* core, int msgId) {
  std::optional<std::string> bytes = palvo::proto::Serialize(message);
  if (!bytes) {
    // The receiver could not parse it either.
    PALVO_LOG_ERROR("message %d not posted: %s lacks %s", msgId, message.GetTypeName().c_str(),
                    palvo::proto::MissingFields(message).c_str());
    return;
  }
  PostBytes(core, msgId, *bytes);
}

}  // namespace

CGlobalController::CGlobalController() = default;

CGlobalController::~CGlobalController() = default;

void CGlobalController::Initialize(CoreInterface* core) {
  m_pCore = core;
  using hubrix::MakeHandler;
  constexpr int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CGlobalController::OnRecvMessageLogin>(pool),
       kLoginHandlerName,
       pool,
       {BT_IM, EMESSAGETYPE_LOGIN}},
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CGlobalController::OnRecvMessageGetMediaConfig>(pool),
       kMediaConfigHandlerName,
       pool,
       {BT_IM, EMESSAGETYPE_GETMEDIACONFIG}},
      {hubrix::msg::kOnImDisconnected, MakeHandler<&CGlobalController::SignalDisConnect>(pool),
       kDisconnectHandlerName, pool},
  };
  m_globalHandlers.Register(m_pCore, this, rows);
}

void CGlobalController::Uninitialize() { m_globalHandlers.Unregister(); }

int CGlobalController::OnRecvMessageLogin(const QuarvMessage* envelope) {
  if (envelope == nullptr || !palvo::proto::IsSuccess(*envelope)) return 0;
  // An absent login part reads as a login with the schema's defaults.
  const MLoginMessage& login = envelope->mloginmsg();
  if (login.eloginopertype() != ELOGINOPERTYPE_LOGIN) return 0;
  const MUserBaseMessage& user = login.muserbasemsg();

  std::vector<std::string> gateways;
  gateways.reserve(static_cast<std::size_t>(login.mgwipaddrmsglist_size()));
  for (const MIpAddrMessage& gateway : login.mgwipaddrmsglist()) gateways.push_back(gateway.sip());

  {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_bLoggedIn = true;
    m_nUserID = user.nuserid();
    m_sAccount = user.saccount();
    m_nServerID = user.nserverid();
    m_eUEType = user.euetype();
    m_eAccountType = user.eaccounttype();
    m_vecGatewayIP = std::move(gateways);
  }
  // The cast crosses to another base of the same object and gives null for a module without one.
  // The session begins before onLoginSuccess because createMediaChannel refuses channels until
  // then. It begins outside m_dataMutex because channels are built under the map lock, where an
  // override may call the getters: the opposite lock order could deadlock.
  if (auto* media = dynamic_cast<CMediaController*>(this)) media->BeginLoginSession();
  onLoginSuccess();
  return 0;
}

// An envelope without the configuration part yields the schema's default, so an empty
// configuration is stored and ChooseMediaAddress then finds nothing.
int CGlobalController::OnRecvMessageGetMediaConfig(const QuarvMessage* envelope) {
  if (envelope == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_MediaConfig = envelope->mgetmediaconfigmsg();
  }
  onGetMediaConfig();
  return 0;
}

int CGlobalController::SignalDisConnect() {
  // The object's channels stop opening before the user id they announce is
  // cleared: a reconnect racing with this builds its apply from the login
  // data still there or opens nothing.
  if (auto* media = dynamic_cast<CMediaController*>(this)) media->EndLoginSession();
  {
    // The UE and account types, the UI id, the gateway list, the media ids and the media
    // configuration stay as they were.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = 0;
    m_bLoggedIn = false;
    m_nServerID = 0;
    m_sAccount.clear();
    m_mapQuarvMessage.clear();
  }
  onSignalDisConnect();
  return 0;
}

// A UDX address wins at once, while the first TCP one is remembered in case no UDX follows. With
// TCP 8000, TCP 8001 and UDX 9000 the result is port 9000 and type 5; without the UDX address it
// is port 8000 and type 1. The tcp pointer refers into m_MediaConfig, so it is valid only under
// the lock.
bool CGlobalController::ChooseMediaAddress(int mediaType, int& port, int& ioServiceType) const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  for (const MMediaConfigMessage& entry : m_MediaConfig.mmediaconfigmsglist()) {
    if (entry.emediatype() != mediaType) continue;
    // Only the first entry of a type counts. Port and type always come from
    // the same address; UDP addresses are not ours to open.
    const MIpAddrMessage* tcp = nullptr;
    for (const MIpAddrMessage& address : entry.mipaddrmsglist()) {
      if (address.eiptype() == EIPTYPE_UDX) {
        port = address.nport();
        ioServiceType = kIOServiceUDX;
        return true;
      }
      if (address.eiptype() == EIPTYPE_TCP && tcp == nullptr) tcp = &address;
    }
    if (tcp == nullptr) return false;
    port = tcp->nport();
    ioServiceType = kIOServiceTCP;
    return true;
  }
  return false;
}

// The buffer starts zeroed, so without a core or an answer the result is an empty string. The
// value is written into it before Invoke returns.
std::string CGlobalController::QueryServerIP() {
  char buffer[kServerIPBufferSize] = {};
  if (m_pCore != nullptr) {
    ParamXml list;
    list.AddString("C2SProxy/ipv4").AddString("value").AddBytes(buffer, kServerIPBufferSize);
    m_pCore->Invoke(hubrix::msg::kGetProperty, list.ToString());
  }
  // Stops at the first zero byte, or after 256 bytes if the value fills the buffer without one.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void CGlobalController::GetMediaServerAddr(int mediaType, std::string& ip, int& port) {
  int ioServiceType = 0;
  GetMediaServerAddrAndType(mediaType, ip, port, ioServiceType);
}

void CGlobalController::GetMediaServerAddrAndType(int mediaType, std::string& ip, int& port,
                                                  int& ioServiceType) {
  int chosenPort = 0;
  int chosenType = 0;
  if (!ChooseMediaAddress(mediaType, chosenPort, chosenType)) return;
  // Asked for after ChooseMediaAddress has released m_dataMutex, so that lock is not held across
  // the bus call. An unanswered query makes ip empty although port and type are set.
  ip = QueryServerIP();
  port = chosenPort;
  ioServiceType = chosenType;
}

void CGlobalController::RequestIMUserBaseMessage(MUserBaseMessage& user) {
  std::string bytes;
  if (m_pCore != nullptr) {
    ParamXml list;
    list.AddPointer(&bytes);
    m_pCore->Invoke(hubrix::msg::kGetIMUserBaseMessage, list.ToString());
  }
  // A damaged record leaves user empty.
  palvo::proto::Parse(bytes, user);
  // Set after the parse, which replaces what user held.
  user.set_nserverid(GetServerID());
}

void CGlobalController::AddQuarvMessage(const std::string& mediaId, const QuarvMessage& envelope) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  m_mapQuarvMessage.try_emplace(mediaId, envelope);
}

// The lock covers the lookup only. The pointer outlives it because std::map does not move its
// elements when others are added or removed.
QuarvMessage* CGlobalController::GetQuarvMessage(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  auto it = m_mapQuarvMessage.find(mediaId);
  return it == m_mapQuarvMessage.end() ? nullptr : &it->second;
}

void CGlobalController::DelQuarvMessage(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  m_mapQuarvMessage.erase(mediaId);
}

bool CGlobalController::AddMediaID(const std::string& mediaId, int64_t userId) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_mapMediaID.try_emplace(mediaId, userId).second;
}

bool CGlobalController::DelMediaID(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_mapMediaID.erase(mediaId) != 0;
}

bool CGlobalController::HasMediaID(const std::string& mediaId) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_mapMediaID.count(mediaId) != 0;
}

// Single values take the lock too, since pool 0 may write them at the same time. Two getters
// called in a row may see data from before and after a login or disconnect.
bool CGlobalController::IsLoggedIn() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_bLoggedIn;
}

int64_t CGlobalController::GetUserID() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_nUserID;
}

int32_t CGlobalController::GetServerID() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_nServerID;
}

std::string CGlobalController::GetAccount() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_sAccount;
}

int CGlobalController::GetUEType() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_eUEType;
}

int CGlobalController::GetAccountType() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_eAccountType;
}

std::string CGlobalController::GetUIID() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_sUIID;
}

std::vector<std::string> CGlobalController::GetGatewayIPs() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_vecGatewayIP;
}

MGetMediaConfigMessage CGlobalController::GetMediaConfig() const {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  return m_MediaConfig;
}

// A later login answer overwrites the UE type with the server's value but leaves the UI id.
void CGlobalController::SetLoginRequest(int ueType, const std::string& uiid) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  m_eUEType = ueType;
  m_sUIID = uiid;
}

void PostQuarvMessage(const google::protobuf::Message& message, CoreInterface* core) {
  SerializeAndPost(message, core, hubrix::msg::kSendQuarvMessage);
}

void PostQuarvMessageData(CoreInterface* core, const std::string& bytes) {
  PostBytes(core, hubrix::msg::kSendQuarvMessage, bytes);
}

void PostIMMediaData(const google::protobuf::Message& message, CoreInterface* core) {
  SerializeAndPost(message, core, hubrix::msg::kSendIMMediaData);
}

// The list carries the addresses of status and found, so this has to be the blocking Invoke: a
// posted message could be handled after the caller's variables are gone.
void GetContacterStatus(CoreInterface* core, int64_t userId, std::string& status, bool& found) {
  if (core == nullptr) return;
  ParamXml list;
  list.AddLongLong(userId).AddPointer(&status).AddPointer(&found);
  core->Invoke(hubrix::msg::kGetContacterStatus, list.ToString());
}
