/*
 * Keeps a process-wide table of windows and a message loop per thread, and routes each posted
 * message by window kind. A message to a loop window is queued until the owning thread fetches and
 * dispatches it; one to a callback window runs the procedure inside PostMessage. Timers are not
 * queued: GetMessage works them out from their deadlines when the queue is empty. Where both locks
 * are held, the registry's is taken before the loop's, and procedures run with neither held, so
 * they may call back into these functions.
 */
#include "msgwin/MsgWin.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace palvo::msgwin {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

struct Timer {
  std::chrono::milliseconds period;
  TimePoint next;
};

// One thread's message loop.
struct Loop {
  // Guards all the fields below; other threads post, set timers and destroy windows here.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Message> queue;
  std::map<std::pair<Handle, std::uintptr_t>, Timer> timers;
  // Loop windows still registered; zero makes GetMessage return false.
  int windows = 0;
};

struct Window {
  // Shared so that a call in progress keeps its procedure alive after the window is erased.
  std::shared_ptr<const Procedure> procedure;
  std::shared_ptr<Loop> loop;  // null for a callback window
  std::uint64_t nativeId = 0;
};

struct Registry {
  std::mutex mutex;
  std::map<Handle, Window> windows;
  Handle last = kNoWindow;
  std::shared_ptr<Clock> clock;
  // Weak, so the list does not keep a finished thread's loop alive.
  std::vector<std::weak_ptr<Loop>> loops;  // for ClockChanged
};

Registry& TheRegistry() {
  // Never destroyed: windows may outlive static destruction order.
  static Registry* registry = new Registry;
  return *registry;
}

// Null until the thread creates its first loop window; the loop is then kept and reused, even
// after its window count falls to zero.
std::shared_ptr<Loop>& ThreadLoop() {
  thread_local std::shared_ptr<Loop> loop;
  return loop;
}

TimePoint Now(const std::shared_ptr<Clock>& clock) {
  return clock ? clock->Now() : std::chrono::steady_clock::now();
}

Handle Create(Procedure procedure, std::shared_ptr<Loop> loop) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Incremented before use, so the first handle is 1 and kNoWindow is not handed out.
  const Handle handle = ++r.last;
  if (loop) {
    std::lock_guard loopLock(loop->mutex);
    ++loop->windows;
  }
  r.windows[handle] = Window{std::make_shared<const Procedure>(std::move(procedure)), std::move(loop), 0};
  return handle;
}

}  // namespace

void SetClock(std::shared_ptr<Clock> clock) {
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.clock = std::move(clock);
  }
  ClockChanged();
}

void ClockChanged() {
  // Strong references let the loops be woken after the registry lock is released.
  std::vector<std::shared_ptr<Loop>> loops;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.loops, [](const std::weak_ptr<Loop>& l) { return l.expired(); });
    for (auto& weak : r.loops) {
      if (auto loop = weak.lock()) loops.push_back(std::move(loop));
    }
  }
  for (auto& loop : loops) {
    // Taking the lock means a loop that has just read the old time is already waiting when the
    // notification comes, so it cannot miss it.
    std::lock_guard lock(loop->mutex);
    loop->wake.notify_all();
  }
}

Handle CreateLoopWindow(Procedure procedure) {
  auto& loop = ThreadLoop();
  if (!loop) {
    loop = std::make_shared<Loop>();
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.loops.push_back(loop);
  }
  return Create(std::move(procedure), loop);
}

Handle CreateCallbackWindow(Procedure procedure) { return Create(std::move(procedure), nullptr); }

bool IsWindow(Handle window) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.windows.count(window) != 0;
}

bool SetNativeWindow(Handle window, std::uint64_t nativeId) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end()) return false;
  it->second.nativeId = nativeId;
  return true;
}

std::uint64_t NativeWindow(Handle window) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(window);
  return it == r.windows.end() ? 0 : it->second.nativeId;
}

bool DestroyWindow(Handle window) {
  std::shared_ptr<Loop> loop;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return false;
    // Moved out before the erase, since the loop is still needed below.
    loop = std::move(it->second.loop);
    r.windows.erase(it);
  }
  if (!loop) return true;
  std::deque<Message> dropped;  // freed outside the loop's lock
  {
    std::lock_guard lock(loop->mutex);
    for (auto it = loop->queue.begin(); it != loop->queue.end();) {
      if (it->window == window) {
        dropped.push_back(std::move(*it));
        it = loop->queue.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(loop->timers, [window](const auto& t) { return t.first.first == window; });
    --loop->windows;
    loop->wake.notify_all();
  }
  return true;
}

bool PostMessage(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::unique_ptr<Payload> payload) {
  // Built before the lookup, so a failed post frees the payload on return, after the registry lock
  // is released.
  Message m{window, message, wParam, lParam, std::move(payload)};
  std::shared_ptr<const Procedure> callback;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return false;
    if (it->second.loop) {
      // Queued under the registry lock, so a DestroyWindow that follows
      // finds the message and frees it.
      std::lock_guard loopLock(it->second.loop->mutex);
      it->second.loop->queue.push_back(std::move(m));
      it->second.loop->wake.notify_all();
      return true;
    }
    callback = it->second.procedure;
  }
  (*callback)(m);
  return true;
}

bool GetMessage(Message& out) {
  auto loop = ThreadLoop();
  if (!loop) return false;
  std::unique_lock lock(loop->mutex);
  for (;;) {
    // Queued messages go ahead of due timers.
    if (!loop->queue.empty()) {
      out = std::move(loop->queue.front());
      loop->queue.pop_front();
      return true;
    }
    if (loop->windows == 0) return false;
    std::shared_ptr<Clock> clock;
    {
      // Lock order: registry before loop, so the loop's lock is let go.
      lock.unlock();
      auto& r = TheRegistry();
      std::lock_guard rlock(r.mutex);
      clock = r.clock;
      // Retaken while the registry is still locked, so a SetClock that comes later must wait for
      // this loop's lock before it can wake it.
      lock.lock();
    }
    const TimePoint now = Now(clock);
    std::optional<TimePoint> earliest;
    for (auto& [key, timer] : loop->timers) {
      if (timer.next <= now) {
        // Counted from now, so missed periods merge: with a 100 ms period due at 100 and first
        // looked at 350, one message comes and the next is due at 450.
        timer.next = now + timer.period;
        out = Message{key.first, kTimer, key.second, 0, nullptr};
        return true;
      }
      if (!earliest || timer.next < *earliest) earliest = timer.next;
    }
    // A message may have been posted while the lock was released; its notification is past, so
    // waiting now could sleep on it.
    if (!loop->queue.empty()) continue;
    if (earliest && !clock) {
      loop->wake.wait_until(lock, *earliest);
    } else {
      // A test clock moves only through ClockChanged, which wakes this wait.
      loop->wake.wait(lock);
    }
  }
}

void DispatchMessage(Message& message) {
  std::shared_ptr<const Procedure> procedure;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(message.window);
    if (it == r.windows.end()) {
      // The message belongs to the caller, so its payload is freed here explicitly.
      message.payload.reset();
      return;
    }
    procedure = it->second.procedure;
  }
  (*procedure)(message);
}

void RunMessageLoop() {
  Message m;
  while (GetMessage(m)) {
    DispatchMessage(m);
    // Frees an untaken payload now rather than holding it while the next GetMessage waits.
    m = Message{};
  }
}

bool SetTimer(Handle window, std::uintptr_t id, std::chrono::milliseconds period) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(window);
  // A zero period would be due at every look, and the loop would never wait.
  if (it == r.windows.end() || !it->second.loop || period.count() <= 0) return false;
  auto& loop = *it->second.loop;
  const TimePoint now = Now(r.clock);
  std::lock_guard loopLock(loop.mutex);
  loop.timers[{window, id}] = Timer{period, now + period};
  // The new deadline may be earlier than the one the loop is waiting for.
  loop.wake.notify_all();
  return true;
}

bool KillTimer(Handle window, std::uintptr_t id) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(window);
  if (it == r.windows.end() || !it->second.loop) return false;
  std::lock_guard loopLock(it->second.loop->mutex);
  // Erasing the entry is enough, as no timer messages sit in the queue; one already returned by
  // GetMessage is still dispatched.
  return it->second.loop->timers.erase({window, id}) != 0;
}

}  // namespace palvo::msgwin
