/*
 * Keeps one-shot timers and repeating heartbeats under text keys and turns their deadlines into
 * bus messages. Bus handlers on the core pool add, refresh and remove entries in two maps, while a
 * pass on a one-thread worker walks both maps at each tick and queues what is due. One mutex
 * guards the maps, the stop flag and the index of the pool that receives timer expiries. Starts
 * are accepted only between RegisterMessages, which finds that pool, and OnUninitialize, which
 * ends the passes.
 */
#include "Tickora.h"

#include <future>
#include <utility>
#include <vector>

#include "def.pb.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

// The timer's one entry: a pass over every deadline each tick.
constexpr int kTickPeriod = 1;
constexpr unsigned kWorkerKey = 0;

// In registration order, every one on pool 0.
const std::vector<Fundara::HandlerEntry>& Handlers() {
  using hubrix::MakeHandler;
  namespace m = hubrix::msg;
  constexpr int kCore = hubrix::pool::kCore;
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {m::kTimerStart, MakeHandler<&CTickora::StartTimer>(), "CTickora::StartTimer", kCore},
      {m::kTimerStop, MakeHandler<&CTickora::StopTimer>(), "CTickora::StopTimer", kCore},
      {m::kHeartBeatStart, MakeHandler<&CTickora::StartHeartBeat>(), "CTickora::StartHeartBeat", kCore},
      {m::kHeartBeatStop, MakeHandler<&CTickora::StopHeartBeat>(), "CTickora::StopHeartBeat", kCore},
      {m::kHeartBeatRecv, MakeHandler<&CTickora::OnRecvHeartBeat>(), "CTickora::OnRecvHeartBeat", kCore},
  };
  return handlers;
}

// The schema's name of the media type ("EMEDIATYPE_GWSESSION" for 22).
std::string MediaTypeName(int mediaType) {
  if (EMEDIATYPE_IsValid(mediaType)) return EMEDIATYPE_Name(static_cast<EMEDIATYPE>(mediaType));
  return "EMEDIATYPE_" + std::to_string(mediaType);
}

// The lower bound matters to OnTick: with a period of 0 its loop that moves nextBeat past now
// would never end, and it runs under the lock.
bool PeriodAccepted(int period) { return period >= 1 && period <= tickora::kMaxPeriodSeconds; }

}  // namespace

// Timers count ticks but take their period in seconds, which agrees only because a tick here is
// one second. Heartbeats compare clock times instead.
tickora::TimeBase tickora::TimeBase::Product() {
  return TimeBase{std::make_shared<SteadyClock>(),
                  std::make_shared<Fundara::SleepTicks>(std::chrono::seconds(1))};
}

CTickora::CTickora() : CTickora(tickora::TimeBase::Product()) {}

// Passes may run before RegisterMessages has been called; they find both maps empty and return
// before touching m_core.
CTickora::CTickora(tickora::TimeBase time)
    : m_time(std::move(time)),
      m_worker(std::make_unique<Fundara::ThreadPool>(1, "Tickora")),
      m_timer(std::make_unique<Fundara::Timer>(m_time.ticks)) {
  m_timer->AddEntry(kTickPeriod, m_worker.get(), kWorkerKey,
                    Fundara::callback::MakeFunctor(this, &CTickora::OnTick), -1);
}

// The flag is set first, so a pass that begins later returns at once. The timer goes before the
// worker because its entry holds a plain pointer to that worker.
CTickora::~CTickora() {
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
  }
  m_timer.reset();
  m_worker.reset();
}

// Tries kPoolIndexSearch consecutive indexes; a search of 3 from index f tries f, f+1 and f+2,
// then fails. The index is stored before the handlers are registered, since a start that arrived
// earlier would be refused.
bool CTickora::RegisterMessages() {
  CGlobalController::Initialize(m_core);
  int index = tickora::kFirstPoolIndex;
  while (!m_core->CreateThreadPool(index, 1)) {
    if (++index >= tickora::kFirstPoolIndex + tickora::kPoolIndexSearch) {
      PALVO_LOG_ERROR("CTickora: no free core pool index from %d", tickora::kFirstPoolIndex);
      CGlobalController::Uninitialize();
      return false;
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_nThreadIndex = index;
  }
  m_handlers.Register(m_core, this, Handlers());
  return true;
}

// Once the flag is set under the lock, no pass dispatches through m_core again. The worker stays
// until the destructor, and a pass still queued on it sees the flag and returns.
void CTickora::OnUninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
  }
  m_timer.reset();
}

int CTickora::ThreadIndex() const {
  std::lock_guard lock(m_mutex);
  return m_nThreadIndex;
}

// Blocks until the worker has run the signal, which keeps the promise on this stack alive long
// enough. Calling it from the worker would wait forever, as that pool has a single thread.
void CTickora::WaitIdle() {
  std::promise<void> done;
  struct Signal {
    static void Run(std::promise<void>* p) { p->set_value(); }
  };
  m_worker->Post(Fundara::callback::MakeFunctor(&Signal::Run, &done), kWorkerKey, true);
  done.get_future().wait();
}

// Timers and heartbeats share one set of keys, so a key is in at most one map. The caller holds
// m_mutex.
bool CTickora::KeyInUseLocked(const std::string& key) const {
  return m_mapTimer.count(key) != 0 || m_mapHeartBeat.count(key) != 0;
}

// A null key gets a generated one, which the caller first learns from the expiry message. A period
// of 3 counts down 2, 1, 0 and expires on the third tick after the start; as the first tick may
// follow at once, that can be almost a second early.
int CTickora::StartTimer(std::int32_t filter, const char* key, std::int32_t period, void* context) {
  if (!PeriodAccepted(period)) {
    PALVO_LOG_ERROR("CTickora::StartTimer refused: period %d s", period);
    return kRefused;
  }
  const std::string name = key ? std::string(key) : CreateUUIDString();
  std::lock_guard lock(m_mutex);
  if (m_stopped || m_nThreadIndex < 0) return kRefused;
  if (KeyInUseLocked(name)) return kKeyInUse;
  m_mapTimer[name] = NamedTimer{filter, context, period};
  return kStarted;
}

// Either stop message ends either kind of entry. A message that a pass has already queued is still
// delivered after the stop.
int CTickora::StopKey(const char* key) {
  if (key == nullptr) return 0;
  std::lock_guard lock(m_mutex);
  const std::size_t stopped = m_mapTimer.erase(key) + m_mapHeartBeat.erase(key);
  return stopped > 0 ? 1 : 0;
}

int CTickora::StopTimer(const char* key) { return StopKey(key); }

int CTickora::StopHeartBeat(const char* key) { return StopKey(key); }

int CTickora::StartHeartBeat(std::int32_t mediaType, std::int32_t period, std::int32_t allowedMisses,
                             const char* key) {
  const std::string name = key ? std::string(key) : MediaTypeName(mediaType);
  PALVO_LOG_DETAIL("%s Start Timer", name.c_str());
  // Zero allowed misses is accepted and means a heartbeat that never times out.
  if (!PeriodAccepted(period) || allowedMisses < 0 || allowedMisses > tickora::kMaxAllowedMisses) {
    PALVO_LOG_ERROR("CTickora::StartHeartBeat %s refused: period %d s, allowed misses %d", name.c_str(),
                    period, allowedMisses);
    return kRefused;
  }
  std::lock_guard lock(m_mutex);
  if (m_stopped || m_nThreadIndex < 0) return kRefused;
  if (KeyInUseLocked(name)) return kKeyInUse;
  const tickora::TimePoint now = m_time.clock->Now();
  const std::chrono::seconds every(period);
  // The start counts as a sign of life, so a server that never answers is timed from here.
  m_mapHeartBeat[name] = HeartBeat{mediaType, every, allowedMisses, now + every, now};
  return kStarted;
}

int CTickora::OnRecvHeartBeat(const char* key) {
  if (key == nullptr) return 0;
  std::lock_guard lock(m_mutex);
  auto it = m_mapHeartBeat.find(key);
  // An answer that comes after the time-out finds no entry and does not revive the heartbeat.
  if (it == m_mapHeartBeat.end()) return 0;
  it->second.lastAlive = m_time.clock->Now();
  return 1;
}

void CTickora::OnTick() {
  std::lock_guard lock(m_mutex);
  if (m_stopped || (m_mapTimer.empty() && m_mapHeartBeat.empty())) return;
  const tickora::TimePoint now = m_time.clock->Now();
  // Queued under the lock (Dispatch only queues): a stop either finds the
  // key or comes after its messages are queued.
  auto queue = [&](int msgId, int filter, const std::string& key, void* context) {
    ParamXml params;
    params.AddString(key);
    // Timer expiries carry the caller's context and go to the pool made in RegisterMessages, so
    // their handlers do not occupy the core pool.
    if (msgId == hubrix::msg::kTimerOverTime) {
      params.AddPointer(context);
      m_core->Dispatch(msgId, filter, params.ToString().c_str(), true, m_nThreadIndex);
    } else {
      m_core->Dispatch(msgId, filter, params.ToString().c_str(), false, hubrix::pool::kCore);
    }
  };
  // An expired key is free again before its message is handled.
  for (auto it = m_mapTimer.begin(); it != m_mapTimer.end();) {
    if (--it->second.ticksLeft > 0) {
      ++it;
      continue;
    }
    queue(hubrix::msg::kTimerOverTime, it->second.filter, it->first, it->second.context);
    it = m_mapTimer.erase(it);
  }
  for (auto it = m_mapHeartBeat.begin(); it != m_mapHeartBeat.end();) {
    HeartBeat& beat = it->second;
    // With a period of 10, a beat due at 10 and a pass delayed until 35, one request goes out and
    // the next is due at 40.
    if (now >= beat.nextBeat) {
      queue(hubrix::msg::kHeartBeatSend, beat.mediaType, it->first, nullptr);
      // One request per tick, also after a stall; the phase stays the start's.
      while (beat.nextBeat <= now) beat.nextBeat += beat.period;
    }
    // With period 10 and 5 misses, silence since the start ends at 50, in the same pass that
    // queues the fifth request. The entry is then gone, so its owner must start the heartbeat
    // again.
    if (beat.allowedMisses > 0 && now - beat.lastAlive >= beat.period * beat.allowedMisses) {
      PALVO_LOG_DETAIL("HeartBeat %s over time!", it->first.c_str());
      queue(hubrix::msg::kHeartBeatOverTime, beat.mediaType, it->first, nullptr);
      it = m_mapHeartBeat.erase(it);
      continue;
    }
    ++it;
  }
}
