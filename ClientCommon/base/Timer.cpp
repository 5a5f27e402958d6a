#include "base/Timer.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

#include "palvo/Log.h"

namespace Fundara {

Timer::Timer(int tickSeconds) : Timer(std::make_shared<SleepTicks>(std::chrono::seconds(tickSeconds))) {}

Timer::Timer(std::shared_ptr<TickSource> ticks) : m_ticks(std::move(ticks)) {
  m_thread = std::thread([this] { ThreadLoop(); });
  pthread_setname_np(m_thread.native_handle(), "FundaraTimer");
}

Timer::~Timer() {
  m_ticks->Stop();
  m_thread.join();
  std::list<std::shared_ptr<Entry>> left;
  {
    MutexProxy hold(m_mutex);
    left.swap(m_entries);
    for (const std::weak_ptr<Entry>& weak : m_lastRuns)
      if (auto entry = weak.lock()) left.push_back(std::move(entry));
    m_lastRuns.clear();
  }
  for (auto& entry : left) ReleaseEntry(std::move(entry));
}

int Timer::AddEntry(int period, ThreadPool* pool, unsigned key, callback::Functor* functor, int repeat) {
  std::unique_ptr<callback::Functor> owned(functor);
  // The due test divides by the period.
  if (period < 1 || pool == nullptr || functor == nullptr) {
    PALVO_LOG_ERROR("Timer::AddEntry refused: period %d, pool %p, functor %p", period,
                    static_cast<void*>(pool), static_cast<void*>(functor));
    return kNoEntry;
  }
  auto entry = std::make_shared<Entry>();
  entry->repeat = repeat;
  entry->period = period;
  entry->pool = pool;
  entry->key = key;
  entry->functor = std::move(owned);
  MutexProxy hold(m_mutex);
  entry->id = ++m_nextId;
  const int id = entry->id;
  m_entries.push_back(std::move(entry));
  return id;
}

void Timer::RemoveEntry(int id) {
  std::shared_ptr<Entry> entry;
  {
    MutexProxy hold(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& e) { return e->id == id; });
    if (it != m_entries.end()) {
      entry = std::move(*it);
      m_entries.erase(it);
    } else {
      for (auto last = m_lastRuns.begin(); last != m_lastRuns.end(); ++last) {
        entry = last->lock();
        if (entry && entry->id == id) {
          m_lastRuns.erase(last);
          break;
        }
        entry.reset();
      }
      if (!entry) return;
    }
  }
  // Outside the timer's mutex: the run waited for may add or remove entries.
  ReleaseEntry(std::move(entry));
}

void Timer::ThreadLoop() {
  // A stop is honoured only here, between passes and outside the mutex.
  while (m_ticks->WaitNextTick()) {
    MutexProxy hold(m_mutex);
    const std::uint64_t counter = m_tickCounter;
    m_lastRuns.remove_if([](const std::weak_ptr<Entry>& weak) { return weak.expired(); });
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (counter % static_cast<std::uint64_t>((*it)->period) == 0 && FireEntry(*it)) {
        m_lastRuns.push_back(*it);
        it = m_entries.erase(it);
      } else {
        ++it;
      }
    }
    ++m_tickCounter;
  }
}

bool Timer::FireEntry(const std::shared_ptr<Entry>& entry) {
  if (entry->repeat > 0) --entry->repeat;
  const bool last = entry->repeat == 0;
  // Queued as it stands: a tick allocates no task.
  entry->pool->PostTask(entry->key, [entry, last] { RunEntry(entry, last); });
  return last;
}

void Timer::RunEntry(std::shared_ptr<Entry> entry, bool last) {
  {
    std::lock_guard<std::mutex> lock(entry->gateMutex);
    if (entry->removed) return;
    entry->running = true;
    entry->runner = std::this_thread::get_id();
  }
  (*entry->functor)();
  {
    std::lock_guard<std::mutex> lock(entry->gateMutex);
    entry->running = false;
    // The last run frees its functor on its worker, as a removal would.
    if (last) entry->removed = true;
    entry->runEnded.notify_all();
  }
  if (last) entry->functor.reset();
}

void Timer::ReleaseEntry(std::shared_ptr<Entry> entry) {
  {
    std::unique_lock<std::mutex> lock(entry->gateMutex);
    entry->removed = true;
    // Not from inside the entry's own run: that one ends on its own.
    entry->runEnded.wait(lock,
                         [&] { return !entry->running || entry->runner == std::this_thread::get_id(); });
  }
  ThreadPool* pool = entry->pool;
  const unsigned key = entry->key;
  // Dropped unrun by a pool that stops, the task still frees the entry.
  pool->PostTask(key, [entry = std::move(entry)] { DeleteEntry(entry); });
}

void Timer::DeleteEntry(std::shared_ptr<Entry> entry) { entry->functor.reset(); }

}  // namespace Fundara
