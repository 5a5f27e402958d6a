#pragma once

// Worker pools.
//
// A pool is a fixed set of worker threads, each with its own first-in
// first-out queue of functors. Post(functor, key, owned) always picks worker
// key % WorkerCount(), so everything posted with one key runs on one thread,
// one task at a time, in posting order; PostRoundRobin spreads work over the
// workers. Posting never blocks on running work and never runs the functor on
// the caller's thread. An owned functor is deleted by the worker right after
// its run, or when it is dropped unrun; a functor posted as not owned stays
// with the poster, who must keep it alive until its run is over.
//
// Threads: every member is safe from any thread, a pool's own workers
// included (a task may post to its own worker: the new task runs after it).
// No functor runs while a worker's mutex is held; the mutex guards only the
// queue itself. A worker takes everything queued at once and runs it,
// checking for a stop between tasks. A worker that runs out of work watches
// its queue for a few microseconds before it sleeps: a task posted meanwhile
// starts without a wake-up, and a worker with nothing to do sleeps soon
// after. It does not watch where it may run on one CPU only, on the CPU of
// the latest post (where it would hold its poster up), nor for a moment
// after a watch lost its CPU to other work. Only a post that finds
// the worker asleep makes the system call that wakes it.
//
// Stopping is cooperative: a worker honours a stop between tasks or while it
// waits. Destroying a pool lets each running task finish, drops every queued
// task (deleting the owned ones) and joins the threads. A pool destroyed from
// one of its own tasks detaches that worker's thread instead of joining it:
// the thread ends as soon as the task returns and nothing queued after it
// runs. An exception escaping a functor is caught and logged, and the worker
// goes on with its next task.
//
// Stop, for the end of the process, does what the destructor does but waits
// a bounded time: a worker whose task has not returned by then is left
// running on its own (its thread detached, holding what it needs), runs
// nothing after that task, and is not waited for again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Functor.h"
#include "base/Mutex.h"

namespace Fundara {

class ThreadPool {
 public:
  class Worker {
   public:
    Worker(ThreadPool* pool, unsigned index);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Any thread. Appends the task and wakes the thread. A worker that was
    // told to stop drops the task (deleting it when owned).
    void Post(callback::Functor* functor, bool owned);

    unsigned index() const { return m_index; }
    ThreadPool* pool() const { return m_pool; }

   private:
    friend class ThreadPool;
    struct Task {
      callback::Functor* functor;
      bool owned;
    };

    void Run();
    void RunTask(const Task& task);
    // The thread's last act, after Run.
    void MarkEnded();
    // Whether the thread has ended by the deadline.
    bool WaitEnded(std::chrono::steady_clock::time_point deadline);
    // The thread holds self, so the worker outlives a pool destroyed from it.
    static void Start(const std::shared_ptr<Worker>& self, const std::string& threadName);
    // Tells the thread to stop and takes the queued tasks off the queue.
    std::vector<Task> RequestStop();
    static void Drop(std::vector<Task>& tasks);
    // The thread: returns once a task or a stop comes, or when it is time
    // to sleep (a few microseconds).
    void AwaitWork();
    // The thread: sleeps until a task or a stop comes.
    void Sleep();
    // Any thread, after queuing a task or a stop: wakes the thread if it
    // sleeps.
    void Wake();
    bool HasWork() const {
      return m_queued.load(std::memory_order_seq_cst) || m_stop.load(std::memory_order_seq_cst);
    }

    ThreadPool* m_pool;
    unsigned m_index;
    Mutex m_mutex;  // guards m_queue and writes of m_stop and m_queued
    // Swapped with the worker's batch, so a busy worker queues without
    // allocating.
    std::vector<Task> m_queue;
    std::atomic<bool> m_queued{false};  // m_queue is not empty
    std::atomic<bool> m_stop{false};
    // 1 while the thread sleeps or is about to; the word it sleeps on. A
    // poster writes m_queued before it reads this, the thread writes this
    // before it reads m_queued (both sequentially consistent), so one of the
    // two always sees the other and no post is left without a wake-up.
    std::atomic<std::uint32_t> m_sleeping{0};
    // The CPU of the latest post, or -1.
    std::atomic<int> m_posterCpu{-1};
    std::thread m_thread;
    std::thread::id m_threadId;  // set once before the pool is handed out
    // The thread's: whether it watches before it sleeps (it may run on
    // several CPUs), and not until when (the machine was busy).
    bool m_watch = false;
    std::chrono::steady_clock::time_point m_noWatchUntil;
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
  // Shared with each worker's thread, which keeps its worker alive when the
  // pool is destroyed from that very thread.
  std::vector<std::shared_ptr<Worker>> m_workers;
  std::atomic<std::uint32_t> m_roundRobin{0};
};

// The module library's own one-worker pool, started when the library is
// loaded (before InitializeModule) and stopped after the module controller is
// destroyed. A library has it only when its code calls this function.
ThreadPool& GlobalWorkerPool();

}  // namespace Fundara
