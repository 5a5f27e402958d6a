#include "base/ThreadPool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "base/Assert.h"

namespace {

using Fundara::ThreadPool;
using fundara_test::Eventually;
using fundara_test::Flush;
using fundara_test::Gate;
using fundara_test::Probe;

// What ran, in order, and on which thread.
class Journal {
 public:
  void Note(int value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.push_back(value);
    m_threads.push_back(std::this_thread::get_id());
  }
  std::vector<int> values() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_values;
  std::vector<std::thread::id> m_threads;
};

TEST(ThreadPool, TasksOfKeysThatSelectOneWorkerRunInPostingOrderOnOneThread) {
  ThreadPool pool(3);
  Journal journal;
  const unsigned keys[] = {0, 3, 6};
  for (int i = 0; i < 300; ++i) {
    pool.Post(new Probe([&journal, i] { journal.Note(i); }), keys[i % 3], true);
  }
  ASSERT_TRUE(Flush(pool, 0));
  std::vector<int> expected(300);
  for (int i = 0; i < 300; ++i) expected[i] = i;
  EXPECT_EQ(journal.values(), expected);
  const auto threads = journal.threads();
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 300);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

// Each post follows the run of the one before, after no pause, a short one
// (the worker still watches its queue) or a long one (it sleeps): none is
// lost between the watch and the sleep, and all run in order.
TEST(ThreadPool, PostsThatFollowARunAreNeverMissedBetweenWatchAndSleep) {
  ThreadPool pool(1);
  Journal journal;
  const std::chrono::microseconds pauses[] = {std::chrono::microseconds(0), std::chrono::microseconds(5),
                                              std::chrono::microseconds(300)};
  constexpr int kPosts = 600;
  for (int i = 0; i < kPosts; ++i) {
    std::this_thread::sleep_for(pauses[i % 3]);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    pool.Post(new Probe([&journal, done, i] {
                journal.Note(i);
                done->set_value();
              }),
              0, true);
    ASSERT_EQ(ran.wait_for(fundara_test::kPatience), std::future_status::ready) << "post " << i;
  }
  std::vector<int> expected(kPosts);
  for (int i = 0; i < kPosts; ++i) expected[i] = i;
  EXPECT_EQ(journal.values(), expected);
}

// Several posters at once, functors and callables of both sizes mixed,
// enough tasks to fill many queue blocks: every task runs exactly once, on
// the worker its key selects, and each poster's tasks of one key run in the
// order it posted them.
TEST(ThreadPool, BurstsFromSeveralPostersLoseNothingRunNothingTwiceAndKeepEachPostersOrder) {
  ThreadPool pool(2);
  constexpr int kPosters = 4, kEach = 20000;
  std::vector<std::atomic<int>> runs(kPosters * kEach);
  // Per poster and key: the last sequence number run, touched only by the
  // key's worker.
  std::vector<std::vector<int>> last(kPosters, std::vector<int>(2, -1));
  std::atomic<int> outOfOrder{0}, wrongWorker{0};
  auto task = [&](int poster, int i, unsigned key) {
    if (!pool.RunsOnWorker(key)) ++wrongWorker;
    int& seen = last[static_cast<size_t>(poster)][key];
    if (i <= seen) ++outOfOrder;
    seen = i;
    ++runs[static_cast<size_t>(poster * kEach + i)];
  };
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      // Past the inline room: stored on the heap, same order.
      const std::array<char, 2 * ThreadPool::kInlineTaskSize> padding{};
      for (int i = 0; i < kEach; ++i) {
        const unsigned key = static_cast<unsigned>(i % 2);
        switch (i % 3) {
          case 0:
            pool.Post(new Probe([&task, p, i, key] { task(p, i, key); }), key, true);
            break;
          case 1:
            pool.PostTask(key, [&task, p, i, key] { task(p, i, key); });
            break;
          default:
            pool.PostTask(key, [&task, p, i, key, padding] {
              if (padding[0] == 0) task(p, i, key);
            });
        }
      }
    });
  }
  for (auto& t : posters) t.join();
  ASSERT_TRUE(Flush(pool, 0));
  ASSERT_TRUE(Flush(pool, 1));
  int missing = 0, twice = 0;
  for (const auto& n : runs) {
    missing += n == 0;
    twice += n > 1;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(wrongWorker, 0);
}

// A callable's copies: made and destroyed in pairs, the last one after the
// run, whether it is stored in the queue or on the heap, run or dropped.
TEST(ThreadPool, PostedCallablesAreDestroyedOnceWhetherRunOrDropped) {
  struct Counts {
    std::atomic<int> made{0}, destroyed{0}, runs{0};
  };
  struct Tracked {
    Counts* counts;
    explicit Tracked(Counts* c) : counts(c) { ++counts->made; }
    Tracked(const Tracked& other) : counts(other.counts) { ++counts->made; }
    ~Tracked() { ++counts->destroyed; }
  };
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "on the heap" : "in the queue");
    Counts ran, dropped;
    {
      auto* pool = new ThreadPool(1);
      const std::array<char, 2 * ThreadPool::kInlineTaskSize> padding{};
      auto post = [&](Counts* counts) {
        Tracked tracked(counts);
        if (big) {
          pool->PostTask(0, [tracked, padding] { tracked.counts->runs += 1 + padding[0]; });
        } else {
          pool->PostTask(0, [tracked] { ++tracked.counts->runs; });
        }
      };
      post(&ran);
      ASSERT_TRUE(Flush(*pool, 0));
      Gate started, release;
      pool->PostTask(0, [&] {
        started.Open();
        release.Wait();
      });
      ASSERT_TRUE(started.Wait());
      for (int i = 0; i < 200; ++i) post(&dropped);
      std::thread destroyer([pool] { delete pool; });
      ASSERT_TRUE(Eventually([&] { return dropped.destroyed == dropped.made; }));
      release.Open();
      destroyer.join();
    }
    EXPECT_EQ(ran.runs, 1);
    EXPECT_EQ(ran.made, ran.destroyed);
    EXPECT_EQ(dropped.runs, 0);
    EXPECT_EQ(dropped.made, dropped.destroyed);
  }
}

// A callable whose copy throws leaves the queue working.
TEST(ThreadPool, ACallableThatFailsToCopyIsNotQueuedAndTheQueueGoesOn) {
  struct Refuses {
    Refuses() = default;
    Refuses(const Refuses&) { throw std::runtime_error("no copy"); }
    void operator()() const {}
  };
  ThreadPool pool(1);
  const Refuses refuses;
  EXPECT_THROW(pool.PostTask(0, refuses), std::runtime_error);
  std::atomic<int> runs{0};
  pool.PostTask(0, [&] { ++runs; });
  ASSERT_TRUE(Flush(pool, 0));
  EXPECT_EQ(runs, 1);
}

TEST(ThreadPool, RoundRobinTakesTurns) {
  ThreadPool pool(2);
  std::vector<unsigned> used;
  for (int i = 0; i < 6; ++i) used.push_back(pool.PostRoundRobin(new Probe, true));
  EXPECT_EQ(used, (std::vector<unsigned>{0, 1, 0, 1, 0, 1}));
}

TEST(ThreadPool, RoundRobinIsExactUnderConcurrentPosters) {
  ThreadPool pool(3);
  constexpr int kPosters = 4, kEach = 1000;
  std::vector<std::map<unsigned, int>> counts(kPosters);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&pool, &counts, p] {
      for (int i = 0; i < kEach; ++i) ++counts[p][pool.PostRoundRobin(new Probe, true)];
    });
  }
  for (auto& t : posters) t.join();
  std::map<unsigned, int> total;
  for (auto& c : counts)
    for (auto& [index, n] : c) total[index] += n;
  // 4000 distinct turns over 3 workers.
  EXPECT_EQ(total, (std::map<unsigned, int>{{0, 1334}, {1, 1333}, {2, 1333}}));
}

TEST(ThreadPool, OwnedFunctorIsDeletedOnceAfterItsRun) {
  ThreadPool pool(1);
  std::atomic<int> deleted{0};
  std::atomic<int> deletedWhenRun{-1};
  pool.Post(new Probe([&] { deletedWhenRun = deleted.load(); }, &deleted), 0, true);
  ASSERT_TRUE(Flush(pool, 0));
  EXPECT_EQ(deletedWhenRun, 0);
  EXPECT_EQ(deleted, 1);
}

TEST(ThreadPool, NotOwnedFunctorStaysWithThePosterAndRunsAgain) {
  ThreadPool pool(2);
  std::atomic<int> deleted{0};
  auto* probe = new Probe({}, &deleted);
  for (int i = 0; i < 3; ++i) {
    pool.Post(probe, 1, false);
    ASSERT_TRUE(Flush(pool, 1));
  }
  EXPECT_EQ(probe->runs(), 3);
  EXPECT_EQ(deleted, 0);
  delete probe;
}

TEST(ThreadPool, DestructionLetsTheRunningTaskFinishAndDropsTheQueue) {
  auto* pool = new ThreadPool(1);
  Gate started, release;
  std::atomic<bool> finished{false};
  std::atomic<int> deletedQueued{0}, deletedLate{0};
  pool->Post(new Probe([&] {
               started.Open();
               release.Wait();
               // Posted while the pool stops: never runs, still freed.
               pool->Post(new Probe({}, &deletedLate), 0, true);
               finished = true;
             }),
             0, true);
  ASSERT_TRUE(started.Wait());
  auto* ownedQueued = new Probe({}, &deletedQueued);
  auto* notOwnedQueued = new Probe;
  pool->Post(ownedQueued, 0, true);
  pool->Post(notOwnedQueued, 0, false);

  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    delete pool;
    destroyed = true;
  });
  // The destructor drops the queue first, then waits for the running task;
  // the queued tasks may not start once it has begun.
  ASSERT_TRUE(fundara_test::Eventually([&] { return deletedQueued == 1; }));
  EXPECT_FALSE(destroyed) << "the destructor must wait for the running task";
  release.Open();
  destroyer.join();

  EXPECT_TRUE(finished);
  EXPECT_EQ(deletedQueued, 1);
  EXPECT_EQ(deletedLate, 1);
  EXPECT_EQ(notOwnedQueued->runs(), 0);
  delete notOwnedQueued;
}

// The end of the process: a stop waits for a busy worker only as long as
// it is allowed, drops the queue either way and is not waited for again;
// the worker left behind ends once its task returns.
// A task on worker 0 that holds it until released, then says it finished.
struct HeldTask {
  Gate started, release;
  std::atomic<bool> finished{false};
  void PostTo(ThreadPool& pool) {
    pool.Post(new Probe([this] {
                started.Open();
                release.Wait();
                finished = true;
              }),
              0, true);
  }
};

TEST(ThreadPool, StopLeavesABusyWorkerBehindAfterItsPatience) {
  auto pool = std::make_unique<ThreadPool>(2);
  HeldTask held;
  std::atomic<int> deletedQueued{0}, deletedLate{0};
  held.PostTo(*pool);
  ASSERT_TRUE(held.started.Wait());
  pool->Post(new Probe({}, &deletedQueued), 0, true);
  // The task is held until after the stop returns: whatever the timing, it
  // cannot end within the stop's wait.
  EXPECT_FALSE(pool->Stop(std::chrono::milliseconds(1)));
  EXPECT_EQ(deletedQueued, 1);
  pool->Post(new Probe({}, &deletedLate), 1, true);
  EXPECT_EQ(deletedLate, 1);
  EXPECT_TRUE(fundara_test::ReturnsInTime([&pool] { pool.reset(); }));
  held.release.Open();
  ASSERT_TRUE(Eventually([&] { return held.finished.load(); }));
}

TEST(ThreadPool, StopJoinsWorkersWhoseTasksEndWithinItsPatience) {
  ThreadPool pool(3);
  HeldTask held;
  held.PostTo(pool);
  ASSERT_TRUE(held.started.Wait());
  std::thread opener([&] { held.release.Open(); });
  EXPECT_TRUE(pool.Stop(std::chrono::duration_cast<std::chrono::milliseconds>(fundara_test::kPatience)));
  opener.join();
  EXPECT_TRUE(held.finished);
}

TEST(ThreadPool, IdleWorkersStopAtOnce) {
  auto* pool = new ThreadPool(4);
  EXPECT_TRUE(fundara_test::ReturnsInTime([pool] { delete pool; }));
}

TEST(ThreadPool, TaskPostedToItsOwnWorkerRunsAfterItReturns) {
  ThreadPool pool(2);
  Journal journal;
  pool.Post(new Probe([&] {
              journal.Note(1);
              pool.Post(new Probe([&] { journal.Note(3); }), 1, true);
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              journal.Note(2);
            }),
            1, true);
  ASSERT_TRUE(Eventually([&] { return journal.values().size() == 3; }));
  EXPECT_EQ(journal.values(), (std::vector<int>{1, 2, 3}));
}

TEST(ThreadPool, PoolReleasedFromItsOwnWorkerEndsThatThread) {
  constexpr const char* kName = "SelfRelease";
  auto* pool = new ThreadPool(1, kName);
  ASSERT_TRUE(Eventually([&] { return fundara_test::ThreadsNamed(kName) == 1; }));
  Gate queued;
  std::atomic<int> deletedReleaser{0}, deletedAfter{0};
  std::atomic<bool> returnedFromDelete{false};
  auto* after = new Probe({}, &deletedAfter);
  pool->Post(new Probe(
                 [&] {
                   queued.Wait();
                   delete pool;
                   returnedFromDelete = true;
                 },
                 &deletedReleaser),
             0, true);
  pool->Post(after, 0, true);
  queued.Open();
  ASSERT_TRUE(Eventually([&] { return deletedReleaser == 1; }));
  EXPECT_TRUE(returnedFromDelete);
  // The worker may hold the later task in the batch it took with the
  // releaser: it drops it once the releaser has returned.
  EXPECT_TRUE(Eventually([&] { return deletedAfter == 1; }));
  EXPECT_TRUE(Eventually([&] { return fundara_test::ThreadsNamed(kName) == 0; }));
}

TEST(ThreadPool, ExceptionFromATaskIsCaughtAndTheWorkerGoesOn) {
  ThreadPool pool(1);
  std::atomic<int> deleted{0};
  Journal journal;
  pool.Post(new Probe([&] { journal.Note(1); }), 0, true);
  pool.Post(new Probe([] { throw std::runtime_error("broken task"); }, &deleted), 0, true);
  pool.Post(new Probe([] { throw 42; }, &deleted), 0, true);
  pool.Post(new Probe([&] { journal.Note(2); }), 0, true);
  ASSERT_TRUE(Flush(pool, 0));
  EXPECT_EQ(journal.values(), (std::vector<int>{1, 2}));
  const auto threads = journal.threads();
  EXPECT_EQ(threads[0], threads[1]);
  EXPECT_EQ(deleted, 2);
}

TEST(ThreadPool, ZeroWorkersStillGiveOne) {
  ThreadPool pool(0);
  EXPECT_EQ(pool.WorkerCount(), 1u);
  EXPECT_EQ(pool.PostRoundRobin(new Probe, true), 0u);
}

TEST(ThreadPool, RunsOnWorkerTellsTheSelectedWorker) {
  ThreadPool pool(2);
  std::atomic<bool> onOwn{false}, onOther{true};
  pool.Post(new Probe([&] {
              onOwn = pool.RunsOnWorker(3);
              onOther = pool.RunsOnWorker(0);
            }),
            1, true);
  ASSERT_TRUE(Flush(pool, 1));
  EXPECT_TRUE(onOwn);
  EXPECT_FALSE(onOther);
  EXPECT_FALSE(pool.RunsOnWorker(1));
}

#ifndef NDEBUG
TEST(ThreadPoolDeathTest, WorkerAssertionStopsACallFromElsewhere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ThreadPool pool(1);
        FUNDARA_ASSERT_ON_WORKER(pool, 0);
      },
      "runs on worker 0 of pool");
}
#endif

TEST(GlobalWorkerPool, IsOneWorkerThatRunsWork) {
  ThreadPool& pool = Fundara::GlobalWorkerPool();
  EXPECT_EQ(&pool, &Fundara::GlobalWorkerPool());
  EXPECT_EQ(pool.WorkerCount(), 1u);
  EXPECT_GE(fundara_test::ThreadsNamed("GlobalWorker"), 1);
  EXPECT_TRUE(Flush(pool, 0));
}

}  // namespace
