#pragma once

// CMoterra: the conference module's one controller object (Moterra.so). It
// registers the GUI's conference requests, the server's conference
// envelopes, the conference channel's data and the timer ticks, keeps the
// state of the one conference the user is in and a description of every
// conference it knows (m_mapConfDesc), and hands every feature's messages
// to the strategy that owns the feature.
//
// RegisterMessages: the two bases' handlers (CGlobalController's login
// answer, media configuration and signalling disconnect; CMediaController's
// HTTP proxy settings), then the module's 26 in a fixed order, then the
// eleven strategies in creation order, each initialised (and so registered)
// before the next is made. OnUninitialize removes the module's table and
// every strategy's, and the bases' own; the strategies are deleted with the
// object.
//
// Server envelopes (102, business type 1) are routed by RouteEnvelope
// (ConfEnvelopeRoute.h). A signalling disconnect forgets every conference:
// the channels are closed, the descriptions and the member domain cache
// emptied, the current conference left without an exit notice. Quick
// entries asked for before the login wait in m_mapPendQuickEnter; the login
// enters the one with the lowest id and drops the others. Entering,
// leaving, the conference channel and the notices are not built yet: their
// handlers take their messages and drop them.
//
// Threads: the handlers run on core pool 0 (one worker), except 183
// (Tickora's pool) and 190 (the DB relay's thread, which sends it); what
// those two do with the conference state they post to pool 0. The channel
// hooks run on the network library's I/O threads and do not touch that
// state either. The pending channel messages have their own lock (media-map
// lock first when both are held); no lock is held across a synchronous send.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "BaseController.h"
#include "ConfDescObj.h"
#include "ConfStrategyFactory.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "MediaController.h"
#include "OwnerThread.h"
#include "base/StateMoves.h"
#include "hubrix/BusArgs.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "util/RateLimitedLog.h"

namespace moterra {

// The post filter of the module's timer ticks and heartbeats
// (EMEDIATYPE_CONFSTATUS).
inline constexpr int kConfStatusFilter = 11;
// The business type of the conference envelopes (BT_CONF).
inline constexpr int kBusinessConf = 1;
// Whether the user is in a conference.
enum ConfSeat : int { kSeatIdle, kSeatEntered };
inline constexpr Fundara::StateMoves<2> kSeatMoves{"conference seat",
                                                   {{kSeatIdle, kSeatEntered}, {kSeatEntered, kSeatIdle}}};

}  // namespace moterra

class CMoterra : public BaseController, public CGlobalController, public CMediaController {
 public:
  CMoterra();
  ~CMoterra() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  void OnUninitialize() override;

  // Tests, before Initialize: the strategies to create instead of the
  // shipped ones.
  void SetStrategyFactory(moterra::StrategyFactory factory) { m_makeStrategy = std::move(factory); }

  // ---- Bus handlers, pool 0 but where said ----
  int CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml);
  int DelGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int EnterConf(std::int64_t nConfID);
  // Before the login: 10003 posted and the entry kept until the login.
  int QuickEnterConf(std::int32_t nUEType, const char* szUser, std::int64_t nUserID, std::int64_t nGroupID,
                     std::int32_t nUserRole);
  int ExitConf(std::int64_t nConfID);
  int InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                      const char* szReason);
  int LeaveGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int KickConf(std::int64_t nUserID);
  int ResumeConf(const char* szConfXml, const char* szUsersXml);
  int GetConfUserList(std::int64_t nGroupID);
  int GetConfVodList(std::int64_t nConfID);
  int onGetVideoMsg(const char* szVideosXml, std::int32_t nCustomData);
  // Sent by the video strategy on pool 0.
  int SubscribeConfUserStatus(std::int64_t nUserID);
  int ConfMute();
  int ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml);
  int sendGroupMediaMsg(std::int64_t nGroupID, hubrix::Bytes data);
  int OnRecvMessage(const QuarvMessage* envelope);
  // The DB relay's thread.
  int OnRecvDBMediaMsg(hubrix::Bytes data);
  int OnRecvConfMediaMsg(hubrix::Bytes data);
  int SendHeartBeat(const char* szName);
  int OnHeartBeatOverTime(const char* szName);
  int NotifyConf(hubrix::Bytes data);
  int ChangeChairUser(std::int64_t nGroupID, std::int64_t nNewChairUserID);
  int NotifyConfAllMessage(std::int64_t nGroupID);
  // Tickora's pool.
  int NotifyOverTime(const char* szKey, void* context);
  int SetRemoteVideoSetting(const char* szDeviceID, std::int32_t nVideoWidth, std::int32_t nVideoHeight,
                            std::int32_t nFrameRate, std::int32_t nBitRate);

  // ---- CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too ----
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // ---- CMediaController hooks (I/O threads): the conference channel ----
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;

  // The strategy of a slot; null before RegisterMessages made it.
  IConfStrategy* Strategy(moterra::ConfStrategyKind kind) const;

  // ---- Tests (pool 0, or the only thread) ----
  std::int64_t CurrentGroupID() const;
  std::size_t PendingQuickEnterCount() const;
  std::size_t ConfDescCount() const;
  // A known conference; a current one, as an entry leaves it.
  void AddConfDescForTest(const MConfDescMessage& desc);
  void SetCurrentConfForTest(const MConfDescMessage& desc, std::int32_t eUserRole);

 private:
  // Server answers routed by OnRecvMessage.
  void OnCreateConfReply(const QuarvMessage& envelope);
  void OnEnterConfReply(const QuarvMessage& envelope);
  void OnConfKicked(const MConfMemberMessage& member);

  // What every way out of a conference shares, without the exit notice.
  void LeaveConfCleanup();
  // The one writer of the current conference's fields: the seat moves to
  // entered for a conference id, to idle for 0.
  void SetSeat(std::int64_t groupId, std::int32_t serverId, std::int64_t chairId, std::int64_t enterTime,
               std::int32_t role);
  // Calls each strategy of order that exists, in that order.
  void EachStrategy(std::span<const moterra::ConfStrategyKind> order,
                    const std::function<void(IConfStrategy&)>& call) const;
  void PostEnvelope(const std::string& bytes);

  // ---- Pool 0. ----
  moterra::OwnerThread m_pool0;
  bool m_bEnterNotified = false;
  std::int64_t m_nGroupID = 0;
  std::int32_t m_nConfServerID = 0;
  std::int64_t m_nChairUserID = 0;
  std::int64_t m_nEnterTime = 0;
  int m_seat = moterra::kSeatIdle;

  // The strategies, owned, in slot order; each slot published for the
  // handlers once its strategy is initialised.
  std::array<std::unique_ptr<IConfStrategy>, moterra::kConfStrategyCount> m_strategies;
  std::array<std::atomic<IConfStrategy*>, moterra::kConfStrategyCount> m_slots{};
  moterra::StrategyFactory m_makeStrategy;

  // ---- Pool 0. ----
  std::vector<std::int64_t> m_vecStatusUserID;
  std::map<std::int64_t, CConfDescObj> m_mapConfDesc;

  // Channel messages that wait for their conference's channel, in arrival
  // order per conference; under m_pendingMutex.
  std::mutex m_pendingMutex;
  std::multimap<std::int64_t, MConfTransMessage> m_mapPendGroupIDConfTransMsg;

  // ---- Pool 0. ----
  std::int32_t m_eUserRole = 0;
  std::map<std::int64_t, std::int32_t> m_mapPendQuickEnter;

  // Data operations while no conference is current: at most a line a second.
  palvo::util::RateLimitedLog m_closedLog{std::chrono::seconds(1)};
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
