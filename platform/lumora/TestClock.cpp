/*
 * Keeps one clock for the process, real or manual, behind one mutex and one condition variable.
 * The waiters check their condition again after each wake, and every method that changes the state
 * notifies them once it has released the lock. A test switches to manual time, advances it, then
 * calls WaitForCaptures until the captures have registered later due times.
 */
#include "TestClock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace lumora {

namespace {

using Steady = std::chrono::steady_clock;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;

std::int64_t RealNow() { return std::chrono::duration_cast<Ticks>(Steady::now().time_since_epoch()).count(); }

struct State {
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  bool manual = false;
  std::int64_t manualNow = 0;
  // One entry per capture; registering again replaces its due time.
  std::map<const void*, std::int64_t> due;
};

State& Shared() {
  // Never destroyed: capture threads may still ask while statics go.
  static State* state = new State;
  return *state;
}

}  // namespace

TestClock& TestClock::Instance() {
  static TestClock clock;
  return clock;
}

std::int64_t TestClock::Now() {
  State& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.manual ? s.manualNow : RealNow();
}

bool TestClock::WaitUntil(std::int64_t time, const std::atomic<bool>& stop) {
  State& s = Shared();
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    // Checked before the time, so a set flag gives false even when the time is reached.
    if (stop.load()) return false;
    if (s.manual) {
      if (s.manualNow >= time) return true;
      // No timeout: manual time moves through Advance alone, which notifies.
      s.changed.wait(lock);
    } else {
      const std::int64_t now = RealNow();
      if (now >= time) return true;
      s.changed.wait_until(lock,
                           Steady::time_point(std::chrono::duration_cast<Steady::duration>(Ticks(time))));
    }
  }
}

void TestClock::Wake() {
  // Taking the lock for a moment keeps the notify from falling between a waiter's look at its stop
  // flag and its wait.
  State& s = Shared();
  { std::lock_guard<std::mutex> lock(s.mutex); }
  s.changed.notify_all();
}

void TestClock::UseManual() {
  State& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.manual) return;
    s.manual = true;
    // Starts at the real time, so that the clock does not jump at the switch.
    s.manualNow = RealNow();
  }
  s.changed.notify_all();
}

void TestClock::UseReal() {
  State& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.manual = false;
  }
  s.changed.notify_all();
}

void TestClock::Advance(std::int64_t ticks) {
  State& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.manual || ticks <= 0) return;
    s.manualNow += ticks;
  }
  s.changed.notify_all();
}

void TestClock::Register(const void* capture, std::int64_t nextDue) {
  State& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.due[capture] = nextDue;
  }
  s.changed.notify_all();
}

void TestClock::Unregister(const void* capture) {
  State& s = Shared();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.due.erase(capture);
  }
  s.changed.notify_all();
}

bool TestClock::WaitForCaptures(std::int64_t timeoutMs) {
  State& s = Shared();
  std::unique_lock<std::mutex> lock(s.mutex);
  // True at once when no capture is registered; a frame due exactly now is still owed.
  return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    const std::int64_t now = s.manual ? s.manualNow : RealNow();
    for (const auto& [capture, due] : s.due) {
      if (due <= now) return false;
    }
    return true;
  });
}

}  // namespace lumora
