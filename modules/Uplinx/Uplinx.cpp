/*
 * Keeps the client's signalling connection to the server, directly or through an HTTP proxy, and
 * joins it to the bus. A connect request opens a channel. Once the channel is open a handshake
 * goes out, and the first reply that is not a heartbeat decides between closing the channel and
 * starting the heartbeat. Later messages are posted to the other modules as raw bytes. The flags
 * for stopped, logout, authing and connection success are shared by bus handlers and connection
 * callbacks, and decide how a reply is read and whether a lost connection comes back. A second
 * channel with its own ID serves the proxy test.
 */
#include "Uplinx.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DroppableProxy.h"
#include "ModuleEntry.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/Md5.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

PALVO_MODULE_ENTRY(CUplinx)

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced
// Both sizes count the ending zero: a buffer of 10 holds a text of at most 9 characters.
constexpr int kAddressSize = 256;
constexpr int kPortSize = 10;

void PostInt(CoreInterface* core, int msgId, int value) {
  ParamXml list;
  list.AddInt(value);
  core->Post(msgId, list.ToString(), false, kUnforcedPool);
}

// Runs the handler before returning, so a stopped heartbeat has really ended by then. The
// heartbeat is started with a null key, which Tickora replaces by the media type's name;
// kHeartBeatKey must be that same text, or stop and alive find nothing.
void InvokeKey(CoreInterface* core, int msgId) {
  ParamXml list;
  list.AddCString(uplinx::kHeartBeatKey);
  core->Invoke(msgId, list.ToString());
}

bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

}  // namespace

// The ID stays the same across reconnects, so a lookup by it finds whichever connection the
// session has at the moment.
CUplinx::CUplinx() : m_sMediaID(CreateUUIDString()) {}

CUplinx::~CUplinx() = default;

bool CUplinx::RegisterMessages() {
  using hubrix::MakeHandler;
  namespace msg = hubrix::msg;
  const int pool = hubrix::pool::kCore;
  // Tickora sends its heartbeat messages with the media type as post filter. The filter in those
  // two rows keeps other media types' heartbeats away from this module.
  const Fundara::HandlerEntry rows[] = {
      {msg::kConnectC2S, MakeHandler<&CUplinx::ConnectC2S>(pool), "CUplinx::ConnectC2S", pool},
      {msg::kSendQuarvMessage, MakeHandler<&CUplinx::SendQuarvMessage>(pool), "CUplinx::SendQuarvMessage",
       pool},
      {msg::kImLogout, MakeHandler<&CUplinx::Logout>(pool), "CUplinx::Logout", pool},
      {msg::kEndSession, MakeHandler<&CUplinx::EndSession>(), "CUplinx::EndSession", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CUplinx::SendHeartBeat>(pool),
       "CUplinx::SendHeartBeat",
       pool,
       {uplinx::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CUplinx::OnHeartBeatOverTime>(pool),
       "CUplinx::OnHeartBeatOverTime",
       pool,
       {uplinx::kMediaType}},
      {msg::kTestProxyConnect, MakeHandler<&CUplinx::TestProxyConnect>(pool), "CUplinx::TestProxyConnect",
       pool},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

void CUplinx::OnUninitialize() {
  // The handlers go first, so that no bus request opens a channel during the shut-down. The flags
  // come before the closing, so that callbacks it causes return early and nothing is re-created.
  m_handlers.Unregister();
  m_bStopped = true;
  m_bLogout = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
}

// The property handler writes its answer straight into the buffer, which works because Invoke is
// synchronous. The buffer starts zeroed, so an unanswered request gives an empty string. The size
// must be at least 1.
std::string CUplinx::ReadConfig(const char* path, const char* attribute, int size) {
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  ParamXml list;
  list.AddCString(path);
  list.AddCString(attribute);
  list.AddBytes(buffer.data(), size);
  m_core->Invoke(hubrix::msg::kGetProperty, list.ToString());
  // Ends the text even when the answer filled the whole buffer; it is then cut to size - 1
  // characters.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

void CUplinx::ReadServer(std::string& ip, int& port) {
  ip = ReadConfig("C2SProxy/ipv4", "value", kAddressSize);
  port = std::atoi(ReadConfig("C2SProxy/tcpport", "value", kAddressSize).c_str());
  // Optional: a shorter heartbeat (tests); out of Tickora's range keeps the default.
  const std::string period = ReadConfig("C2SProxy/heartbeat", "period", kPortSize);
  const std::string misses = ReadConfig("C2SProxy/heartbeat", "misses", kPortSize);
  const int p = period.empty() ? uplinx::kHeartBeatPeriod : std::atoi(period.c_str());
  const int m = misses.empty() ? uplinx::kHeartBeatMisses : std::atoi(misses.c_str());
  // A period of "7200" is above 3600 and gives the default, as does "abc", which atoi reads as 0.
  // Zero misses is accepted and means that Tickora never times the heartbeat out. With period 10
  // and misses 5 the time-out comes 50 seconds after the last received data.
  m_nHeartBeatPeriod = p >= 1 && p <= 3600 ? p : uplinx::kHeartBeatPeriod;
  m_nHeartBeatMisses = m >= 0 && m < 50 ? m : uplinx::kHeartBeatMisses;
}

int CUplinx::ConnectC2S() {
  PALVO_LOG_DETAIL("CUplinx::ConnectC2S() ...");
  // A new request: an earlier logout or refused login no longer holds back
  // the re-creation of this session's connection.
  m_bLogout = false;
  // The second round is for a changed server address: the first closes the channel to the old
  // address, the next reads the settings again, finds no channel and creates one. The return value
  // says nothing about success; that comes later as kOnImConnectResult.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string ip;
    int port = 0;
    ReadServer(ip, port);

    bool haveChannel = false;
    bool channelUp = false;
    std::string channelIP;
    int channelPort = 0;
    {
      CMediaProxy* proxy = nullptr;
      // The state is copied out while the proxy is locked and used after the lock is released,
      // because SendProtocolMessage takes the same lock again through SendOnChannel.
      std::unique_ptr<CMutexProxy> hold(LockMediaProxy(m_sMediaID, proxy));
      if (proxy) {
        haveChannel = true;
        channelUp = proxy->IsConnected();
        channelIP = proxy->GetIP();
        channelPort = proxy->GetPort();
      }
    }
    if (haveChannel) {
      if (channelIP == ip && channelPort == port) {
        // The session's connection stays what it was: one that is up gets
        // the handshake now; one still opening gets it when it opens; one
        // the server has just dropped (a login asked for again racing the
        // close) is re-created and handshaken like any lost connection.
        if (channelUp) SendProtocolMessage(channelIP);
        return 0;
      }
      closeMediaChannel(m_sMediaID);
      continue;
    }

    // Size 2 leaves room for one character, so "12" is read as "1" and turns the proxy on; an
    // empty text, "0" or a non-digit leaves it off.
    const std::string type = ReadConfig("Proxy/type", nullptr, 2);
    const bool useProxy = !type.empty() && std::atoi(type.substr(0, 1).c_str()) != 0;
    ParamXml proxyList;
    if (useProxy) {
      const std::string proxyIP = ReadConfig("Proxy/http/ip", nullptr, kAddressSize);
      const int proxyPort = std::atoi(ReadConfig("Proxy/http/port", nullptr, kPortSize).c_str());
      const std::string user = ReadConfig("Proxy/http/username", nullptr, kAddressSize);
      const std::string password = ReadConfig("Proxy/http/pwd", nullptr, kAddressSize);
      const std::string domain = ReadConfig("Proxy/http/domain", nullptr, kAddressSize);
      proxyList.AddInt(1).AddString(proxyIP).AddInt(proxyPort).AddString(user).AddString(password).AddString(
          domain);
      m_core->Invoke(hubrix::msg::kUseProxy, proxyList.ToString());
      // Must precede the creation of the channel: CreateMediaProxy chooses the connection class by
      // whether the proxy is on.
      OnUseProxy(1, proxyIP.c_str(), proxyPort, user.c_str(), password.c_str(), domain.c_str());
    } else {
      // The other modules must stop tunnelling too.
      proxyList.AddInt(0).AddString("").AddInt(0).AddString("").AddString("").AddString("");
      m_core->Invoke(hubrix::msg::kUseProxy, proxyList.ToString());
      OnUseProxy(0, "", 0, "", "", "");
    }
    // A new connection: it counts as up once it opens.
    m_bConnSucc = false;
    createMediaChannelLocked(m_sMediaID, ip, port, true, true);
    return 0;
  }
  return 0;
}

void CUplinx::SendProtocolMessage(const std::string& serverIP) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
  MProtocolMessage* protocol = envelope.mutable_mprotocolmsg();
  const std::string identify = CreateUUIDString();
  protocol->set_sidentify(identify);
  // The secret is derived from the fresh identify text sent beside it, so the two fields must be
  // set from the same value.
  protocol->set_ssecret(GetMD5String(identify));
  // Reading an unset field gives its default. Writing it back marks the field as set, so that the
  // version is sent along.
  protocol->set_sversion(protocol->sversion());
  protocol->set_sserverip(serverIP);
  const std::optional<std::string> bytes = palvo::proto::Serialize(envelope);
  if (!bytes) return;
  // Set before sending, since the reply may arrive on another thread before SendOnChannel returns
  // and would then be passed on as an ordinary message.
  m_bAuthing = true;
  SendOnChannel(bytes->data(), static_cast<int>(bytes->size()));
}

// False means only that the session has no channel. True means the data was handed to the
// connection, not that it arrived. The hold must outlive the use of the proxy pointer.
bool CUplinx::SendOnChannel(const char* data, int length) {
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(m_sMediaID, proxy));
  if (!proxy) return false;
  proxy->vSendData(data, length);
  return true;
}

int CUplinx::SendQuarvMessage(hubrix::Bytes data) {
  // A negative size, or a null pointer with a positive size, is dropped without a log line. An
  // empty message is let through.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  if (SendOnChannel(reinterpret_cast<const char*>(data.data), data.size)) return 0;
  if (CLogController::getInstance()->GetOutputLevel() > 2) {
    PALVO_LOG(
        2, "TO C2S failure ... : pQuarvMessage->DebugString() =\n %s",
        palvo::proto::RedactedDebugString(data.data, static_cast<std::size_t>(data.size), QuarvMessage())
            .c_str());
  }
  return 0;
}

// Leaves the output string as it is; the handshake goes out as a normal message from vOnOpenOK
// instead.
void CUplinx::vGetConnectData(const std::string&, std::string&) {}

void CUplinx::vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CUplinx::vOnOpenOK sMediaID = %s pMediaProxy = %p", sMediaID.c_str(),
                   static_cast<void*>(pProxy));
  if (sMediaID == uplinx::kTestMediaID) {
    closeMediaChannel(sMediaID);
    // Open and failure callbacks both clear the flag with exchange, so one test request gives at
    // most one result, whichever comes first.
    if (m_bTestProxy.exchange(false)) PostInt(m_core, hubrix::msg::kProxyTestResult, 0);
    return;
  }
  // From here on a lost connection may be re-created. The test channel returns above and never
  // sets this.
  m_bConnSucc = true;
  SendProtocolMessage(pProxy->GetIP());
}

void CUplinx::vOnOpenFailure(const std::vector<std::string>& failed) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CUplinx::vOnOpenFailure()");
  // The proxy test ends with its own channel's failure only; the session's
  // channel failing meanwhile is a failed connect, as at any other time.
  const auto isTest = [](const std::string& mediaId) { return mediaId == uplinx::kTestMediaID; };
  const bool test = std::any_of(failed.begin(), failed.end(), isTest);
  // One list can name both channels. Only the test ID gives a test result alone, the test ID with
  // another gives both reports, and an empty list counts as the session's failure.
  const bool session = failed.empty() || !std::all_of(failed.begin(), failed.end(), isTest);
  if (test && m_bTestProxy.exchange(false)) PostInt(m_core, hubrix::msg::kProxyTestResult, GetProxyStatus());
  if (session) PostInt(m_core, hubrix::msg::kOnImConnectResult, uplinx::kConnectFailed);
}

void CUplinx::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  // Any received data proves the peer alive, so this comes before parsing and also counts data
  // that is then dropped.
  InvokeKey(m_core, hubrix::msg::kHeartBeatRecv);
  QuarvMessage envelope;
  const palvo::proto::ParseResult parsed =
      palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), envelope);
  if (!parsed) {
    int suppressed = 0;
    if (m_parseErrors.Allow(suppressed)) {
      PALVO_LOG(
          2,
          "CUplinx::vOnRecvNetData dropped %d bytes that do not parse as QuarvMessage: %s (%d more dropped)",
          length, parsed.detail.c_str(), suppressed);
    }
    return;
  }
  // Sorted out before the handshake check, so that a heartbeat is not mistaken for the handshake's
  // reply.
  if (envelope.etype() == EMESSAGETYPE_HEARTBEAT) return;
  if (DetailOn()) {
    CLogController::getInstance()->debugRecv(
        "From: Client pQuarvMessage->DebugString() = " + palvo::proto::RedactedDebugString(envelope) +
        " m_bAuthing = " + std::to_string(m_bAuthing ? 1 : 0));
  }
  // Exchange lets exactly one message be taken as the handshake's reply; it is used up here and
  // not posted to the other modules.
  if (m_bAuthing.exchange(false)) {
    CheckProtocolReply(envelope);
    return;
  }
  if (envelope.etype() == EMESSAGETYPE_LOGIN) {
    const MLoginMessage& login = envelope.mloginmsg();
    const bool success = palvo::proto::IsSuccess(envelope);
    // After a logout or a refused login the server's close must not lead to a reconnect, which
    // reCreateMediaChannel checks through this flag. The message itself is still passed on below.
    if (login.eloginopertype() == ELOGINOPERTYPE_LOGOUT || !success) {
      m_bLogout = true;
    } else if (login.eloginopertype() == ELOGINOPERTYPE_LOGIN) {
      m_bLogout = false;
    }
  }
  ParamXml list;
  list.AddQuarvMessage(data, length);
  m_core->Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, kUnforcedPool);
}

void CUplinx::CheckProtocolReply(const QuarvMessage& reply) {
  const bool accepted = reply.etype() == EMESSAGETYPE_PROTOCOL && palvo::proto::IsSuccess(reply);
  if (!accepted) {
    PostInt(m_core, hubrix::msg::kOnImConnectResult, uplinx::kHandshakeRefused);
    closeMediaChannel(m_sMediaID);
    return;
  }
  ParamXml start;
  // The null pointer stands for the key. Tickora ignores a start whose key is in use, so an
  // earlier connection's heartbeat must have been stopped by OnConnectionGone for new period and
  // miss values to take effect.
  start.AddInt(uplinx::kMediaType).AddInt(m_nHeartBeatPeriod).AddInt(m_nHeartBeatMisses).AddPointer(nullptr);
  m_core->Post(hubrix::msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
  PostInt(m_core, hubrix::msg::kOnImConnectResult, uplinx::kConnected);
}

void CUplinx::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  // Parsing here serves the log alone, so it is skipped at lower log levels.
  if (!DetailOn()) return;
  QuarvMessage envelope;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), envelope)) return;
  if (envelope.etype() == EMESSAGETYPE_HEARTBEAT) return;
  CLogController::getInstance()->debugSend("TO C2S: mMsg->DebugString() =\n " +
                                           palvo::proto::RedactedDebugString(envelope));
}

int CUplinx::SendHeartBeat(const char*) {
  const std::optional<std::string> bytes = palvo::proto::Serialize(palvo::proto::MakeHeartbeat());
  // A missing channel is not reported here; silence from the peer is left to Tickora's time-out.
  if (bytes) SendOnChannel(bytes->data(), static_cast<int>(bytes->size()));
  return 0;
}

int CUplinx::OnHeartBeatOverTime(const char* key) {
  PALVO_LOG_DETAIL("CUplinx::OnHeartBeatOverTime mediaid = %s", key ? key : "");
  // A dead link must not leave the client silently offline: the connection
  // is dropped, so its close is reported (187, 20001) and it is re-created.
  bool dropped = false;
  {
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxy(m_sMediaID, proxy));
    if (proxy) dropped = palvo::media::DropConnection(proxy);
  }
  // Reached when there was no channel or it could not be dropped: no close callback can be counted
  // on then, so the report is made here, after the proxy lock is released.
  if (!dropped) OnConnectionGone();
  return 0;
}

// May be called with no heartbeat running: the stop then finds nothing, but the disconnect is
// still posted, once per call.
void CUplinx::OnConnectionGone() {
  InvokeKey(m_core, hubrix::msg::kHeartBeatStop);
  m_core->Post(hubrix::msg::kOnImDisconnected, "", false, kUnforcedPool);
}

void CUplinx::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CUplinx::vOnCloseConnect pMediaProxy = %p", static_cast<void*>(pProxy));
  // A handshake cut off by the close no longer waits for its reply.
  m_bAuthing = false;
  OnConnectionGone();
}

void CUplinx::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  PALVO_LOG_DETAIL("CUplinx::reCreateMediaChannel  m_bLogout = %d  m_bConnSucc = %d sMediaID = %s",
                   m_bLogout ? 1 : 0, m_bConnSucc ? 1 : 0, sMediaID.c_str());
  // Only the signalling channel comes back; the proxy test's never does.
  if (m_bStopped || m_bLogout || !m_bConnSucc || sMediaID != m_sMediaID) return;
  PALVO_LOG_DETAIL("C2S::createChannel_r");
  createMediaChannelLocked(sMediaID, sIP, nPort, true, true);
}

int CUplinx::Logout() {
  // The disconnect is posted inside EndSession, ahead of the logout report.
  EndSession();
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_LOGOUT_RESPONSE %s", "C2S::Logout");
  PostInt(m_core, hubrix::msg::kOnImLogout, uplinx::kLogoutByUser);
  return 0;
}

// A logout without its report: the GUI already has the login's failure.
int CUplinx::EndSession() {
  closeMediaChannel(m_sMediaID);
  m_bAuthing = false;
  OnConnectionGone();
  return 0;
}

int CUplinx::TestProxyConnect(std::int32_t type, const char* ip, std::int32_t port, const char* user,
                              const char* password, const char* domain) {
  // Set before the channel is created, because its callbacks report a result only while this is
  // true.
  m_bTestProxy = true;
  // Type 0 keeps the proxy settings now in force and tests with those.
  if (type != 0) OnUseProxy(type, ip, port, user, password, domain);
  std::string serverIP;
  int serverPort = 0;
  ReadServer(serverIP, serverPort);
  createMediaChannelLocked(uplinx::kTestMediaID, serverIP, serverPort, true, true);
  return 0;
}

// The caller receives a new object. Both classes are wrapped in DroppableProxy so that
// OnHeartBeatOverTime can drop either kind. A later change of the proxy setting affects only
// connections created after it.
CMediaProxy* CUplinx::CreateMediaProxy(bool bUseFilter) {
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}
