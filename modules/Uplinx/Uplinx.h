#pragma once

// Uplinx: the client's one signalling connection.
//
//   100 ConnectC2S          read the server and proxy settings, connect,
//                           handshake; 20012 (0 accepted, 300 refused, 301
//                           no connection)
//   101 SendQuarvMessage    one serialized envelope to the server
//   10004 Logout            close; 20001 then 20004 (6)
//   197   EndSession        close; 20001 (the IM module refused the login)
//   185/186 (filter 22)     heartbeat send tick and time-out
//   10001 TestProxyConnect  open a test channel through the given proxy; 20002
// Every envelope from the server but heartbeats and the handshake reply is
// posted as 102; every message received counts as a heartbeat answer (188).
//
// A lost connection is re-created (new handshake, new 20012) when it was up
// once since the last 100 and no logout or refused login was seen since;
// a heartbeat time-out closes the connection so that this path runs.
//
// Threads: the handlers run on core pool 0; the connection hooks on the
// network library's I/O threads. The flags are atomics; the channel is
// looked up and opened under the media-map lock of CMediaController.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"
#include "util/RateLimitedLog.h"

class QuarvMessage;

namespace uplinx {

// The signalling heartbeat: a beat every kHeartBeatPeriod seconds, dead after
// kHeartBeatMisses beats without an answer. "C2SProxy/heartbeat" (attributes
// "period" and "misses") may set other values within Tickora's limits.
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;
// EMEDIATYPE_GWSESSION: the filter of the heartbeat ticks.
inline constexpr int kMediaType = 22;
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_GWSESSION";
// Media id of the proxy test's channel.
inline constexpr char kTestMediaID[] = "0";
// Connection results of 20012.
inline constexpr int kConnected = 0;
inline constexpr int kHandshakeRefused = 300;
inline constexpr int kConnectFailed = 301;
// The reason of the logout event (20004) that a logout request ends with.
inline constexpr int kLogoutByUser = 6;

}  // namespace uplinx

class CUplinx : public BaseController, public CMediaController {
 public:
  CUplinx();
  ~CUplinx() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, every connection closed and ended,
  // no reconnect.
  void OnUninitialize() override;

  // Bus handlers, pool 0.
  int ConnectC2S();
  int SendQuarvMessage(hubrix::Bytes data);
  int Logout();
  int EndSession();
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);
  int TestProxyConnect(std::int32_t type, const char* ip, std::int32_t port, const char* user,
                       const char* password, const char* domain);

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnOpenFailure(const std::vector<std::string>& failed) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

  const std::string& MediaID() const { return m_sMediaID; }
  bool IsLogout() const { return m_bLogout; }

 private:
  // A configuration value (11202); empty when missing.
  std::string ReadConfig(const char* path, const char* attribute, int size);
  void ReadServer(std::string& ip, int& port);
  // Handshake on the channel, naming the server address.
  void SendProtocolMessage(const std::string& serverIP);
  // Sends bytes on the signalling channel; false when there is none.
  bool SendOnChannel(const char* data, int length);
  // Judges the handshake reply.
  void CheckProtocolReply(const QuarvMessage& reply);
  // 187 and 20001.
  void OnConnectionGone();

  // Set at shut-down: late network events no longer reach the core.
  std::atomic<bool> m_bStopped{false};
  std::atomic<bool> m_bAuthing{false};
  const std::string m_sMediaID;
  std::atomic<bool> m_bLogout{false};
  std::atomic<bool> m_bConnSucc{false};
  std::atomic<bool> m_bTestProxy{false};
  std::atomic<int> m_nHeartBeatPeriod{uplinx::kHeartBeatPeriod};
  std::atomic<int> m_nHeartBeatMisses{uplinx::kHeartBeatMisses};
  palvo::util::RateLimitedLog m_parseErrors{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
