#pragma once

// Tickora: named one-shot timers and connection heartbeats for the other
// modules, over the bus.
//
//   181 StartTimer (int filter, key or null, int period s, pointer context)
//       -> 183 (key, context) once the period has passed, with the starter's
//          filter as post filter, forced onto Tickora's own core pool
//   182 StopTimer (key): 1 when it stopped a running timer or heartbeat
//   184 StartHeartBeat (int media type, int period s, int allowed misses,
//       key or null: the media type's EMEDIATYPE name)
//       -> 185 (key) every period, post filter = the media type
//       -> 186 (key) once allowed-misses periods passed since the start or
//          the last 188, same filter; the heartbeat then ends
//   187 StopHeartBeat (key)   188 OnRecvHeartBeat (key): the peer is alive
//
// Timers and heartbeats share one key space: a start with a key in use is
// ignored. Allowed misses 0 never time out; 50 or more, a period below one
// second or above kMaxPeriodSeconds are refused. A generated timer key is a
// new UUID text.
//
// The module ticks once a second, each tick a whole second after the one
// before on the steady clock (SleepTicks keeps the phase; the ticks' own work
// does not delay the next). A named timer of P seconds counts ticks: its 183
// comes with the P-th tick after its start, between P - 1 and P seconds after
// it. So a one-second timer started again from its own 183 comes with every
// tick: the chat module's sweep runs each second and a text without a
// receipt fails on the third sweep, 2 to 3 seconds after it was queued. A
// heartbeat's periods and time-out are points on the monotonic clock,
// checked once per tick: a time-out never comes before its full time, only
// up to one tick after it. Tests hand in a clock and a tick source of their
// own (TimeBase).
//
// Stopping (182 or 187) is ordered with the tick: when it returns 1 the key
// was running and no message of it comes any more; when it returns 0 the key
// was not running, and a 183 or 186 of its expiry, if there was one, is
// already queued (a 183 ahead of anything queued on Tickora's pool later). A
// queued message is not recalled: a module that stops a timer whose 183 may
// be queued matches the key against its own state when the 183 comes.
//
// Threads: the handlers run on any thread (pool 0, or the caller's for the
// synchronous 181, 187 and 188). The tick runs on the module's one worker.
// m_mutex guards the two maps and m_stopped; the tick queues its messages
// under it (Dispatch only queues, and the core calls no module back under
// its own locks).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"
#include "base/Timer.h"

namespace tickora {

using TimePoint = std::chrono::steady_clock::time_point;

// Where deadlines are measured. Any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
};

class SteadyClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
};

// A clock that moves only when told: the tests' time base.
class ManualClock final : public Clock {
 public:
  TimePoint Now() override {
    std::lock_guard lock(m_mutex);
    return m_now;
  }
  void Advance(std::chrono::steady_clock::duration by) {
    std::lock_guard lock(m_mutex);
    m_now += by;
  }

 private:
  std::mutex m_mutex;
  // Far from the clock's epoch, so that a deadline before "now" stays valid.
  TimePoint m_now = TimePoint() + std::chrono::hours(1000);
};

struct TimeBase {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Fundara::TickSource> ticks;

  // The steady clock and one tick a second.
  static TimeBase Product();
};

// A miss count of 50 or more would never time out (the count wraps at 50):
// such values are refused rather than silently meaning "never".
inline constexpr int kMaxAllowedMisses = 49;
// Keeps period times allowed misses far inside the clock's range.
inline constexpr int kMaxPeriodSeconds = 30 * 24 * 3600;
// The core pool for 183 is the first free index from here.
inline constexpr int kFirstPoolIndex = 20;
inline constexpr int kPoolIndexSearch = 256;

}  // namespace tickora

class CTickora : public BaseController, public CGlobalController {
 public:
  // Results of the start handlers.
  static constexpr int kStarted = 1;
  static constexpr int kKeyInUse = 0;
  static constexpr int kRefused = -1;

  CTickora();
  explicit CTickora(tickora::TimeBase time);
  ~CTickora() override;

  // The module contract's, not the global controller's.
  using BaseController::Initialize;
  using BaseController::Uninitialize;

  // Start-up thread: the core pool for 183, then the handlers.
  bool RegisterMessages() override;
  // Shut-down thread: removes the handlers and stops the ticks; no message
  // is sent afterwards.
  void OnUninitialize() override;

  // Bus handlers, any thread.
  int StartTimer(std::int32_t filter, const char* key, std::int32_t period, void* context);
  int StopTimer(const char* key);
  int StartHeartBeat(std::int32_t mediaType, std::int32_t period, std::int32_t allowedMisses,
                     const char* key);
  int StopHeartBeat(const char* key);
  int OnRecvHeartBeat(const char* key);

  // The core pool 183 is forced onto; -1 before RegisterMessages.
  int ThreadIndex() const;
  // Tests, any thread but the worker: returns once every tick handed to the
  // worker so far has run.
  void WaitIdle();

 private:
  struct NamedTimer {
    int filter;
    void* context;
    int ticksLeft;  // its 183 goes with the tick that brings this to 0
  };
  struct HeartBeat {
    int mediaType;
    std::chrono::seconds period;
    int allowedMisses;
    tickora::TimePoint nextBeat;
    tickora::TimePoint lastAlive;
  };

  // Worker: fires what is due.
  void OnTick();
  // Under the lock.
  bool KeyInUseLocked(const std::string& key) const;
  // 1 when the key was running.
  int StopKey(const char* key);

  const tickora::TimeBase m_time;
  Fundara::HandlerTable m_handlers;

  // Declared before the worker: a tick still running while the module goes
  // uses them.
  mutable std::mutex m_mutex;
  std::map<std::string, NamedTimer> m_mapTimer;
  std::map<std::string, HeartBeat> m_mapHeartBeat;
  bool m_stopped = false;
  int m_nThreadIndex = -1;

  // The timer posts each tick to the worker, so it goes first.
  std::unique_ptr<Fundara::ThreadPool> m_worker;
  std::unique_ptr<Fundara::Timer> m_timer;
};
