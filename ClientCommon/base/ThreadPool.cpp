#include "base/ThreadPool.h"

#include <sched.h>

#include <chrono>
#include <exception>
#include <typeinfo>

#include "palvo/Log.h"

namespace Fundara {

namespace {

// How long a worker that ran out of work watches its queue before it sleeps.
// About the time a wake-up takes: work that follows work at once (a reply, the
// next of a series) starts without one, and an idle worker costs next to
// nothing.
constexpr std::chrono::microseconds kWatchBeforeSleep{20};
// A watch round that took this long lost its CPU to other work ...
constexpr std::chrono::microseconds kPreempted{kWatchBeforeSleep};
// ... and the worker then sleeps at once for this long.
constexpr std::chrono::milliseconds kNoWatchAfterPreemption{200};

// A batch's room is kept up to this many tasks; a larger burst's is given back.
constexpr std::size_t kKeepTasks = 4096;

// Watching helps only where a poster can run on another CPU meanwhile: the
// calling thread may run on more than one.
bool MayRunOnSeveralCpus() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return std::thread::hardware_concurrency() > 1;
  return CPU_COUNT(&cpus) > 1;
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

ThreadPool::Worker::Worker(ThreadPool* pool, unsigned index) : m_pool(pool), m_index(index) {
  pthread_cond_init(&m_wake, nullptr);
}

ThreadPool::Worker::~Worker() {
  // A task posted between the pool's stop and the last reference is dropped here.
  Drop(m_queue);
  pthread_cond_destroy(&m_wake);
}

void ThreadPool::Worker::Start(const std::shared_ptr<Worker>& self, const std::string& threadName) {
  self->m_thread = std::thread([self] { self->Run(); });
  self->m_threadId = self->m_thread.get_id();
  // Named before the pool is handed out, so debuggers and tests see it at once.
  pthread_setname_np(self->m_thread.native_handle(), threadName.substr(0, 15).c_str());
}

void ThreadPool::Worker::Post(callback::Functor* functor, bool owned) {
  if (functor == nullptr) return;
  bool queued = false;
  bool wake = false;
  {
    MutexProxy hold(m_mutex);
    if (!m_stop.load(std::memory_order_relaxed)) {
      m_queue.push_back(Task{functor, owned});
      m_queued.store(true, std::memory_order_relaxed);
      queued = true;
      // Only a waiting worker needs the signal, once; it comes after the
      // unlock so that the woken thread does not block on the mutex at once.
      wake = m_waiting;
      m_waiting = false;
    }
  }
  if (wake) pthread_cond_signal(&m_wake);
  if (!queued && owned) delete functor;
}

void ThreadPool::Worker::Run() {
  // What the worker took off the queue in one go; a stop drops the rest. It
  // and m_queue trade places, so their room is reused.
  std::vector<Task> batch;
  m_watch = MayRunOnSeveralCpus();
  m_mutex.lock();
  for (;;) {
    while (!m_stop.load(std::memory_order_relaxed) && !m_queue.empty()) {
      batch.swap(m_queue);
      m_queued.store(false, std::memory_order_relaxed);
      m_mutex.unlock();
      for (std::size_t i = 0; i < batch.size(); ++i) {
        if (m_stop.load(std::memory_order_acquire)) {
          batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i));
          Drop(batch);
          break;
        }
        RunTask(batch[i]);
      }
      batch.clear();
      if (batch.capacity() > kKeepTasks) std::vector<Task>().swap(batch);
      m_mutex.lock();
      if (m_queue.empty() && !m_stop.load(std::memory_order_relaxed)) {
        m_mutex.unlock();
        AwaitWork();
        m_mutex.lock();
      }
    }
    if (m_stop.load(std::memory_order_relaxed)) break;
    m_waiting = true;
    pthread_cond_wait(&m_wake, m_mutex.getNative());
    m_waiting = false;
  }
  m_mutex.unlock();
}

void ThreadPool::Worker::AwaitWork() {
  if (!m_watch) return;
  auto last = std::chrono::steady_clock::now();
  if (last < m_noWatchUntil) return;
  const auto until = last + kWatchBeforeSleep;
  for (;;) {
    // A few rounds between clock reads keep the watch cheap.
    for (int i = 0; i < 64; ++i) {
      if (m_queued.load(std::memory_order_relaxed) || m_stop.load(std::memory_order_relaxed)) return;
      CpuRelax();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last > kPreempted) {
      // The CPU went to others meanwhile: the machine is busy, and a post
      // while a watcher waits for its CPU sends no wake-up. Sleep instead,
      // for a while.
      m_noWatchUntil = now + kNoWatchAfterPreemption;
      return;
    }
    if (now >= until) return;
    last = now;
  }
}

void ThreadPool::Worker::RunTask(const Task& task) {
  try {
    (*task.functor)();
  } catch (const std::exception& e) {
    PALVO_LOG(2, "worker %u: task failed with %s: %s", m_index, typeid(e).name(), e.what());
  } catch (...) {
    PALVO_LOG(2, "worker %u: task failed with an unknown exception", m_index);
  }
  if (task.owned) delete task.functor;
}

std::vector<ThreadPool::Worker::Task> ThreadPool::Worker::RequestStop() {
  MutexProxy hold(m_mutex);
  m_stop.store(true, std::memory_order_release);
  pthread_cond_signal(&m_wake);
  std::vector<Task> queued;
  queued.swap(m_queue);
  m_queued.store(false, std::memory_order_relaxed);
  return queued;
}

void ThreadPool::Worker::Drop(std::vector<Task>& tasks) {
  for (const Task& task : tasks) {
    if (task.owned) delete task.functor;
  }
  tasks.clear();
}

ThreadPool::ThreadPool(int workerCount, const char* threadName) {
  // A pool without workers could run nothing and would divide by zero.
  const unsigned count = workerCount < 1 ? 1u : static_cast<unsigned>(workerCount);
  m_workers.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) {
      auto worker = std::make_shared<Worker>(this, i);
      Worker::Start(worker, threadName);
      m_workers.push_back(std::move(worker));
    }
  } catch (...) {
    for (auto& worker : m_workers) {
      worker->RequestStop();
      worker->m_thread.join();
    }
    throw;
  }
}

ThreadPool::~ThreadPool() {
  const std::thread::id self = std::this_thread::get_id();
  for (auto& worker : m_workers) {
    std::vector<Worker::Task> dropped = worker->RequestStop();
    Worker::Drop(dropped);
    if (worker->m_threadId == self) {
      // Destroyed from one of our own tasks: that thread ends when the task returns.
      worker->m_thread.detach();
    } else {
      worker->m_thread.join();
    }
  }
  m_workers.clear();
}

void ThreadPool::Post(callback::Functor* functor, unsigned key, bool owned) {
  m_workers[key % m_workers.size()]->Post(functor, owned);
}

unsigned ThreadPool::PostRoundRobin(callback::Functor* functor, bool owned) {
  const std::uint32_t turn = m_roundRobin.fetch_add(1, std::memory_order_relaxed);
  const unsigned index = turn % m_workers.size();
  m_workers[index]->Post(functor, owned);
  return index;
}

bool ThreadPool::RunsOnWorker(unsigned key) const {
  return m_workers[key % m_workers.size()]->m_threadId == std::this_thread::get_id();
}

}  // namespace Fundara
