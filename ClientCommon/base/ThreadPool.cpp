#include "base/ThreadPool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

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
// ... and the worker then sleeps at once for this long: a watcher waiting
// for its CPU gets no wake-up, so on a busy machine sleeping is quicker. A
// few time slices, so that one unlucky round does not end watching for long.
constexpr std::chrono::milliseconds kNoWatchAfterPreemption{5};

// A batch's room is kept up to this many tasks; a larger burst's is given back.
constexpr std::size_t kKeepTasks = 4096;

// Watching helps only where a poster can run on another CPU meanwhile: the
// calling thread may run on more than one.
bool MayRunOnSeveralCpus() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return std::thread::hardware_concurrency() > 1;
  return CPU_COUNT(&cpus) > 1;
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit integer");

void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr,
          0);
}

void FutexWakeOne(std::atomic<std::uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

ThreadPool::Worker::Worker(ThreadPool* pool, unsigned index) : m_pool(pool), m_index(index) {}

ThreadPool::Worker::~Worker() {
  // A task posted between the pool's stop and the last reference is dropped here.
  Drop(m_queue);
}

void ThreadPool::Worker::Start(const std::shared_ptr<Worker>& self, const std::string& threadName) {
  self->m_thread = std::thread([self] {
    self->Run();
    self->MarkEnded();
  });
  self->m_threadId = self->m_thread.get_id();
  // Named before the pool is handed out, so debuggers and tests see it at once.
  pthread_setname_np(self->m_thread.native_handle(), threadName.substr(0, 15).c_str());
}

void ThreadPool::Worker::Post(callback::Functor* functor, bool owned) {
  if (functor == nullptr) return;
  bool queued = false;
  {
    MutexProxy hold(m_mutex);
    if (!m_stop.load(std::memory_order_relaxed)) {
      m_queue.push_back(Task{functor, owned});
      m_posterCpu.store(sched_getcpu(), std::memory_order_relaxed);
      m_queued.store(true, std::memory_order_seq_cst);
      queued = true;
    }
  }
  if (queued) {
    Wake();
  } else if (owned) {
    delete functor;
  }
}

void ThreadPool::Worker::Wake() {
  // Only the poster that finds the thread asleep makes the call.
  if (m_sleeping.load(std::memory_order_seq_cst) != 0 &&
      m_sleeping.exchange(0, std::memory_order_seq_cst) != 0) {
    FutexWakeOne(&m_sleeping);
  }
}

void ThreadPool::Worker::Sleep() {
  m_sleeping.store(1, std::memory_order_seq_cst);
  // A post that came before the store above is seen here; one after it
  // finds m_sleeping set and wakes the thread (or clears it before the wait,
  // which then returns at once).
  while (!HasWork()) {
    FutexWait(&m_sleeping, 1);
    if (m_sleeping.load(std::memory_order_seq_cst) == 0) break;
  }
  m_sleeping.store(0, std::memory_order_relaxed);
}

void ThreadPool::Worker::Run() {
  // What the worker took off the queue in one go; a stop drops the rest. It
  // and m_queue trade places, so their room is reused.
  std::vector<Task> batch;
  m_watch = MayRunOnSeveralCpus();
  for (;;) {
    if (m_queued.load(std::memory_order_acquire)) {
      MutexProxy hold(m_mutex);
      batch.swap(m_queue);
      m_queued.store(false, std::memory_order_relaxed);
    }
    if (m_stop.load(std::memory_order_acquire)) break;
    if (batch.empty()) {
      AwaitWork();
      if (!HasWork()) Sleep();
      continue;
    }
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
  }
  // Taken off the queue just before the stop.
  Drop(batch);
}

void ThreadPool::Worker::AwaitWork() {
  if (!m_watch) return;
  // A woken thread is often placed on its waker's CPU: watching there would
  // only keep the poster from running.
  if (sched_getcpu() == m_posterCpu.load(std::memory_order_relaxed)) return;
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

void ThreadPool::Worker::MarkEnded() {
  {
    std::lock_guard<std::mutex> hold(m_endMutex);
    m_ended = true;
  }
  m_endCond.notify_all();
}

bool ThreadPool::Worker::WaitEnded(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> hold(m_endMutex);
  return m_endCond.wait_until(hold, deadline, [this] { return m_ended; });
}

std::vector<ThreadPool::Worker::Task> ThreadPool::Worker::RequestStop() {
  std::vector<Task> queued;
  {
    MutexProxy hold(m_mutex);
    m_stop.store(true, std::memory_order_seq_cst);
    queued.swap(m_queue);
    m_queued.store(false, std::memory_order_relaxed);
  }
  Wake();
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
    // Stopped already: joined, or left to end on its own.
    if (!worker->m_thread.joinable()) continue;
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

bool ThreadPool::Stop(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Every worker is told first, so that they all wind down at once.
  for (auto& worker : m_workers) {
    std::vector<Worker::Task> dropped = worker->RequestStop();
    Worker::Drop(dropped);
  }
  bool ended = true;
  for (auto& worker : m_workers) {
    if (!worker->m_thread.joinable()) continue;
    if (worker->WaitEnded(deadline)) {
      worker->m_thread.join();
      continue;
    }
    // Its thread holds the worker: it ends when its task returns.
    worker->m_thread.detach();
    ended = false;
    PALVO_LOG(2, "worker %u: its task still runs after %lld ms; left to end on its own", worker->m_index,
              static_cast<long long>(patience.count()));
  }
  return ended;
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
