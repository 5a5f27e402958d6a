/*
 * Connects the conference module to the bus and routes its traffic. RegisterMessages brings up the
 * bases, the module's own table and then the strategies; OnUninitialize takes the strategies down
 * in reverse. A server envelope passes through RouteEnvelope, goes to the strategies the route
 * names and then to the module's own answer handler. A quick entry asked for before the login is
 * parked until onLoginSuccess replays it. Conference state has no lock: its users check that they
 * run on pool 0, while strategies are reached through atomically published slots.
 */
#include "Moterra.h"

#include "ConfCmdSerializer.h"
#include "ConfEnvelopeRoute.h"
#include "ConfUserDomainCache.h"
#include "ScreenCapConfStrategy.h"
#include "VideoConfStrategy.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using moterra::ConfStrategyKind;

}  // namespace

// The factory is only stored here, so a test can still replace it before RegisterMessages calls
// it.
CMoterra::CMoterra() : m_makeStrategy(&moterra::MakeConfStrategy) {
  PALVO_LOG_DETAIL("CMoterra this = %p", static_cast<void*>(this));
}

CMoterra::~CMoterra() { PALVO_LOG_DETAIL("~CMoterra this = %p", static_cast<void*>(this)); }

bool CMoterra::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  // These narrow a row to part of its message's traffic: business type 1 for server envelopes,
  // filter 11 for heartbeats and timer ticks.
  const Fundara::HandlerFilters business{moterra::kBusinessConf};
  const Fundara::HandlerFilters confStatus{moterra::kConfStatusFilter};
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kGroupCreate, MakeHandler<&CMoterra::CreateGroup>(pool), "CMoterra::CreateGroup", pool},
      {msg::kGroupDestroy, MakeHandler<&CMoterra::DelGroup>(pool), "CMoterra::DelGroup", pool},
      {msg::kConfEnter, MakeHandler<&CMoterra::EnterConf>(pool), "CMoterra::EnterConf", pool},
      {msg::kConfQuickEnter, MakeHandler<&CMoterra::QuickEnterConf>(pool), "CMoterra::QuickEnterConf", pool},
      {msg::kConfExit, MakeHandler<&CMoterra::ExitConf>(pool), "CMoterra::ExitConf", pool},
      {msg::kGroupInviteUsers, MakeHandler<&CMoterra::InviteJoinGroup>(pool), "CMoterra::InviteJoinGroup",
       pool},
      {msg::kGroupLeave, MakeHandler<&CMoterra::LeaveGroup>(pool), "CMoterra::LeaveGroup", pool},
      {msg::kConfKickUser, MakeHandler<&CMoterra::KickConf>(pool), "CMoterra::KickConf", pool},
      {msg::kConfResume, MakeHandler<&CMoterra::ResumeConf>(pool), "CMoterra::ResumeConf", pool},
      {msg::kConfEnumMembers, MakeHandler<&CMoterra::GetConfUserList>(pool), "CMoterra::GetConfUserList",
       pool},
      {msg::kRecordEnumVods, MakeHandler<&CMoterra::GetConfVodList>(pool), "CMoterra::GetConfVodList", pool},
      {msg::kOnVideoEnumDevices, MakeHandler<&CMoterra::onGetVideoMsg>(pool), "CMoterra::onGetVideoMsg",
       pool},
      {msg::kSubscribeConfUserStatus, MakeHandler<&CMoterra::SubscribeConfUserStatus>(pool),
       "CMoterra::SubscribeConfUserStatus", pool},
      {msg::kConfMute, MakeHandler<&CMoterra::ConfMute>(pool), "CMoterra::ConfMute", pool},
      {msg::kGroupModify, MakeHandler<&CMoterra::ModifyGroupInfo>(pool), "CMoterra::ModifyGroupInfo", pool},
      {msg::kSendGroupMediaMsg, MakeHandler<&CMoterra::sendGroupMediaMsg>(pool),
       "CMoterra::sendGroupMediaMsg", pool},
      {msg::kRecvQuarvMessage, MakeHandler<&CMoterra::OnRecvMessage>(pool), "CMoterra::OnRecvMessage", pool,
       business},
      // 190 is sent on the DB relay's thread.
      {msg::kRecvDBMediaMsg, MakeHandler<&CMoterra::OnRecvDBMediaMsg>(), "CMoterra::OnRecvDBMediaMsg", pool},
      {msg::kRecvConfMediaMsg, MakeHandler<&CMoterra::OnRecvConfMediaMsg>(pool),
       "CMoterra::OnRecvConfMediaMsg", pool},
      {msg::kHeartBeatSend, MakeHandler<&CMoterra::SendHeartBeat>(pool), "CMoterra::SendHeartBeat", pool,
       confStatus},
      {msg::kHeartBeatOverTime, MakeHandler<&CMoterra::OnHeartBeatOverTime>(pool),
       "CMoterra::OnHeartBeatOverTime", pool, confStatus},
      {msg::kNotifyConf, MakeHandler<&CMoterra::NotifyConf>(pool), "CMoterra::NotifyConf", pool},
      {msg::kConfChangeChair, MakeHandler<&CMoterra::ChangeChairUser>(pool), "CMoterra::ChangeChairUser",
       pool},
      {msg::kNotifyConfAllMessage, MakeHandler<&CMoterra::NotifyConfAllMessage>(pool),
       "CMoterra::NotifyConfAllMessage", pool},
      // Tickora forces its timer ticks onto its own pool.
      {msg::kTimerOverTime, MakeHandler<&CMoterra::NotifyOverTime>(), "CMoterra::NotifyOverTime", pool,
       confStatus},
      {msg::kVideoSetRemoteCapParam, MakeHandler<&CMoterra::SetRemoteVideoSetting>(pool),
       "CMoterra::SetRemoteVideoSetting", pool},
      // The channel's written route applies and its reopening, handed over
      // from the network threads.
      {msg::kConfRouteApplied, MakeHandler<&CMoterra::OnConfRouteApplied>(pool),
       "CMoterra::OnConfRouteApplied", pool},
      {msg::kConfChannelReopen, MakeHandler<&CMoterra::OnConfChannelReopen>(pool),
       "CMoterra::OnConfChannelReopen", pool},
      // What 190 and 183 bring, handed over from their threads.
      {msg::kConfDBMediaMsg, MakeHandler<&CMoterra::OnConfDBMediaMsg>(pool), "CMoterra::OnConfDBMediaMsg",
       pool},
      {msg::kConfReminderDue, MakeHandler<&CMoterra::OnConfReminderDue>(pool), "CMoterra::OnConfReminderDue",
       pool},
  };
  // Handlers are live from here, before any strategy exists. An envelope that arrives meanwhile
  // finds null slots, which EachStrategy skips.
  m_handlers.Register(m_core, this, rows);

  // Each strategy registers its handlers before the next one is made, and
  // is handed envelopes only once it has.
  for (const ConfStrategyKind kind : moterra::kCreationOrder) {
    // The slot follows the enumeration, not the position in the creation order: kFile is created
    // ninth but goes to slot 9, and kServerRecord is created tenth but goes to slot 8.
    const std::size_t slot = moterra::SlotOf(kind);
    m_strategies[slot] = m_makeStrategy(kind);
    IConfStrategy* strategy = m_strategies[slot].get();
    // A kind the factory cannot make leaves its slot null; the remaining strategies are still
    // created and the registration still succeeds.
    if (strategy == nullptr) {
      PALVO_LOG_ERROR("CMoterra: no %s", moterra::StrategyClassName(kind));
      continue;
    }
    // Viewing and serving a screen share go through the video strategy.
    if (auto* screen = dynamic_cast<CScreenCapConfStrategy*>(strategy))
      screen->SetVideoStrategy(
          dynamic_cast<CVideoConfStrategy*>(m_strategies[moterra::SlotOf(ConfStrategyKind::kVideo)].get()));
    // The screen strategy gets its video pointer before this call, so handlers registered here
    // cannot run ahead of it. That relies on kVideo preceding kScreenCap in kCreationOrder.
    strategy->Initialize(m_core);
    // The release store pairs with the acquire load in Strategy: a pool 0 handler that sees the
    // pointer also sees everything Initialize wrote on this thread.
    m_slots[slot].store(strategy, std::memory_order_release);
  }
  m_bRegistered = true;
  return true;
}

// A call without a completed registration, or a second call, does nothing. The strategies and
// their slots are not reset, so the objects live on until this controller is destroyed.
void CMoterra::OnUninitialize() {
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  // Reverse creation order, so the screen strategy is shut down before the video strategy it
  // points to.
  for (auto kind = moterra::kCreationOrder.rbegin(); kind != moterra::kCreationOrder.rend(); ++kind) {
    if (IConfStrategy* strategy = m_strategies[moterra::SlotOf(*kind)].get()) strategy->Uninitialize();
  }
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  // The object may go right after this: once it returns no conference
  // connection calls back.
  CloseAllConnections();
  m_bRegistered = false;
}

IConfStrategy* CMoterra::Strategy(ConfStrategyKind kind) const {
  return m_slots[moterra::SlotOf(kind)].load(std::memory_order_acquire);
}

void CMoterra::EachStrategy(std::span<const ConfStrategyKind> order,
                            const std::function<void(IConfStrategy&)>& call) const {
  // Each slot is loaded at call time, so a strategy that is missing or not yet published is passed
  // over without disturbing the order of the rest.
  for (const ConfStrategyKind kind : order) {
    if (IConfStrategy* strategy = Strategy(kind)) call(*strategy);
  }
}

void CMoterra::PostEnvelope(const std::string& bytes) { PostQuarvMessageData(m_core, bytes); }

void CMoterra::PostDBMediaMsg(const std::string& bytes) {
  ParamXml list;
  // The length goes along with the pointer because a serialised message may contain zero bytes.
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  PostParams(msg::kSendDBMediaMsg, list.ToString());
}

void CMoterra::PostParams(int msgId, const std::string& params) { m_core->Post(msgId, params, false, 0); }

// ---- Server envelopes ----

int CMoterra::OnRecvMessage(const QuarvMessage* envelope) {
  m_pool0.Check();
  if (envelope == nullptr) return 0;
  // A group id of 0 means no conference is current, which the router needs to mark an envelope as
  // belonging to a closed conference.
  const moterra::EnvelopeRoute route = moterra::RouteEnvelope(*envelope, m_nGroupID != 0);
  if (route.closedConference) {
    int suppressed = 0;
    // The envelope is dropped whether or not a line is written; the limiter only keeps a burst of
    // late envelopes from flooding the log.
    if (m_closedLog.Allow(suppressed))
      PALVO_LOG_ERROR("m_nGroupID == 0 conf is closed ... (%d more)", suppressed);
    return 0;
  }
  // Strategies run first and synchronously, so they still see the state from before the answer.
  // The switch below changes the current conference only afterwards.
  EachStrategy(route.strategies, [&](IConfStrategy& strategy) { strategy.OnRecvMessage(*envelope); });
  switch (route.answer) {
    case moterra::ConfAnswer::kCreate:
      OnCreateConfReply(*envelope);
      break;
    case moterra::ConfAnswer::kEnter:
      OnEnterConfReply(*envelope);
      break;
    case moterra::ConfAnswer::kKick:
      OnKickEnvelope(envelope->mconferencemsg().mconfmembermsg());
      break;
    case moterra::ConfAnswer::kNone:
      break;
  }
  return 0;
}

// ---- Entering before the login ----

int CMoterra::QuickEnterConf(std::int32_t nUEType, const char* szUser, std::int64_t nUserID,
                             std::int64_t nGroupID, std::int32_t nUserRole) {
  m_pool0.Check();
  PALVO_LOG_DETAIL("UI-->CLIENT CMoterra::QuickEnterConf nGroupID = %lld nUserRole = %d",
                   static_cast<long long>(nGroupID), nUserRole);
  const std::int64_t ownId = GetUserID();
  // A non-zero own id counts as logged in. The caller's user, id and type are then ignored in
  // favour of the session's own values.
  if (ownId != 0) {
    const std::int32_t ownServer = GetServerID();
    std::string bytes;
    const ConfBuildStatus status = ConfCmdSerializer::BuildQuickEnterConfMessage(
        nGroupID, ownServer, ownId, ownServer, GetUEType(), nUserRole, bytes);
    if (status != ConfBuildStatus::kOk) {
      PALVO_LOG_ERROR("CMoterra::QuickEnterConf nGroupID = %lld not sent: %s",
                      static_cast<long long>(nGroupID), ConfBuildStatusText(status));
      return 0;
    }
    PostEnvelope(bytes);
    return 0;
  }
  ParamXml login;
  login.AddString(szUser ? szUser : "").AddLongLong(nUserID).AddInt(nUEType);
  m_core->Post(msg::kQuickLogin, login.ToString(), false, 0);
  // Stored after the post without a race, since onLoginSuccess needs this same single worker.
  // emplace keeps the first role: asking for conference 7 with role 1 and then role 2 leaves role
  // 1.
  m_mapPendQuickEnter.emplace(nGroupID, nUserRole);
  return 0;
}

void CMoterra::onLoginSuccess() {
  m_pool0.Check();
  CMediaController::onLoginSuccess();
  if (m_mapPendQuickEnter.empty()) return;
  // The lowest conference id; the others asked for are dropped.
  const auto [groupId, role] = *m_mapPendQuickEnter.begin();
  // With 30 and 12 waiting, 12 is entered. The own id is read afresh, and being non-zero after a
  // login it leads to the envelope branch, not to another login post.
  QuickEnterConf(GetUEType(), GetAccount().c_str(), GetUserID(), groupId, role);
  // Emptied after the call, so a later login does not enter the same conference again.
  m_mapPendQuickEnter.clear();
}

// ---- Leaving ----

void CMoterra::onSignalDisConnect() {
  m_pool0.Check();
  PALVO_LOG_DETAIL("CMoterra::onSignalDisConnect() .....");
  CloseAllMediaChannels();
  {
    // The I/O threads consult this set when deciding whether to reopen a channel, hence the
    // media-map lock. The scope ends before the clean-up below, which must not run under it.
    CMutexProxy hold(m_MediaProxyMutex);
    m_confChannels.clear();
  }
  m_mapConfDesc.clear();
  ConfUserDomainCache::Module().ClearConfUserDomain();
  // No exit notice is asked for because the channels it would travel on are already closed. The
  // descriptions are gone too, so the clean-up cannot find one.
  LeaveConfCleanup(false);
  // Every conference is forgotten, so is what waited for its channel.
  m_mapPendGroupIDConfTransMsg.Clear();
}

// ---- Tests ----

std::int64_t CMoterra::CurrentGroupID() const {
  m_pool0.Check();
  return m_nGroupID;
}

std::size_t CMoterra::PendingQuickEnterCount() const {
  m_pool0.Check();
  return m_mapPendQuickEnter.size();
}

std::size_t CMoterra::ConfDescCount() const {
  m_pool0.Check();
  return m_mapConfDesc.size();
}

int CMoterra::Seat() const {
  m_pool0.Check();
  return m_seat;
}

bool CMoterra::EnterNotified() const {
  m_pool0.Check();
  return m_bEnterNotified;
}

const CConfDescObj* CMoterra::ConfDescForTest(std::int64_t nGroupID) const {
  m_pool0.Check();
  // find is used so that asking for an unknown conference does not create an entry. The pointer
  // leads into the map and is valid until that entry is erased or the map cleared.
  auto it = m_mapConfDesc.find(nGroupID);
  return it == m_mapConfDesc.end() ? nullptr : &it->second;
}

std::size_t CMoterra::PendingChannelMessages(std::int64_t nGroupID) const {
  // No pool check is needed here, because the pending store has its own lock.
  return m_mapPendGroupIDConfTransMsg.Count(nGroupID);
}

void CMoterra::AddConfDescForTest(const MConfDescMessage& desc) {
  m_pool0.Check();
  // An unknown id gets a fresh description first; a known one is merged into, not replaced.
  m_mapConfDesc[desc.ngroupid()].MergeConfDesc(desc);
}

void CMoterra::SetCurrentConfForTest(const MConfDescMessage& desc, std::int32_t eUserRole) {
  AddConfDescForTest(desc);
  // The description is added before the state names the conference, so the current conference has
  // a stored one. The enter time is left at 0.
  SetState(moterra::kSeatEntered, desc.ngroupid(), desc.nserverid(), desc.mchairuserbasemsg().nuserid(), 0,
           eUserRole);
}
