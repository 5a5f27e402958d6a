#pragma once

// Worker pools.
//
// A pool is a fixed set of worker threads, each with its own first-in
// first-out queue of tasks. Post(functor, key, owned) always picks worker
// key % WorkerCount(), so everything posted with one key runs on one thread,
// one task at a time, in posting order; PostRoundRobin spreads work over the
// workers. Posting never blocks on running work and never runs the task on
// the caller's thread. An owned functor is deleted by the worker right after
// its run, or when it is dropped unrun; a functor posted as not owned stays
// with the poster, who must keep it alive until its run is over. PostTask
// queues any callable instead: one of up to kInlineTaskSize bytes is stored
// in the queue itself, so posting it allocates nothing; it is destroyed after
// its run, or when it is dropped unrun.
//
// The queue: slots in blocks of kBlockSlots, each slot one cache line with
// its task in place. A poster claims the next slot with one compare-and-swap
// on the queue's tail, which only posters touch, writes the task into it
// and marks it ready; the worker reads the slots in order and never writes
// what a poster reads while it is busy. Posters take no lock. Only a post
// that finds the worker asleep makes the system call that wakes it.
//
// Threads: every member is safe from any thread, a pool's own workers
// included (a task may post to its own worker: the new task runs after it).
// A worker takes everything ready at once (up to kBatch tasks) and runs it,
// checking for a stop between tasks. A worker that runs out of work watches
// its queue for a few microseconds before it sleeps: a task posted meanwhile
// starts without a wake-up, and a worker with nothing to do sleeps soon
// after. It does not watch where it may run on one CPU only, on the CPU of
// the latest post (where it would hold its poster up), nor for a moment
// after a watch lost its CPU to other work.
//
// Stopping is cooperative: a worker honours a stop between tasks or while it
// waits. Destroying a pool lets each running task finish, drops every queued
// task (deleting the owned ones) and joins the threads. A pool destroyed from
// one of its own tasks detaches that worker's thread instead of joining it:
// the thread ends as soon as the task returns and nothing queued after it
// runs. An exception escaping a task is caught and logged, and the worker
// goes on with its next task.
//
// Stop, for the end of the process, does what the destructor does but waits
// a bounded time: a worker whose task has not returned by then is left
// running on its own (its thread detached, holding what it needs), runs
// nothing after that task, and is not waited for again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Functor.h"
#include "base/Mutex.h"

namespace Fundara {

class ThreadPool {
 public:
  // The largest callable PostTask stores in the queue; a larger one is moved
  // to the heap.
  static constexpr std::size_t kInlineTaskSize = 48;

  class Worker {
   public:
    Worker(ThreadPool* pool, unsigned index);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Any thread. Appends the task and wakes the thread. A worker that was
    // told to stop drops the task (deleting it when owned).
    void Post(callback::Functor* functor, bool owned);
    // Any thread. The same for a callable, stored in the queue.
    template <typename F>
    void PostTask(F&& task);

    unsigned index() const { return m_index; }
    ThreadPool* pool() const { return m_pool; }

   private:
    friend class ThreadPool;
    struct Slot;
    struct Block;
    class Batch;

    // What a slot's task is asked to do: run, then be destroyed; be
    // destroyed unrun; or move itself into another slot's room.
    enum class Action { Run, Destroy, Move };
    using Operation = void (*)(Action action, void* task, void* target);

    // A task that needs a slot of its own: the callable itself when it fits,
    // else a pointer to its copy on the heap.
    template <typename F>
    struct Inline {
      static void Operate(Action action, void* task, void* target) {
        F& callable = *std::launder(static_cast<F*>(task));
        switch (action) {
          case Action::Run:
            callable();
            return;
          case Action::Destroy:
            callable.~F();
            return;
          case Action::Move:
            ::new (target) F(std::move(callable));
            callable.~F();
            return;
        }
      }
    };
    template <typename F>
    struct Boxed {
      static void Operate(Action action, void* task, void* target) {
        F*& box = *std::launder(static_cast<F**>(task));
        switch (action) {
          case Action::Run:
            (*box)();
            return;
          case Action::Destroy:
            delete box;
            return;
          case Action::Move:
            ::new (target) F*(box);
            return;
        }
      }
    };

    // The claimed slot for a new task, or null when the worker stopped.
    Slot* Claim();
    // Marks a claimed slot ready and wakes the thread if it sleeps.
    void Publish(Slot* slot, Operation operation);
    static void* Room(Slot* slot);

    void Run();
    // The thread's last act, after Run.
    void MarkEnded();
    // Whether the thread has ended by the deadline.
    bool WaitEnded(std::chrono::steady_clock::time_point deadline);
    // The thread holds self, so the worker outlives a pool destroyed from it.
    static void Start(const std::shared_ptr<Worker>& self, const std::string& threadName);
    // Tells the thread to stop and drops the queued tasks.
    void RequestStop();
    // Takes up to the batch's room of ready tasks off the queue, in order;
    // the caller holds m_consumer.
    void TakeReady(Batch& batch);
    // Whether the next task is ready (the thread, or a holder of m_consumer).
    bool NextReady() const;
    // Destroys every queued task unrun.
    void DropQueued();
    // The thread: returns once a task or a stop comes, or when it is time
    // to sleep (a few microseconds).
    void AwaitWork();
    // The thread: sleeps until a task or a stop comes.
    void Sleep();
    bool Stopped() const { return m_stop.load(std::memory_order_seq_cst); }

    ThreadPool* m_pool;
    unsigned m_index;

    // Written by posters only: the position of the next slot to claim (a
    // count of slots, kBlockSlots + 1 to a block, the last one never
    // used: it marks a block that is being linked) and its block.
    struct alignas(64) Tail {
      std::atomic<std::uint64_t> position{0};
      std::atomic<Block*> block{nullptr};
    } m_tail;
    // The worker's side, guarded by m_consumer: the next slot to take. With
    // it, on the same line, what only the thread writes: whether it watches
    // before it sleeps (it may run on several CPUs), the CPU of the latest
    // task's poster, not until when it watches (the machine was busy), and
    // how many watches in a row lost their CPU.
    // Written for every task taken, so no poster may read this line.
    struct alignas(64) Head {
      std::uint64_t position = 0;
      Block* block = nullptr;
      bool watch = false;
      int posterCpu = -1;
      std::chrono::steady_clock::time_point noWatchUntil;
      unsigned lostWatches = 0;
    } m_head;
    // Held while tasks are taken off the queue: by the thread, or by the
    // pool's destructor dropping them.
    Mutex m_consumer;
    // One emptied block kept for the next one a poster needs.
    alignas(64) std::atomic<Block*> m_spare{nullptr};
    // 1 while the thread sleeps or is about to; the word it sleeps on. A
    // poster marks its slot ready before it reads this, the thread writes
    // this before it looks at the next slot (all sequentially consistent),
    // so one of the two always sees the other and no post is left without a
    // wake-up.
    alignas(64) std::atomic<std::uint32_t> m_sleeping{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::thread::id m_threadId;  // set once before the pool is handed out
    // The end of the thread, for a stop that waits with a bound.
    std::mutex m_endMutex;
    std::condition_variable m_endCond;
    bool m_ended = false;  // under m_endMutex
  };

  // Starts workerCount threads (at least one), each waiting for work. The
  // threads carry threadName (up to 15 characters) for debuggers and tests.
  explicit ThreadPool(int workerCount, const char* threadName = "FundaraWorker");
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread. Queues on worker key % WorkerCount().
  void Post(callback::Functor* functor, unsigned key, bool owned);
  // Any thread. Queues on the next worker in turn and returns its index;
  // every post takes a distinct turn, also under concurrent posters.
  unsigned PostRoundRobin(callback::Functor* functor, bool owned);
  // Any thread. The same for a callable (see the top of this file).
  template <typename F>
  void PostTask(unsigned key, F&& task) {
    m_workers[key % m_workers.size()]->PostTask(std::forward<F>(task));
  }
  template <typename F>
  unsigned PostTaskRoundRobin(F&& task) {
    const unsigned index = NextTurn();
    m_workers[index]->PostTask(std::forward<F>(task));
    return index;
  }

  // Any thread but the pool's own workers, once. Stops every worker, drops
  // the queued tasks and waits at most patience in all for the running ones;
  // true when every worker has ended. A worker still busy then is left to
  // end on its own. Posts afterwards are dropped; the destructor then has
  // nothing to wait for.
  bool Stop(std::chrono::milliseconds patience);

  unsigned WorkerCount() const { return static_cast<unsigned>(m_workers.size()); }
  // Whether the calling thread is the worker that key selects.
  bool RunsOnWorker(unsigned key) const;

 private:
  unsigned NextTurn();

  // Shared with each worker's thread, which keeps its worker alive when the
  // pool is destroyed from that very thread.
  std::vector<std::shared_ptr<Worker>> m_workers;
  std::atomic<std::uint32_t> m_roundRobin{0};
};

template <typename F>
void ThreadPool::Worker::PostTask(F&& task) {
  using Callable = std::decay_t<F>;
  constexpr bool kFits =
      sizeof(Callable) <= kInlineTaskSize && alignof(Callable) <= alignof(std::max_align_t);
  Slot* slot = Claim();
  if (slot == nullptr) return;  // stopped: the task is dropped unrun
  try {
    if constexpr (kFits) {
      ::new (Room(slot)) Callable(std::forward<F>(task));
      Publish(slot, &Inline<Callable>::Operate);
    } else {
      ::new (Room(slot)) Callable*(new Callable(std::forward<F>(task)));
      Publish(slot, &Boxed<Callable>::Operate);
    }
  } catch (...) {
    // A claimed slot must become ready, or the tasks after it never run.
    Publish(slot, nullptr);
    throw;
  }
}

// The module library's own one-worker pool, started when the library is
// loaded (before InitializeModule) and stopped after the module controller is
// destroyed. A library has it only when its code calls this function.
ThreadPool& GlobalWorkerPool();

}  // namespace Fundara
