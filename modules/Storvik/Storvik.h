#pragma once

// Storvik: the DB channel, the client's connection to the server's database
// service.
//
//   189 SendDBMediaMsg       one serialized MDBMediaMessage to the service
//   185/186 (filter 7)       DB heartbeat send tick and time-out
// Every message from the service but heartbeats is invoked as 190 (bytes) on
// the network thread, before the next one is read; offline files (type 8)
// are also posted as 149 (their MOffLineFileMessage), offline chat (type 9)
// as 160 (the whole message). A message that does not parse is dropped with
// a rate-limited log line.
//
// The channel (media id: the user id in decimal) opens when the media
// configuration arrives after login, announces itself with a route-table
// apply, runs a heartbeat of media type 7, and is re-opened when it drops
// (or its heartbeat times out) until the signalling connection is lost.
//
// Threads: the handlers (but 189, see below) and the global-controller hooks
// on core pool 0; the connection hooks on the network library's I/O threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"
#include "util/RateLimitedLog.h"

namespace storvik {

inline constexpr int kMediaType = 7;  // EMEDIATYPE_DBOPER
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_DBOPER";
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;

}  // namespace storvik

class CStorvik : public BaseController, public CGlobalController, public CMediaController {
 public:
  CStorvik();
  ~CStorvik() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, the channel closed, no reconnect.
  void OnUninitialize() override;

  // 189, any thread: posted to pool 0, and also sent by other modules on
  // their own threads (the IM module's file strategy, on the file module's);
  // it only hands the bytes to the channel under the media-map lock.
  int SendDBMediaMsg(hubrix::Bytes data);
  // Bus handlers, pool 0.
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);

  // CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;
  void onGetMediaConfig() override;

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

 private:
  std::string MediaID() const { return std::to_string(GetUserID()); }
  void InvokeHeartBeat(int msgId);

  // Set at shut-down: late network events no longer reach the core.
  std::atomic<bool> m_bStopped{false};
  palvo::util::RateLimitedLog m_parseErrors{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
