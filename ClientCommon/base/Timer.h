#pragma once

// A timer that runs functors after a number of ticks, once, n times or for
// ever.
//
// The timer has a thread of its own that makes one pass per tick; it never
// runs a functor itself but posts each due one to the pool and key of its
// entry, so all work of one entry runs on one worker, one run at a time. The
// phase is the timer's: an entry with period p fires in the passes whose
// counter (1 for the first pass after construction) is a multiple of p, so an
// entry added to a running timer first fires after between 1 and p ticks.
//
// Entries own their functors. Once RemoveEntry returns (or the timer's
// destructor, for the entries left), no run of the entry starts, and a run
// under way on another thread has finished; from inside the entry's own run
// it does not wait, and nothing starts after that run. Runs already queued
// are dropped. The entry is then deleted on its own worker. The pool of an
// entry must outlive the entry's timer.
//
// Threads: AddEntry and RemoveEntry from any thread, a worker running the
// timer's own functors included; the timer may be destroyed from such a
// worker too. RemoveEntry and the destructor hold no lock while they wait:
// their caller must not hold one that the entry's run takes. Lock order: the
// timer's mutex, then a worker's mutex.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/Functor.h"
#include "base/Mutex.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"

namespace Fundara {

class Timer {
 public:
  // What AddEntry returns for an entry it refused.
  static constexpr int kNoEntry = -1;

  // The product's timer: one pass every tickSeconds seconds.
  explicit Timer(int tickSeconds);
  // Passes paced by the given source (tests drive them by hand).
  explicit Timer(std::shared_ptr<TickSource> ticks);
  // Stops the thread between passes (at once when it is sleeping) and
  // releases the entries left.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs functor on pool, worker key, every period ticks: repeat times, or
  // for ever when repeat is negative (0 counts as 1). Takes the functor in
  // every case. Returns the entry's id (the first is 2), or kNoEntry when the
  // period is below 1 or the pool or functor is missing.
  int AddEntry(int period, ThreadPool* pool, unsigned key, callback::Functor* functor, int repeat);
  // Unknown ids are ignored.
  void RemoveEntry(int id);

 private:
  struct Entry {
    int repeat;
    int period;
    ThreadPool* pool;
    unsigned key;
    std::unique_ptr<callback::Functor> functor;
    int id;
    // Whether runs may start, and the one under way.
    std::mutex gateMutex;
    std::condition_variable runEnded;
    bool removed = false;
    bool running = false;
    std::thread::id runner;
  };

  void ThreadLoop();
  // Posts the entry's run; true when that was its last.
  static bool FireEntry(const std::shared_ptr<Entry>& entry);
  // On the entry's worker: one run, unless the entry was removed.
  static void RunEntry(std::shared_ptr<Entry> entry, bool last);
  // Stops the entry's runs (waiting for one under way on another thread)
  // and queues its deletion on its worker.
  static void ReleaseEntry(std::shared_ptr<Entry> entry);
  // Runs there: frees the functor; the entry goes with the last reference.
  static void DeleteEntry(std::shared_ptr<Entry> entry);

  std::shared_ptr<TickSource> m_ticks;
  Mutex m_mutex;                                // guards everything below but m_thread
  std::list<std::shared_ptr<Entry>> m_entries;  // in the order added
  // Entries whose last run is posted but may not have started: still
  // removable until they are gone.
  std::list<std::weak_ptr<Entry>> m_lastRuns;
  int m_nextId = 1;
  std::uint64_t m_tickCounter = 1;
  std::thread m_thread;  // last: started once the rest is built
};

}  // namespace Fundara
