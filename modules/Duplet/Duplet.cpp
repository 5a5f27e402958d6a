/*
 * Asks a STUN server under which public address this host is seen and posts the answer on the bus.
 * A request either starts a query at once or waits in m_mapRequest until the media configuration
 * names a server. The open event sends the request, the data event checks the answer, stores it in
 * m_mapResult and closes, and the close event posts it. The media map ties a proxy to its query
 * key, and that key gives back the media type for the post.
 */
#include "Duplet.h"

#include <string.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ModuleEntry.h"
#include "StunProxy.h"
#include "def.pb.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

PALVO_MODULE_ENTRY(CDuplet)

namespace {

namespace msg = hubrix::msg;

constexpr const char* kGetNatAddrName = "CDuplet::GetNatAddr";
constexpr const char* kSendHeartBeatName = "CDuplet::SendHeartBeat";

// Buffer sizes of the proxy settings, as the configuration is asked for them.
constexpr int kProxyTextSize = 256;
// QueryConfig keeps one byte for the terminator, so at most 9 characters of the port text arrive.
constexpr int kProxyPortSize = 10;
constexpr int kServerIPSize = 256;

// The HTTP proxy type that message 107 would carry.
constexpr int kHttpProxyType = 1;

// Port texts of the configuration: a decimal number, 0 when it is none.
int PortOf(const std::string& text) {
  char* end = nullptr;
  // strtol sets errno only on failure, so an old value has to be cleared first. "8080" gives 8080;
  // "", "-1" and "70000" give 0.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || value < 0 || value > 65535) return 0;
  return static_cast<int>(value);
}

}  // namespace

namespace duplet {

// Fills the id in a loop, because getrandom may return fewer bytes than asked for or be
// interrupted by a signal. On failure errno is left as getrandom set it, and vOnOpenOK puts it in
// its log line.
std::optional<std::array<std::uint8_t, kStunTransactionIdSize>> NewTransactionId() {
  std::array<std::uint8_t, kStunTransactionIdSize> id{};
  std::size_t filled = 0;
  while (filled < id.size()) {
    const ssize_t got = ::getrandom(id.data() + filled, id.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  // Set after the loop, which would otherwise overwrite it.
  id[0] = 1;
  return id;
}

}  // namespace duplet

CDuplet::CDuplet() = default;

CDuplet::~CDuplet() = default;

// Both controllers are initialised before the handlers are registered, so a request that comes in
// at once finds them ready. An absent proxy setting is no error: the method returns true either
// way.
bool CDuplet::RegisterMessages() {
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kGetNatAddr, hubrix::MakeHandler<&CDuplet::GetNatAddr>(), kGetNatAddrName, hubrix::pool::kCore},
      {msg::kHeartBeatSend,
       hubrix::MakeHandler<&CDuplet::SendHeartBeat>(hubrix::pool::kCore),
       kSendHeartBeatName,
       hubrix::pool::kCore,
       {EMEDIATYPE_STUN}},
  };
  m_handlers.Register(m_core, this, rows);
  // Fails when the pool exists already; the answers go there all the same.
  m_core->CreateThreadPool(hubrix::pool::kNat, 1);

  std::string ip = QueryConfig("Proxy/http/ip", nullptr, kProxyTextSize);
  const std::string port = QueryConfig("Proxy/http/port", nullptr, kProxyPortSize);
  const std::string user = QueryConfig("Proxy/http/username", nullptr, kProxyTextSize);
  std::string password = QueryConfig("Proxy/http/pwd", nullptr, kProxyTextSize);
  const std::string domain = QueryConfig("Proxy/http/domain", nullptr, kProxyTextSize);
  // "Proxy/type" is not read: an address alone means a proxy is in the way.
  if (!ip.empty()) {
    OnUseProxy(kHttpProxyType, ip.c_str(), PortOf(port), user.c_str(), password.c_str(), domain.c_str());
  }
  // A plain memset on a string about to be destroyed may be optimised away; explicit_bzero is not.
  explicit_bzero(password.data(), password.size());
  return true;
}

// The order matters: handlers go first so that no new request starts a query, then the
// controllers, then the heartbeats of the media ids still in the map, and the connections last.
// Without a core nothing was registered, so there is nothing to undo.
void CDuplet::OnUninitialize() {
  if (m_core == nullptr) return;
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  {
    // Held for the loop only. vOnOpenOK takes the same lock on an I/O thread, so holding it while
    // CloseAllConnections waits for the queries to end could block both sides.
    CMutexProxy hold(m_MediaProxyMutex);
    for (auto& [mediaId, proxy] : m_MediaProxyMap) {
      ParamXml params;
      params.AddString(mediaId);
      m_core->Invoke(msg::kHeartBeatStop, params.ToString());
    }
  }
  // Every query closed; once this returns none calls back into this object.
  CloseAllConnections();
}

void CDuplet::onLoginSuccess() { CMediaController::onLoginSuccess(); }

void CDuplet::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CDuplet::onSignalDisConnect.......");
  std::lock_guard<std::mutex> lock(m_requestMutex);
  // The keys stay in the map with their flag cleared, so the next media configuration asks all
  // earlier questions again.
  for (auto& [key, started] : m_mapRequest) started = false;
}

// Takes over the server address and starts a query for each key whose flag is still false. With no
// address or with a proxy the flags stay false, so a later configuration can still start them.
void CDuplet::onGetMediaConfig() {
  std::lock_guard<std::mutex> lock(m_requestMutex);
  FindStunServer(m_sStunIP, m_nStunPort);
  if (m_sStunIP.empty() || IsProxyOn()) return;
  for (auto& [key, started] : m_mapRequest) {
    if (started) continue;
    StartQueryLocked(key);
    started = true;
  }
}

// The port comes from the media configuration, the address from the core's own settings. When it
// returns false, ip and port keep their former values. The address may be empty even on true,
// which is why the caller tests the text and not the result.
bool CDuplet::FindStunServer(std::string& ip, int& port) {
  const MGetMediaConfigMessage config = GetMediaConfig();
  for (const MMediaConfigMessage& entry : config.mmediaconfigmsglist()) {
    if (entry.emediatype() != EMEDIATYPE_STUN) continue;
    // Only the first entry of the type counts, and its first address.
    if (entry.mipaddrmsglist_size() == 0) return false;
    port = entry.mipaddrmsglist(0).nport();
    ip = QueryConfig("C2SProxy/ipv4", "value", kServerIPSize);
    return true;
  }
  return false;
}

// Lends the core a zeroed buffer and reads it as soon as Invoke returns, so a setting nobody fills
// in comes back as an empty string. The size must be at least 1. The buffer is wiped because the
// proxy password passes through it too.
std::string CDuplet::QueryConfig(const char* key, const char* attribute, int size) {
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  ParamXml params;
  params.AddString(key).AddCString(attribute).AddBytes(buffer.data(), size);
  m_core->Invoke(msg::kGetProperty, params.ToString());
  // The bound keeps the read inside the buffer even when the text fills it without a terminator.
  std::string value(buffer.data(), strnlen(buffer.data(), buffer.size() - 1));
  explicit_bzero(buffer.data(), buffer.size());
  return value;
}

// Returns 0 on all paths; the address itself comes later as a separate message.
int CDuplet::GetNatAddr(std::int32_t mediaType) {
  PALVO_LOG_DETAIL("CDuplet::GetNatAddr %d", mediaType);
  if (IsProxyOn()) return 0;
  // No answer could ever find its way back to an unknown type.
  if (!EMEDIATYPE_IsValid(mediaType)) {
    PALVO_LOG(3, "CDuplet::GetNatAddr: unknown media type %d", mediaType);
    return 0;
  }
  // For example EMEDIATYPE_STUN gives "EMEDIATYPE_STUN_P2P"; vOnCloseConnect cuts the last four
  // characters off again to find the type.
  const std::string key = EMEDIATYPE_Name(static_cast<EMEDIATYPE>(mediaType)) + duplet::kKeySuffix;
  std::lock_guard<std::mutex> lock(m_requestMutex);
  if (m_sStunIP.empty()) {
    // No server is known yet: the key is noted as not started, and onGetMediaConfig picks it up.
    // Asking twice adds nothing.
    m_mapRequest.try_emplace(key, false);
    return 0;
  }
  auto [it, added] = m_mapRequest.try_emplace(key, false);
  if (it->second) return 0;  // a query of this session ran or runs
  StartQueryLocked(key);
  it->second = true;
  return 0;
}

// The caller's m_requestMutex protects the server address read here. The media-map lock is held to
// the end, so the exchange of an old proxy for the new one is seen as one step.
void CDuplet::StartQueryLocked(const std::string& key) {
  CMutexProxy hold(m_MediaProxyMutex);
  // A query of an earlier session that never got its answer gives way.
  if (CMediaProxyRef old{FindProxyOfMediaID(key)}) {
    // Taken out of the map before the close, so that the old proxy no longer stands for this key
    // when its close event comes.
    delMediaProxy(key);
    old->CloseConnect();
  }
  auto* proxy = new CStunProxy(this);
  proxy->SetRemote(m_sStunIP, m_nStunPort);
  {
    std::lock_guard<std::mutex> lock(m_resultMutex);
    // Counted before the start, since the connection may already end on an I/O thread before
    // StartConnection returns, and vReleaseConnection counts down.
    ++m_nLiveQueries;
  }
  // A connection that cannot open reports it; the proxy keeps its own
  // reference until it has ended. Refused only while shutting down.
  if (!proxy->StartConnection([this](IOEvent* sink) {
        return OpenClientIOService(IO_SERVICE_DATAGRAM, "", 0, m_sStunIP.c_str(), m_nStunPort, sink);
      })) {
    proxy->ReleaseUnstarted();
    return;
  }
  AddMediaProxy(key, proxy);
}

void CDuplet::vGetConnectData(const std::string&, std::string&) {}

void CDuplet::reCreateMediaChannel(const std::string& sMediaID, const std::string&, int) {
  PALVO_LOG_DETAIL("CDuplet::reCreateMediaChannel--sMediaID=%s", sMediaID.c_str());
}

// Sends the Binding Request, which has no attributes and so is just the 20-byte header: type, zero
// length and the id. Without a random id the connection is closed; no answer is stored, so nothing
// is posted.
void CDuplet::vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  PALVO_LOG_DETAIL("CDuplet::vOnOpenOK---%s STUN Connect Successful", sMediaID.c_str());
  auto* proxy = dynamic_cast<CStunProxy*>(pProxy);
  if (proxy == nullptr) return;
  const auto id = duplet::NewTransactionId();
  if (!id) {
    PALVO_LOG_ERROR("CDuplet: no random transaction id (%s); query %s dropped", std::strerror(errno),
                    sMediaID.c_str());
    proxy->CloseConnect();
    return;
  }
  duplet::StunMsg request;
  request.msgHdr.msgType = duplet::kStunBindingRequest;
  request.msgHdr.id = *id;
  std::uint8_t buffer[duplet::kRequestBufferSize];
  const std::size_t size = duplet::EncodeStunMessage(buffer, sizeof buffer, request);
  // Stored before the send, because vOnRecvNetData accepts an answer only against this id.
  proxy->SetTransactionId(*id);
  // Waits for StartQueryLocked if the connection opened before that method was done. The request
  // thus leaves after the proxy is in the map, and the close hook can find its key.
  CMutexProxy hold(m_MediaProxyMutex);
  proxy->vSendData(reinterpret_cast<const char*>(buffer), static_cast<int>(size));
}

// Dropping a datagram leaves the connection open, so a later matching answer still counts. A taken
// answer is stored first and the connection closed after it, since vOnCloseConnect posts what it
// finds stored.
void CDuplet::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  if (length < 1 || data == nullptr) return;
  auto* proxy = dynamic_cast<CStunProxy*>(pProxy);
  if (proxy == nullptr) return;
  duplet::StunMsg answer;
  const auto size = static_cast<std::size_t>(length);
  const duplet::StunParseResult parsed =
      duplet::ParseStunMessage(reinterpret_cast<const std::uint8_t*>(data), size, answer);
  if (!parsed.ok()) {
    PALVO_LOG(3, "CDuplet: STUN datagram of %d bytes dropped: %s", length,
              duplet::DescribeStunError(parsed, size).c_str());
    return;
  }
  if (!proxy->MatchesTransactionId(answer.msgHdr.id)) {
    PALVO_LOG(3, "CDuplet: STUN answer with another transaction id ignored");
    return;
  }
  // Zero when the answer has none. (Our ids never carry the RFC 5389 cookie,
  // so the server answers with MAPPED-ADDRESS, not XOR-MAPPED-ADDRESS.)
  const duplet::StunAddressAttr mapped =
      answer.hasMappedAddress ? answer.mappedAddress : duplet::StunAddressAttr{};
  std::string localIP;
  int localPort = 0;
  // Read while the connection is still open; without a handle it would give "" and 0.
  proxy->GetLocalAddress(localIP, localPort);
  ParamXml params;
  params.AddString(duplet::StunAddressText(mapped.addr))
      .AddInt(mapped.port)
      .AddString(localIP)
      .AddInt(localPort);
  {
    std::lock_guard<std::mutex> lock(m_resultMutex);
    // The first answer stays: try_emplace ignores a second one that arrives before the close.
    m_mapResult.try_emplace(pProxy, params.ToString());
  }
  proxy->CloseConnect();
}

// Posts the stored answer, if there is one, with the media type won back from the key. A proxy no
// longer in the map or a query without an answer ends here silently.
void CDuplet::vOnCloseConnect(CMediaProxy* pProxy) {
  const std::string mediaId = GetMediaIDOfProxy(pProxy);
  // Also keeps the subtraction below from wrapping round.
  if (mediaId.size() <= duplet::kKeySuffixLength) return;
  EMEDIATYPE mediaType;
  if (!EMEDIATYPE_Parse(mediaId.substr(0, mediaId.size() - duplet::kKeySuffixLength), &mediaType)) return;
  std::string params;
  {
    std::lock_guard<std::mutex> lock(m_resultMutex);
    auto it = m_mapResult.find(pProxy);
    if (it == m_mapResult.end()) return;
    // Moved out and erased under the lock, so the answer is posted once and Dispatch runs without
    // the lock.
    params = std::move(it->second);
    m_mapResult.erase(it);
  }
  m_core->Dispatch(msg::kNatAddrResult, mediaType, params.c_str(), true, hubrix::pool::kNat);
}

void CDuplet::vReleaseConnection(CMediaProxy* pProxy) {
  if (dynamic_cast<CStunProxy*>(pProxy) == nullptr) return;
  std::lock_guard<std::mutex> lock(m_resultMutex);
  // The proxy goes now; its address may come back for another one.
  m_mapResult.erase(pProxy);
  --m_nLiveQueries;
}

// The map lock is held over the send, so the proxy found cannot be taken out of the map in
// between. An unknown key is ignored.
int CDuplet::SendHeartBeat(const char* key) {
  if (key == nullptr) return 0;
  CMutexProxy hold(m_MediaProxyMutex);
  if (CMediaProxy* proxy = FindProxyOfMediaID(key)) proxy->vSendData("0", 1);
  return 0;
}

std::string CDuplet::StunIP() {
  std::lock_guard<std::mutex> lock(m_requestMutex);
  return m_sStunIP;
}

int CDuplet::StunPort() {
  std::lock_guard<std::mutex> lock(m_requestMutex);
  return m_nStunPort;
}

int CDuplet::LiveQueries() {
  std::lock_guard<std::mutex> lock(m_resultMutex);
  return m_nLiveQueries;
}
