#pragma once

// Duplet: tells the peer-to-peer capable modules (video 1, audio 2, file 3)
// under which public address and port the network sees them.
//
//   191 GetNatAddr (int media type), posted by the asker forced onto pool 11
//   -> one STUN Binding Request to the signalling server's address at the
//      port of media type 12 (STUN) of the server's media configuration;
//   -> 192 (string mapped IP, int mapped port, string local IP, int local
//      port) with the asker's media type as post filter, forced onto pool 11,
//      once the answer came and the query's connection has closed.
// One query per media type and signalling session; no retry, no time-out,
// nothing posted without an answer. A question asked before the media
// configuration is kept and asked when it comes. With an HTTP proxy
// configured nothing is asked at all.
//
// An answer is taken only when it parses, and when its whole 16-byte
// transaction id is the one sent on that connection; the connection is a
// connected datagram socket, so only the server's address and port reach it.
// Transaction ids come from the system's random source.
//
// Threads: 191 runs on pool 11 (or 0), 185, the media configuration and the
// disconnect on pool 0, the connection events on the network library's I/O
// threads. m_requestMutex guards the STUN server and m_mapRequest and is held
// while a query starts (the media-map lock is taken inside it);
// m_resultMutex guards m_mapResult and m_nLiveQueries. No other two locks are
// held at once.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "StunUtil.h"

class CStunProxy;

namespace duplet {

// The query key of a media type: its EMEDIATYPE name plus this.
inline constexpr char kKeySuffix[] = "_P2P";
inline constexpr std::size_t kKeySuffixLength = sizeof(kKeySuffix) - 1;
// The client encodes into a buffer of this size.
inline constexpr std::size_t kRequestBufferSize = 2048;

// A fresh transaction id from the system's random source: the first byte 1
// (so it never reads as the RFC 5389 cookie and the server answers in the
// classic form), the other fifteen random. Empty when there is no randomness.
std::optional<std::array<std::uint8_t, kStunTransactionIdSize>> NewTransactionId();

}  // namespace duplet

class CDuplet : public BaseController, public CGlobalController, public CMediaController {
 public:
  CDuplet();
  ~CDuplet() override;

  // The module contract's.
  using BaseController::Initialize;
  using BaseController::Uninitialize;

  // Start-up thread.
  bool RegisterMessages() override;
  // Shut-down thread: handlers off, every query closed and ended.
  void OnUninitialize() override;

  // Pool 0 hooks of the global controller.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;
  void onGetMediaConfig() override;

  // Media-controller hooks (I/O threads unless said otherwise).
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vReleaseConnection(CMediaProxy* pProxy) override;

  // Bus handlers.
  int GetNatAddr(std::int32_t mediaType);
  int SendHeartBeat(const char* key);

  // Tests, any thread.
  std::string StunIP();
  int StunPort();
  // Query connections not ended yet.
  int LiveQueries();

 private:
  // m_requestMutex held.
  void StartQueryLocked(const std::string& key);
  // The configuration's text for key (its element text), cut to size - 1.
  std::string QueryConfig(const char* key, const char* attribute, int size);
  // The media configuration's STUN address, or nothing when it has none.
  bool FindStunServer(std::string& ip, int& port);

  std::mutex m_requestMutex;
  std::string m_sStunIP;
  int m_nStunPort = 0;
  // Query key -> a query was started for it in this signalling session.
  std::map<std::string, bool> m_mapRequest;

  std::mutex m_resultMutex;
  // A finished answer, kept until its connection has closed.
  std::map<CMediaProxy*, std::string> m_mapResult;
  int m_nLiveQueries = 0;
  Fundara::HandlerTable m_handlers;
};
