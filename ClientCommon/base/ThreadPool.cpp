#include "base/ThreadPool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
// ... and the worker then sleeps at once for a while: a watcher waiting for
// its CPU gets no wake-up, so on a busy machine sleeping is quicker. The
// while starts short, since one lost round (an interrupt, a virtual CPU
// held by its host) says little and every sleep costs the next task a
// wake-up, and doubles with every watch in a row that loses its CPU, up to
// a few time slices.
constexpr std::chrono::microseconds kFirstNoWatch{250};
constexpr std::chrono::microseconds kLongestNoWatch{5000};

// Slots of one block: with its link a block is one page, and a burst of a
// thousand tasks takes sixteen of them (kept one spare between bursts).
constexpr std::uint64_t kBlockSlots = 63;
// Positions per block: its slots and one more that marks the block as full
// while the poster that took its last slot links the next one.
constexpr std::uint64_t kLap = kBlockSlots + 1;
// Tasks a worker takes off its queue at once: the queue is locked once per
// batch, not once per task.
constexpr int kBatch = 32;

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

// The room of a functor posted the classic way: the functor and whether the
// worker deletes it.
struct FunctorTask {
  callback::Functor* functor;
  bool owned;
};

}  // namespace

// One queued task on a cache line of its own: posters write it, the worker
// reads it, and no two tasks share a line.
struct alignas(64) ThreadPool::Worker::Slot {
  std::atomic<std::uint32_t> ready{0};
  std::int32_t posterCpu = -1;
  Operation operation = nullptr;
  alignas(std::max_align_t) unsigned char room[kInlineTaskSize];
};

struct alignas(64) ThreadPool::Worker::Block {
  std::atomic<Block*> next{nullptr};
  Slot slots[kBlockSlots];
};

// Tasks taken off the queue, run by the worker without holding its lock.
class ThreadPool::Worker::Batch {
 public:
  Batch() = default;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() { Drop(); }

  bool Full() const { return m_count == kBatch; }
  bool Empty() const { return m_next == m_count; }
  // The room for the next entry, once its operation is set.
  void* Add(Operation operation) {
    Entry& entry = m_entries[m_count++];
    entry.operation = operation;
    return entry.room;
  }
  // Runs the next entry and destroys it.
  void RunNext(unsigned worker) {
    Entry& entry = m_entries[m_next++];
    if (entry.operation == nullptr) return;
    try {
      entry.operation(Action::Run, entry.room, nullptr);
    } catch (const std::exception& e) {
      PALVO_LOG(2, "worker %u: task failed with %s: %s", worker, typeid(e).name(), e.what());
    } catch (...) {
      PALVO_LOG(2, "worker %u: task failed with an unknown exception", worker);
    }
    entry.operation(Action::Destroy, entry.room, nullptr);
  }
  // Destroys the entries not run yet; the batch is empty again.
  void Drop() {
    for (; m_next < m_count; ++m_next) {
      Entry& entry = m_entries[m_next];
      if (entry.operation != nullptr) entry.operation(Action::Destroy, entry.room, nullptr);
    }
    m_next = m_count = 0;
  }
  void Clear() { m_next = m_count = 0; }

 private:
  struct Entry {
    Operation operation;
    alignas(std::max_align_t) unsigned char room[kInlineTaskSize];
  };
  Entry m_entries[kBatch];
  int m_count = 0;
  int m_next = 0;
};

ThreadPool::Worker::Worker(ThreadPool* pool, unsigned index) : m_pool(pool), m_index(index) {
  Block* first = new Block;
  m_tail.block.store(first, std::memory_order_relaxed);
  m_head.block = first;
}

ThreadPool::Worker::~Worker() {
  // A task posted between the pool's stop and the last reference is dropped
  // here; no thread posts or takes any more.
  DropQueued();
  for (Block* block = m_head.block; block != nullptr;) {
    Block* next = block->next.load(std::memory_order_relaxed);
    delete block;
    block = next;
  }
  delete m_spare.load(std::memory_order_relaxed);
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

void* ThreadPool::Worker::Room(Slot* slot) {
  static_assert(sizeof(Slot) == 64, "a slot is one cache line");
  return slot->room;
}

ThreadPool::Worker::Slot* ThreadPool::Worker::Claim() {
  if (Stopped()) return nullptr;
  Block* fresh = nullptr;
  std::uint64_t position = m_tail.position.load(std::memory_order_acquire);
  Block* block = m_tail.block.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t offset = position % kLap;
    if (offset == kBlockSlots) {
      // Another poster took the block's last slot and links the next block.
      CpuRelax();
      position = m_tail.position.load(std::memory_order_acquire);
      block = m_tail.block.load(std::memory_order_acquire);
      continue;
    }
    // Whoever takes the last slot links the next block: made before the
    // claim, so the posters behind never wait for an allocation.
    if (offset + 1 == kBlockSlots && fresh == nullptr) {
      fresh = m_spare.exchange(nullptr, std::memory_order_acquire);
      if (fresh == nullptr) fresh = new Block;
    }
    // The position never repeats, so a claim that succeeds is of a slot of
    // the block read with it.
    if (m_tail.position.compare_exchange_weak(position, position + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
      if (offset + 1 == kBlockSlots) {
        m_tail.block.store(fresh, std::memory_order_release);
        m_tail.position.store(position + 2, std::memory_order_release);
        // Before this slot is ready: the worker that takes it finds the
        // next block linked.
        block->next.store(fresh, std::memory_order_release);
      } else if (fresh != nullptr) {
        delete fresh;
      }
      // The next slot's line was last written by the worker (it readies a
      // used block for reuse): fetched now, it is here for the next post.
      if (offset + 1 < kBlockSlots) __builtin_prefetch(&block->slots[offset + 1], 1);
      return &block->slots[offset];
    }
    block = m_tail.block.load(std::memory_order_acquire);
  }
}

void ThreadPool::Worker::Publish(Slot* slot, Operation operation) {
  slot->operation = operation;
  slot->posterCpu = sched_getcpu();
  slot->ready.store(1, std::memory_order_seq_cst);
  // Only the poster that finds the thread asleep makes the call.
  if (m_sleeping.load(std::memory_order_seq_cst) != 0 &&
      m_sleeping.exchange(0, std::memory_order_seq_cst) != 0) {
    FutexWakeOne(&m_sleeping);
  }
}

void ThreadPool::Worker::Post(callback::Functor* functor, bool owned) {
  if (functor == nullptr) return;
  Slot* slot = Claim();
  if (slot == nullptr) {
    if (owned) delete functor;
    return;
  }
  ::new (slot->room) FunctorTask{functor, owned};
  Publish(slot, [](Action action, void* room, void* target) {
    FunctorTask& task = *std::launder(static_cast<FunctorTask*>(room));
    switch (action) {
      case Action::Run:
        (*task.functor)();
        return;
      case Action::Destroy:
        if (task.owned) delete task.functor;
        return;
      case Action::Move:
        // The worker takes a batch of tasks before it runs the first: the
        // functors' lines, written by their posters, come in meanwhile.
        __builtin_prefetch(task.functor);
        ::new (target) FunctorTask(task);
        return;
    }
  });
}

bool ThreadPool::Worker::NextReady() const {
  return m_head.block->slots[m_head.position % kLap].ready.load(std::memory_order_seq_cst) != 0;
}

void ThreadPool::Worker::TakeReady(Batch& batch) {
  while (!batch.Full()) {
    Block* block = m_head.block;
    Slot& slot = block->slots[m_head.position % kLap];
    if (slot.ready.load(std::memory_order_acquire) == 0) return;
    m_head.posterCpu = slot.posterCpu;
    void* room = batch.Add(slot.operation);
    if (slot.operation != nullptr) slot.operation(Action::Move, slot.room, room);
    if (++m_head.position % kLap != kBlockSlots) continue;
    // The block's last task: its poster linked the next block before it
    // marked the task ready. The block is made new for its next use here,
    // all at once: a worker that wrote each slot as it took the task would
    // take each slot's line from its poster once more.
    m_head.block = block->next.load(std::memory_order_acquire);
    ++m_head.position;
    block->next.store(nullptr, std::memory_order_relaxed);
    for (Slot& used : block->slots) used.ready.store(0, std::memory_order_relaxed);
    Block* none = nullptr;
    if (!m_spare.compare_exchange_strong(none, block, std::memory_order_release, std::memory_order_relaxed)) {
      delete block;
    }
  }
}

void ThreadPool::Worker::DropQueued() {
  Batch batch;
  do {
    batch.Clear();
    TakeReady(batch);
    batch.Drop();
  } while (NextReady());
}

void ThreadPool::Worker::Sleep() {
  m_sleeping.store(1, std::memory_order_seq_cst);
  // A post that came before the store above is seen here; one after it
  // finds m_sleeping set and wakes the thread (or clears it before the wait,
  // which then returns at once).
  while (!NextReady() && !Stopped()) {
    FutexWait(&m_sleeping, 1);
    if (m_sleeping.load(std::memory_order_seq_cst) == 0) break;
  }
  m_sleeping.store(0, std::memory_order_relaxed);
}

void ThreadPool::Worker::Run() {
  // What the worker took off the queue in one go; a stop drops the rest.
  Batch batch;
  m_head.watch = MayRunOnSeveralCpus();
  // Held except while tasks run, so a stop from elsewhere drops what is
  // queued only between the worker's takes.
  m_consumer.lock();
  while (!Stopped()) {
    TakeReady(batch);
    if (batch.Empty()) {
      AwaitWork();
      if (!NextReady() && !Stopped()) Sleep();
      continue;
    }
    m_consumer.unlock();
    while (!batch.Empty()) {
      if (Stopped()) {
        batch.Drop();
        break;
      }
      batch.RunNext(m_index);
    }
    batch.Clear();
    m_consumer.lock();
  }
  DropQueued();
  m_consumer.unlock();
}

void ThreadPool::Worker::AwaitWork() {
  if (!m_head.watch) return;
  // A woken thread is often placed on its waker's CPU: watching there would
  // only keep the poster from running.
  if (sched_getcpu() == m_head.posterCpu) return;
  auto last = std::chrono::steady_clock::now();
  if (last < m_head.noWatchUntil) return;
  const Slot& next = m_head.block->slots[m_head.position % kLap];
  const auto until = last + kWatchBeforeSleep;
  for (;;) {
    // A few rounds between clock reads keep the watch cheap.
    for (int i = 0; i < 64; ++i) {
      if (next.ready.load(std::memory_order_relaxed) != 0 || m_stop.load(std::memory_order_relaxed)) {
        m_head.lostWatches = 0;
        return;
      }
      CpuRelax();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last > kPreempted) {
      // The CPU went to others meanwhile: the machine may be busy, and a
      // post while a watcher waits for its CPU sends no wake-up. Sleep
      // instead, for a while.
      const unsigned doublings = std::min(m_head.lostWatches, 5u);
      m_head.noWatchUntil = now + std::min(kFirstNoWatch * (1u << doublings), kLongestNoWatch);
      ++m_head.lostWatches;
      return;
    }
    if (now >= until) {
      m_head.lostWatches = 0;
      return;
    }
    last = now;
  }
}

void ThreadPool::Worker::RequestStop() {
  m_stop.store(true, std::memory_order_seq_cst);
  if (m_sleeping.load(std::memory_order_seq_cst) != 0 &&
      m_sleeping.exchange(0, std::memory_order_seq_cst) != 0) {
    FutexWakeOne(&m_sleeping);
  }
  // Between the worker's takes: what is queued is dropped here, unrun.
  MutexProxy hold(m_consumer);
  DropQueued();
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
    worker->RequestStop();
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
  for (auto& worker : m_workers) worker->RequestStop();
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

unsigned ThreadPool::NextTurn() {
  const std::uint32_t turn = m_roundRobin.fetch_add(1, std::memory_order_relaxed);
  return turn % m_workers.size();
}

unsigned ThreadPool::PostRoundRobin(callback::Functor* functor, bool owned) {
  const unsigned index = NextTurn();
  m_workers[index]->Post(functor, owned);
  return index;
}

bool ThreadPool::RunsOnWorker(unsigned key) const {
  return m_workers[key % m_workers.size()]->m_threadId == std::this_thread::get_id();
}

}  // namespace Fundara
