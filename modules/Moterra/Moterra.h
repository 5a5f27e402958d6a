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
// the channels are closed, the descriptions, the pending channel messages
// and the member domain cache emptied, the current conference left without
// an exit notice. Quick entries asked for before the login wait in
// m_mapPendQuickEnter; the login enters the one with the lowest id and
// drops the others.
//
// Entering (MoterraEntry.cpp): the enter and quick-enter requests, the
// server's create and enter answers, which make the conference current and
// post 20101 with the full conference XML, or 20101 with a failure code
// (200 for an unknown conference, the answer's result, 1 without one); the
// exit, the leaving of a conference group, the resumption, the clean-up
// that every way out shares. One conference is current at a time: a
// successful answer for another one first exits the current one, and
// leaving the group of the current conference exits it first. The seat
// (idle, entering, entered) changes only in SetState; entering is the
// conference a resumption invites to before the server answered.
//
// The conference channel (MoterraChannel.cpp): every conference's media id
// (its decimal id) is routed over one shared connection to the
// conference-status service (media type 11); the route apply names the own
// user, the release withdraws the id. Messages for a conference without a
// channel wait in the pending store (ConfPendingStore.h) and go out right
// after the user's entry announcement, which is sent once per entry when
// the route apply of the current conference has been written (or at once
// when its channel was already there). A lost connection reports 20117 and
// exits the current conference (a posted 10102 per media id of the
// connection) and the media runtime reopens it; the exit's channel notices
// have no connection to go on and are dropped. A heartbeat time-out drops
// the connection so that the same path runs.
//
// Threads: the handlers run on core pool 0 (one worker), except 183
// (Tickora's pool) and 190 (the DB relay's thread, which sends it); what
// those two do with the conference state they post to pool 0. The channel
// hooks run on the network library's I/O threads (reCreateMediaChannel also
// on the media runtime's worker) and do not touch that state: a written
// route apply is handed to pool 0 as 10120, a received block as 115, a lost
// connection as 10102, and its reopening as 10121 behind that exit. The pending channel messages have their
// own lock (media-map lock first when both are held); the set of opened channels is kept under the media-map
// lock; no lock is held across a synchronous send.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "BaseController.h"
#include "ConfDescObj.h"
#include "ConfPendingStore.h"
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
// (EMEDIATYPE_CONFSTATUS), the media type of the conference channel.
inline constexpr int kConfStatusFilter = 11;
inline constexpr int kConfStatusMediaType = 11;
// The heartbeat the timer module keeps for the conference channel: its
// name, a tick every 10 s and the time-out after 5 ticks without a block.
inline constexpr const char* kHeartBeatName = "EMEDIATYPE_CONFSTATUS";
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;
// The business type of the conference envelopes (BT_CONF).
inline constexpr int kBusinessConf = 1;
// The group type of conferences in the GUI's group events
// (EGROUPTYPE_CONFGROUP).
inline constexpr int kConfGroupType = 4;
// The tag this module hands the video module with its device request
// (10501), which comes back with the answer (20501): "MO".
inline constexpr int kVideoRequesterTag = 0x4d4f;
// The codes of a failed entry in 20101: the conference does not exist
// (result 7), and an answer without a result. Any other result is its own
// code; only 0 means entered.
inline constexpr int kEnterFailedNoConference = 200;
inline constexpr int kEnterFailedNoResult = 1;
// A reminder of a scheduled conference is timed only within two days (in
// timer ticks of a second); a later one comes with the next login's list.
inline constexpr std::int64_t kReminderHorizon = 172800;

// The reasons of 20104 for the kick codes: by the chair, the conference's
// end, its server gone; 0 for any other code.
int KickReason(std::int32_t eKickConfCode);

// Whether the user is in a conference: entering is a conference that a
// resumption invites to before the server's answer.
enum ConfSeat : int { kSeatIdle, kSeatEntering, kSeatEntered };
inline constexpr Fundara::StateMoves<3> kSeatMoves{"conference seat",
                                                   {{kSeatIdle, kSeatEntering},
                                                    {kSeatIdle, kSeatEntered},
                                                    {kSeatEntering, kSeatEntered},
                                                    {kSeatEntering, kSeatIdle},
                                                    {kSeatEntered, kSeatIdle}}};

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
  // Refused without an answer for the current conference.
  int EnterConf(std::int64_t nConfID);
  // Before the login: 10003 posted and the entry kept until the login.
  int QuickEnterConf(std::int32_t nUEType, const char* szUser, std::int64_t nUserID, std::int64_t nGroupID,
                     std::int32_t nUserRole);
  // Only for the current conference (or 0 while none is).
  int ExitConf(std::int64_t nConfID);
  int InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                      const char* szReason);
  // Group type 4 only; the current conference is exited first.
  int LeaveGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int KickConf(std::int64_t nUserID);
  int ResumeConf(const char* szConfXml, const char* szUsersXml);
  int GetConfUserList(std::int64_t nGroupID);
  int GetConfVodList(std::int64_t nConfID);
  // The video module's device list: for this module's request (its tag) or
  // an untagged one, sent on the current conference's channel.
  int onGetVideoMsg(const char* szVideosXml, std::int32_t nCustomData);
  // Sent by the video strategy on pool 0.
  int SubscribeConfUserStatus(std::int64_t nUserID);
  int ConfMute();
  int ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml);
  // Sends on the conference's channel, or keeps the message until the
  // channel exists.
  int sendGroupMediaMsg(std::int64_t nGroupID, hubrix::Bytes data);
  int OnRecvMessage(const QuarvMessage* envelope);
  // The DB relay's thread: the conference kinds go on to pool 0 (10122).
  int OnRecvDBMediaMsg(hubrix::Bytes data);
  // 10122: a conference notice, the conference list or a member list.
  int OnConfDBMediaMsg(hubrix::Bytes data);
  int OnRecvConfMediaMsg(hubrix::Bytes data);
  // One heartbeat on each conference connection.
  int SendHeartBeat(const char* szName);
  // The connections are dropped: the lost-connection path exits the
  // current conference and the media runtime reopens them.
  int OnHeartBeatOverTime(const char* szName);
  int NotifyConf(hubrix::Bytes data);
  int ChangeChairUser(std::int64_t nGroupID, std::int64_t nNewChairUserID);
  int NotifyConfAllMessage(std::int64_t nGroupID);
  // Tickora's pool: handed to pool 0 (10123).
  int NotifyOverTime(const char* szKey, void* context);
  // 10123: the reminder of a stored conference becomes its invitation.
  int OnConfReminderDue(std::int64_t nGroupID);
  int SetRemoteVideoSetting(const char* szDeviceID, std::int32_t nVideoWidth, std::int32_t nVideoHeight,
                            std::int32_t nFrameRate, std::int32_t nBitRate);
  // 10120: a route apply naming the conference was written on its channel.
  int OnConfRouteApplied(std::int64_t nGroupID);
  // 10121: the media runtime reopens a channel (reCreateMediaChannel).
  int OnConfChannelReopen(const char* szMediaID, const char* szIP, std::int32_t nPort);

  // ---- CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too ----
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // ---- CMediaController hooks (I/O threads): the conference channel ----
  // Media-map lock held.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  // Also the media runtime's worker: handed to pool 0 (10121), behind the
  // exit that a lost connection posted, so that the exit never goes out on
  // the new connection; a channel closed meanwhile stays closed.
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  // pProxy is not read (a null one is fine).
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;
  // Media-map lock held: connections that a heartbeat time-out can drop.
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

  // The strategy of a slot; null before RegisterMessages made it.
  IConfStrategy* Strategy(moterra::ConfStrategyKind kind) const;

  // ---- Tests (pool 0, or the only thread) ----
  std::int64_t CurrentGroupID() const;
  int Seat() const;
  bool EnterNotified() const;
  std::size_t PendingQuickEnterCount() const;
  std::size_t ConfDescCount() const;
  const CConfDescObj* ConfDescForTest(std::int64_t nGroupID) const;
  // Any thread.
  std::size_t PendingChannelMessages(std::int64_t nGroupID) const;
  // A known conference; a current one, as an entry leaves it.
  void AddConfDescForTest(const MConfDescMessage& desc);
  void SetCurrentConfForTest(const MConfDescMessage& desc, std::int32_t eUserRole);

 private:
  // Server answers routed by OnRecvMessage.
  void OnCreateConfReply(const QuarvMessage& envelope);
  void OnEnterConfReply(const QuarvMessage& envelope);
  // A kick from the server: for the current conference (or one naming
  // none) only.
  void OnKickEnvelope(const MConfMemberMessage& member);
  // 20104 with the code's reason and the exit of the current conference.
  void OnConfKicked(std::int32_t eKickConfCode);
  // 20101 with the failure code of an answer that did not enter.
  void OnEnterConfFailed(const QuarvMessage& envelope);
  // A successful answer: the conference becomes current, with the role.
  void OnConfEntered(const QuarvMessage& envelope, bool created, std::int32_t eUserRole);
  // The invitation of member's destination users from its source user:
  // the member-join notice on the channel (type 2), one 108 per online
  // user, one 189 for the offline ones.
  void SendConfNotify(const MConfMemberMessage& member, std::int32_t eNotifyType);
  // The chair leaving switches voice activation off (175, the channel
  // notice, the stored description and 21008).
  void SwitchVoiceActivationOff();
  // 175 and the channel notice.
  void SetVoiceActivation(bool on);
  // One attribute of the current conference's stored description set and
  // its update posted (21008); nothing without a stored description.
  void UpdateConfAttribute(std::int64_t nGroupID, const char* attribute, std::int32_t value);

  // Notices of the channel (MoterraNotices.cpp).
  void OnOtherConfNotice(const MConfTransMessage& message);
  void OnMemberNotice(const MConfTransMessage& message);
  void OnEnterNotice(const MConfUserMessage& user);
  void OnLeaveNotice(const MConfMemberMessage& member);
  void OnExitNotice(const MConfMemberMessage& member);
  void OnJoinNotice(const MConfMemberMessage& member);
  void OnDeleteNotice(const MConfMemberMessage& member);
  void OnRecordNotice(const MConfTransMessage& message);
  void OnDescNotice(const MConfTransMessage& message);
  void OnServerDisconnect(const MServerDisConnect& notice);
  // Removes the user from m_vecStatusUserID and posts 117 when it was there.
  void UnsubscribeUser(std::int64_t nUserID);

  // Invitations and lists (MoterraGroups.cpp).
  void startConfTimer(std::int64_t nGroupID, std::int64_t nDelay);
  void OnConfList(const MDBMediaMessage& message);
  void OnConfMemberList(const MGetConfGroupMemberMessage& list);
  // Requests that need a current conference log once a second while idle.
  bool RefuseIdle(const char* request);
  void ModifySubject(const std::string& sSubject, std::int64_t nGroupID);
  // What every way out of a conference shares; the exit notice goes on the
  // channel first when asked for.
  void LeaveConfCleanup(bool bExitNotice);
  // 21007 and the conference's channel released or closed.
  void OnConfDeleted(std::int64_t nGroupID);
  // "<work directory>Users/<own id>/<conference id>/" with all it holds.
  void DeleteConfFolders(std::int64_t nGroupID);
  // The one writer of the current conference's fields.
  void SetState(moterra::ConfSeat seat, std::int64_t groupId, std::int32_t serverId, std::int64_t chairId,
                std::int64_t enterTime, std::int32_t role);

  // The channel (MoterraChannel.cpp), pool 0.
  void OpenConfChannel(std::int64_t nGroupID);
  // The current conference's channel is there: the entry announcement,
  // once per entry, then the video devices asked for and the messages that
  // waited.
  void OnConfChannelReady();
  // The same as 118 from inside the module.
  void SendOnChannel(std::int64_t nGroupID, const std::string& bytes);
  void addPendGroupIDConfTransMsgMap_r(std::int64_t nGroupID, const MConfTransMessage& message);
  void sendPendGroupIDConfTransMsg_r(std::int64_t nGroupID);
  void delPendGroupIDConfTransMsg_r(std::int64_t nGroupID);
  // Whether the media map holds a connection for the conference.
  bool HasConfChannel(std::int64_t nGroupID);
  void InvokeHeartBeat(int msgId);

  // Calls each strategy of order that exists, in that order.
  void EachStrategy(std::span<const moterra::ConfStrategyKind> order,
                    const std::function<void(IConfStrategy&)>& call) const;
  void PostEnvelope(const std::string& bytes);
  void PostDBMediaMsg(const std::string& bytes);
  void PostParams(int msgId, const std::string& params);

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

  // Channel messages that wait for their conference's channel (own lock).
  moterra::ConfPendingStore m_mapPendGroupIDConfTransMsg;
  // The media ids of the channels opened and not closed since; under the
  // media-map lock, so that a reconnect under way never reopens a channel
  // that was closed.
  std::set<std::string> m_confChannels;

  // ---- Pool 0. ----
  std::int32_t m_eUserRole = 0;
  std::map<std::int64_t, std::int32_t> m_mapPendQuickEnter;

  // Data operations while no conference is current: at most a line a second.
  palvo::util::RateLimitedLog m_closedLog{std::chrono::seconds(1)};
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
