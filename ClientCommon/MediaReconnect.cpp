/*
 * Counts down the reconnects of closed links on one shared timer and hands each due one to the run
 * callback. Schedule adds a countdown to a list and sees to it that a repeating timer entry
 * exists; OnTick lowers the countdowns under the lock, takes the due ones out and runs them with
 * the lock released. The state is shared with the posted ticks, so a tick that arrives late still
 * finds it after the scheduler is gone. Stop empties the list and waits for the runs of other
 * threads.
 */
#include "MediaReconnect.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Functor.h"
#include "base/ThreadPool.h"
#include "base/Timer.h"

namespace media {

namespace {
// The product's tick.
constexpr auto kTick = std::chrono::seconds(1);
// Longest back-off between two reopenings of a flapping link.
constexpr int kMaxBackoffSeconds = 30;
}  // namespace

// Two flaps give 1 << 0 = 1 second, four give 4, six give 16; seven would give 32, so the cap of
// 30 takes over. The test on flaps - 2 also keeps the shift small however long the row of flaps
// gets.
int ReconnectBackoffSeconds(int flaps) {
  if (flaps <= 1) return 0;
  if (flaps - 2 >= 5) return kMaxBackoffSeconds;
  return std::min(kMaxBackoffSeconds, 1 << (flaps - 2));
}

struct ReconnectScheduler::State {
  struct Pending {
    int ticksLeft;
    std::vector<std::string> mediaIds;
    std::string ip;
    int port;
  };

  explicit State(Run run) : run(std::move(run)) {}

  const Run run;
  std::mutex mutex;  // guards everything below; taken before the timer's own
  std::condition_variable idle;
  std::unique_ptr<Fundara::Timer> timer;
  int entry = Fundara::Timer::kNoEntry;
  // A tick of an entry that was removed meanwhile finds another generation
  // and does nothing.
  unsigned generation = 0;
  std::list<Pending> pending;
  bool stopped = false;
  int running = 0;
  std::vector<std::thread::id> runners;
};

ReconnectScheduler::ReconnectScheduler(Run run) : m_state(std::make_shared<State>(std::move(run))) {}

ReconnectScheduler::~ReconnectScheduler() { Stop(); }

void ReconnectScheduler::SetTickSource(std::shared_ptr<Fundara::TickSource> ticks) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  if (m_state->timer || m_state->stopped) return;
  // Started at once, so that every tick the source gives has a taker.
  m_state->timer = std::make_unique<Fundara::Timer>(std::move(ticks));
}

bool ReconnectScheduler::Schedule(int ticks, std::vector<std::string> mediaIds, std::string ip, int port,
                                  const std::function<bool()>& wanted) {
  State& s = *m_state;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stopped || !wanted()) return false;
  // A delay of 0 counts as 1: both are due at the next tick, which can be less than a full period
  // away when the entry is already ticking.
  s.pending.push_back(State::Pending{std::max(ticks, 1), std::move(mediaIds), std::move(ip), port});
  if (!s.timer) {
    s.timer = std::make_unique<Fundara::Timer>(std::make_shared<Fundara::SleepTicks>(kTick));
  }
  if (s.entry == Fundara::Timer::kNoEntry) {
    const unsigned generation = ++s.generation;
    s.entry = s.timer->AddEntry(
        1, &Fundara::GlobalWorkerPool(), 0,
        Fundara::callback::MakeFunctor(&ReconnectScheduler::OnTick, m_state, generation), -1);
  }
  return true;
}

void ReconnectScheduler::OnTick(std::shared_ptr<State> state, unsigned generation) {
  State& s = *state;
  std::vector<State::Pending> due;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.stopped || generation != s.generation) return;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
      if (--it->ticksLeft <= 0) {
        due.push_back(std::move(*it));
        it = s.pending.erase(it);
      } else {
        ++it;
      }
    }
    // Nothing left to wait for: the timer stops posting until the next Schedule.
    if (s.pending.empty()) {
      s.timer->RemoveEntry(s.entry);
      s.entry = Fundara::Timer::kNoEntry;
      ++s.generation;
    }
    if (due.empty()) return;
    ++s.running;
    s.runners.push_back(std::this_thread::get_id());
  }
  // The lock is released here, so a run may call Schedule, Clear or Stop itself. What is in due
  // has left the pending list, and a Clear no longer reaches it.
  for (const State::Pending& p : due) s.run(p.mediaIds, p.ip, p.port);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.running;
    s.runners.erase(std::find(s.runners.begin(), s.runners.end(), std::this_thread::get_id()));
  }
  s.idle.notify_all();
}

void ReconnectScheduler::Clear() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  // The timer entry stays; the next tick finds the list empty and removes it.
  m_state->pending.clear();
}

void ReconnectScheduler::Stop() {
  State& s = *m_state;
  std::unique_ptr<Fundara::Timer> timer;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.stopped = true;
    s.pending.clear();
    timer = std::move(s.timer);
    s.entry = Fundara::Timer::kNoEntry;
    // A run that calls Stop must not wait for its own end. With two runs under way, one of them on
    // this thread, mine is 1 and the wait ends when running has dropped to 1.
    const auto mine = std::count(s.runners.begin(), s.runners.end(), std::this_thread::get_id());
    s.idle.wait(lock, [&] { return s.running == mine; });
  }
  // Joins the timer thread, outside the lock.
  timer.reset();
}

}  // namespace media
