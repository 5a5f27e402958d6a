#pragma once

// Ballox: the vote module. Every vote of the user's conference has a media
// channel of its own to the vote server (media type 17), its media id the
// vote id; votes on one server share one connection, each announced on it
// with a route-table apply and withdrawn with a release. The conference
// module's vote strategy opens a channel (193), hands it the content of a
// vote created here (195) and closes it (194); the GUI changes a vote's
// content, status, voter count and answers (11403 to 11406). What the vote
// server sends becomes the GUI's vote events (21401, 21403 to 21406).
//
//   193 CreateVoteChannel   194 CloseVoteChannel   195 InitVote
//   11403 ModifyVoteContent   11404 ModifyVoteStatus   11405 ModifyVoteTotalUserCount
//   11406 Vote   185/186 (filter 17) the shared vote heartbeat
//
// Vote and answer texts are carried unchanged (the GUI's vote model reads
// them). 11404, 11405 and 11406 tell the GUI of the local change at once;
// a content change comes back from the server. An operation for a vote
// without a channel is dropped with a log line.
//
// All vote connections share one heartbeat (key "EMEDIATYPE_VOTE"). When
// it times out, every connection that is up is replaced by a new one to the
// same server at once, inside the media-map lock: the route applies go
// first on it and every operation sent from then on waits behind them, so
// that a silent server does not swallow what follows. A vote closed by 194
// is never reopened by a reconnect still under way.
//
// Threads: the handlers on core pool 0; the connection hooks on the network
// library's I/O threads; reCreateMediaChannel also on the media runtime's
// worker. m_channelMutex guards m_channels and is never held with another
// lock; the media map has its own (MediaController.h).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"

namespace ballox {

inline constexpr int kMediaType = 17;  // EMEDIATYPE_VOTE
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_VOTE";
// Ticks between heartbeats, and the heartbeats missed before a time-out.
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;

}  // namespace ballox

class CBallox : public BaseController, public CGlobalController, public CMediaController {
 public:
  CBallox();
  ~CBallox() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, every channel closed, no reconnect.
  void OnUninitialize() override;

  // Bus handlers. Pool 0.
  int CreateVoteChannel(const char* sMediaID, const char* sIP, std::int32_t nPort);
  int CloseVoteChannel(const char* sMediaID);
  int InitVote(const char* szVoteID, std::int32_t nVoteStatus, const char* szVoteSubject,
               std::int32_t nTotalUserCount, hubrix::Bytes question);
  int ModifyVoteContent(const char* szVoteID, const char* szVoteSubject, hubrix::Bytes question);
  int ModifyVoteStatus(const char* szVoteID, std::int32_t nVoteStatus);
  int Vote(const char* szVoteID, const char* szAnswersXml);
  int ModifyVoteTotalUserCount(const char* szVoteID, std::int32_t nTotalUserCount);
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;

 private:
  // Any thread: hands the bytes to the vote's connection under the
  // media-map lock, or drops them when the vote has none.
  void SendMediaData(const std::string& voteId, const std::string& bytes);
  bool WantsChannel(const std::string& voteId);
  void InvokeHeartBeat(int msgId);
  void PostEvent(int msgId, const std::string& params);

  // Set at shut-down: late network events no longer reach the core.
  std::atomic<bool> m_bStopped{false};
  std::mutex m_channelMutex;
  // The votes opened by 193 and not closed since.
  std::set<std::string> m_channels;
  Fundara::HandlerTable m_handlers;
};
