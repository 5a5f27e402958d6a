/*
 * Steps a timer by hand and checks when its entries run, when their functors are freed and what
 * removal guarantees. In the tests built on the rig, an entry's functor is a small object that
 * counts its runs or its deletion; the test advances the shared tick source, the timer posts due
 * work to the pool, and a flush of the workers makes the counts ready to read. Reading a count
 * before the flush would race with the worker. The last tests use real ticks, so they wait with a
 * time limit or count functors after the timer is gone.
 */
#include "base/Timer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

using Fundara::ManualTicks;
using Fundara::ThreadPool;
using Fundara::Timer;
using fundara_test::Eventually;
using fundara_test::Flush;
using fundara_test::Gate;
using fundara_test::Probe;

// A timer driven by hand, over a two-worker pool that outlives it.
struct Rig {
  // The rig keeps its own reference to the tick source, because advancing it is the test's only
  // way to make a pass happen.
  std::shared_ptr<ManualTicks> ticks = std::make_shared<ManualTicks>();
  ThreadPool pool{2};
  // Declared last so that it is destroyed first: the timer's entries point at the pool, which must
  // still exist while they are released.
  std::unique_ptr<Timer> timer = std::make_unique<Timer>(ticks);

  // Runs one pass and waits until the work it posted has run.
  void Pass() {
    ticks->Advance(1);
    // One flush for each of the two workers, so an entry may use key 0 or 1. A failed assertion
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(Flush(pool, 0));
    ASSERT_TRUE(Flush(pool, 1));
  }
};

TEST(Timer, IdsStartAtTwo) {
  Rig rig;
  EXPECT_EQ(rig.timer->AddEntry(5, &rig.pool, 0, new Probe, 1), 2);
  EXPECT_EQ(rig.timer->AddEntry(5, &rig.pool, 0, new Probe, 1), 3);
}

TEST(Timer, RefusedEntriesGiveNoIdAndFreeTheFunctor) {
  Rig rig;
  std::atomic<int> deleted{0};
  EXPECT_EQ(rig.timer->AddEntry(0, &rig.pool, 0, new Probe({}, &deleted), 1), Timer::kNoEntry);
  EXPECT_EQ(rig.timer->AddEntry(-3, &rig.pool, 0, new Probe({}, &deleted), 1), Timer::kNoEntry);
  EXPECT_EQ(rig.timer->AddEntry(1, nullptr, 0, new Probe({}, &deleted), 1), Timer::kNoEntry);
  EXPECT_EQ(rig.timer->AddEntry(1, &rig.pool, 0, nullptr, 1), Timer::kNoEntry);
  // Four calls were refused but only three brought a functor; the null one has nothing to free.
  EXPECT_EQ(deleted, 3);
  // A refused entry uses up no id.
  EXPECT_EQ(rig.timer->AddEntry(1, &rig.pool, 0, new Probe, 1), 2);
}

struct PeriodCase {
  int period;
  int repeat;
  int passes;
  std::vector<int> runsAt;  // the passes after which a run had happened
};

TEST(Timer, EntryRunsAtMultiplesOfItsPeriodAsOftenAsAsked) {
  const PeriodCase cases[] = {
      {5, 1, 10, {5}},       {3, 2, 9, {3, 6}},       {1, 0, 3, {1}},  // 0 counts as 1
      {2, 3, 10, {2, 4, 6}}, {4, -1, 12, {4, 8, 12}},
  };
  // With period 3, repeat 2 and 9 passes, runs fall at passes 3 and 6, and pass 9 shows that a
  // used-up entry stays quiet. A repeat of -1 goes on until removal.
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " repeat " << c.repeat);
    Rig rig;
    std::atomic<int> pass{0}, deleted{0};
    std::mutex mutex;
    std::vector<int> runsAt;
    const int id = rig.timer->AddEntry(c.period, &rig.pool, 1,
                                       new Probe(
                                           [&] {
                                             std::lock_guard<std::mutex> lock(mutex);
                                             runsAt.push_back(pass);
                                           },
                                           &deleted),
                                       c.repeat);
    for (int p = 1; p <= c.passes; ++p) {
      // Set before the tick so that the functor, running on a worker, records the pass that
      // triggered it. The flush inside Pass keeps the number from moving on too early.
      pass = p;
      rig.Pass();
    }
    EXPECT_EQ(runsAt, c.runsAt);
    if (c.repeat >= 0) {
      EXPECT_EQ(deleted, 1) << "a finished entry frees its functor";
    } else {
      EXPECT_EQ(deleted, 0);
      rig.timer->RemoveEntry(id);
      // One whole period more covers the next multiple: for period 4 these are passes 13 to 16,
      // and an entry still alive would run at 16.
      for (int p = 1; p <= c.period; ++p) {
        ++pass;
        rig.Pass();
      }
      EXPECT_EQ(deleted, 1);
      EXPECT_EQ(runsAt, c.runsAt);
    }
  }
}

TEST(Timer, PhaseIsTheTimersNotTheEntrys) {
  Rig rig;
  // These passes find no entries, yet they count. An entry that counted from its own start would
  // first run at pass 7 instead of 4.
  for (int i = 0; i < 3; ++i) rig.Pass();
  std::atomic<int> runs{0};
  rig.timer->AddEntry(4, &rig.pool, 0, new Probe([&] { ++runs; }), 1);
  rig.Pass();
  EXPECT_EQ(runs, 1) << "period 4 added after the third pass fires at the fourth";
}

// Once RemoveEntry returns no run of the entry starts: one queued behind
// other work is dropped, one under way on another thread has ended, and from
// inside its own run the entry is removed without waiting.
TEST(Timer, RemovedEntryStartsNoRunAndARunUnderWayEndsFirst) {
  {
    SCOPED_TRACE("queued");
    Rig rig;
    Gate busy, release;
    rig.pool.Post(new Probe([&] {
                    busy.Open();
                    release.Wait();
                  }),
                  0, true);
    // Waits until the task really occupies the worker of key 0; from then on, a run posted with
    // that key can't start before the gate opens.
    ASSERT_TRUE(busy.Wait());
    std::atomic<int> runs{0}, deleted{0};
    const int id = rig.timer->AddEntry(1, &rig.pool, 0, new Probe([&] { ++runs; }, &deleted), -1);
    rig.ticks->Advance(1);  // the run is queued behind the busy task
    // The gate opens only after this call, so removal has to return while the worker is still held
    // and can't wait for the queued run.
    rig.timer->RemoveEntry(id);
    release.Open();
    ASSERT_TRUE(Flush(rig.pool, 0));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(deleted, 1);
  }
  {
    SCOPED_TRACE("under way");
    Rig rig;
    Gate inRun, letGo;
    std::atomic<bool> ended{false}, endedAtReturn{false};
    const int id = rig.timer->AddEntry(1, &rig.pool, 0, new Probe([&] {
                                         inRun.Open();
                                         letGo.Wait();
                                         ended = true;
                                       }),
                                       -1);
    rig.ticks->Advance(1);
    ASSERT_TRUE(inRun.Wait());
    // Removal has to block until the run ends, and the run ends only when this thread opens the
    // gate. Calling it here directly would leave both waiting for each other.
    std::thread remover([&] {
      rig.timer->RemoveEntry(id);
      // Sampled at the moment of return. Looking at the flag after the join would also accept a
      // run that ended later than the removal.
      endedAtReturn = ended.load();
    });
    letGo.Open();
    remover.join();
    EXPECT_TRUE(endedAtReturn);
  }
  {
    SCOPED_TRACE("from its own run");
    Rig rig;
    std::atomic<int> runs{0};
    // Atomic because the worker reads it while the test thread owns the assignment; the id is
    // stored before the first pass, so the run finds the real one.
    std::atomic<int> self{Timer::kNoEntry};
    self = rig.timer->AddEntry(1, &rig.pool, 0, new Probe([&] {
                                 ++runs;
                                 rig.timer->RemoveEntry(self);
                               }),
                               -1);
    rig.Pass();
    rig.Pass();
    EXPECT_EQ(runs, 1);
  }
}

TEST(Timer, RemovingAnUnknownOrRemovedIdChangesNothing) {
  Rig rig;
  std::atomic<int> deleted{0};
  std::atomic<int> keptRuns{0};
  const int gone = rig.timer->AddEntry(1, &rig.pool, 0, new Probe({}, &deleted), -1);
  rig.timer->AddEntry(1, &rig.pool, 0, new Probe([&] { ++keptRuns; }), -1);
  rig.timer->RemoveEntry(gone);
  rig.timer->RemoveEntry(gone);
  rig.timer->RemoveEntry(999);
  rig.timer->RemoveEntry(Timer::kNoEntry);
  rig.Pass();
  rig.Pass();
  // Exactly one deletion shows that the second removal didn't free the functor again, and two runs
  // in two passes show that the neighbouring entry was left alone.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(keptRuns, 2);
}

TEST(Timer, DestructionReleasesEntriesOnTheirWorkers) {
  Rig rig;
  std::thread::id worker[2];
  for (unsigned key = 0; key < 2; ++key) {
    // Learns which thread serves each key, for comparison with the threads that later run the
    // destructors.
    rig.pool.Post(new Probe([&worker, key] { worker[key] = std::this_thread::get_id(); }), key, true);
    ASSERT_TRUE(Flush(rig.pool, key));
  }
  std::mutex mutex;
  std::vector<std::pair<int, std::thread::id>> deletedOn;
  // Records the thread its destructor runs on.
  struct Marked : Fundara::callback::Functor {
    Marked(int key, std::mutex& m, std::vector<std::pair<int, std::thread::id>>& out)
        : m_key(key), m_mutex(m), m_out(out) {}
    ~Marked() override {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_out.emplace_back(m_key, std::this_thread::get_id());
    }
    void operator()() override {}
    int m_key;
    std::mutex& m_mutex;
    std::vector<std::pair<int, std::thread::id>>& m_out;
  };
  // No tick is given, so neither entry has run and only the timer's destruction can free them. The
  // functors refer to the local mutex and list, which must outlive them; the flushes below see to
  // that.
  rig.timer->AddEntry(3, &rig.pool, 0, new Marked(0, mutex, deletedOn), -1);
  rig.timer->AddEntry(7, &rig.pool, 1, new Marked(1, mutex, deletedOn), 2);
  rig.timer.reset();
  ASSERT_TRUE(Flush(rig.pool, 0));
  ASSERT_TRUE(Flush(rig.pool, 1));
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(deletedOn.size(), 2u);
  for (const auto& [key, thread] : deletedOn) EXPECT_EQ(thread, worker[key]) << "key " << key;
}

TEST(Timer, TimerDestroyedByItsOwnFunctor) {
  auto ticks = std::make_shared<ManualTicks>();
  ThreadPool pool(1);
  // A plain pointer, since the functor does the deleting and an owner here would delete a second
  // time. Nothing may touch the timer after the tick.
  auto* timer = new Timer(ticks);
  std::atomic<bool> done{false};
  timer->AddEntry(1, &pool, 0, new Probe([&] {
                    delete timer;
                    // Written after the delete through the functor's own captures, so the functor
                    // must survive the timer's destruction until its run is over.
                    done = true;
                  }),
                  1);
  ticks->Advance(1);
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
}

TEST(Timer, ProductTimerStopsWithoutWaitingOutItsTick) {
  ThreadPool pool(1);
  // A tick far longer than the test's patience: only a stop that cuts the
  // sleep short lets the destructor return in time.
  constexpr int kHour = 3600;
  auto* timer = new Timer(kHour);
  timer->AddEntry(1, &pool, 0, new Probe, -1);
  EXPECT_TRUE(fundara_test::ReturnsInTime([timer] { delete timer; }));
}

TEST(Timer, SleepTicksPaceRealPasses) {
  ThreadPool pool(1);
  std::atomic<int> runs{0};
  Timer timer(std::make_shared<Fundara::SleepTicks>(std::chrono::milliseconds(2)));
  // Three runs at period 2 need six passes, about 12 ms at the least.
  timer.AddEntry(2, &pool, 0, new Probe([&] { ++runs; }), 3);
  EXPECT_TRUE(Eventually([&] { return runs == 3; }));
}

TEST(Timer, EntriesAddedAndRemovedFromManyThreadsWhileItRuns) {
  ThreadPool pool(3);
  std::atomic<int> deleted{0};
  constexpr int kThreads = 4, kEach = 200;
  {
    // The inner scope destroys the timer before the count is checked. Of each thread's 200
    // entries, 67 are endless and not removed, so only the destructor can release them.
    Timer timer(std::make_shared<Fundara::SleepTicks>(std::chrono::milliseconds(1)));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          // Periods go from 1 to 3, keys reach 202 over three workers, and odd entries are
          // endless. Removing an even one can coincide with its natural end, which must still free
          // it just once.
          const int id = timer.AddEntry(1 + i % 3, &pool, t + i, new Probe({}, &deleted), i % 2 ? -1 : 2);
          if (i % 3 == 0) timer.RemoveEntry(id);
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  for (unsigned key = 0; key < 3; ++key) ASSERT_TRUE(Flush(pool, key));
  // 4 times 200 makes 800: a leaked functor would give fewer, one freed twice more.
  EXPECT_EQ(deleted, kThreads * kEach);
}

}  // namespace
