#include "base/Timer.h"

#include <pthread.h>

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
  std::list<std::unique_ptr<Entry>> left;
  {
    MutexProxy hold(m_mutex);
    left.swap(m_entries);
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
  auto entry = std::make_unique<Entry>(Entry{repeat, period, pool, key, std::move(owned), 0});
  MutexProxy hold(m_mutex);
  entry->id = ++m_nextId;
  const int id = entry->id;
  m_entries.push_back(std::move(entry));
  return id;
}

void Timer::RemoveEntry(int id) {
  MutexProxy hold(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if ((*it)->id == id) {
      std::unique_ptr<Entry> entry = std::move(*it);
      m_entries.erase(it);
      ReleaseEntry(std::move(entry));
      return;
    }
  }
}

void Timer::ThreadLoop() {
  // A stop is honoured only here, between passes and outside the mutex.
  while (m_ticks->WaitNextTick()) {
    MutexProxy hold(m_mutex);
    const std::uint64_t counter = m_tickCounter;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (counter % static_cast<std::uint64_t>((*it)->period) == 0 && FireEntry(**it)) {
        it = m_entries.erase(it);
      } else {
        ++it;
      }
    }
    ++m_tickCounter;
  }
}

bool Timer::FireEntry(Entry& entry) {
  if (entry.repeat > 0) --entry.repeat;
  if (entry.repeat == 0) {
    // The last run: the worker deletes the functor after it.
    entry.pool->Post(entry.functor.release(), entry.key, true);
    return true;
  }
  entry.pool->Post(entry.functor.get(), entry.key, false);
  return false;
}

void Timer::ReleaseEntry(std::unique_ptr<Entry> entry) {
  ThreadPool* pool = entry->pool;
  const unsigned key = entry->key;
  // Dropped unrun by a pool that stops, the task still frees the entry.
  pool->Post(callback::MakeFunctor(&Timer::DeleteEntry, std::shared_ptr<Entry>(std::move(entry))), key, true);
}

void Timer::DeleteEntry(std::shared_ptr<Entry> entry) { entry->functor.reset(); }

}  // namespace Fundara
