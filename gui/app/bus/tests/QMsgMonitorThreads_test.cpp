// The hand-over from module threads to the GUI thread: many posting threads
// keep their own order, every message is delivered and freed once, and a
// posting thread never waits for a subscriber that runs on the GUI thread.

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "BusTestSupport.h"
#include "TestMsgs.h"

namespace quarv::bustest {
namespace {

// Runs 8 threads with 10000 messages each and expects all 80000 to arrive on the GUI thread, in
// order within each sender. No order is expected between senders.
TEST(QMsgMonitorThreads, EightThreadsKeepTheirOrderAndEachMessageIsDeliveredAndFreedOnce) {
  EnsureApp();
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  // The counter is static and shared by the tests, so each one that checks it starts from zero.
  TCountedMsg::Destroyed = 0;
  TQMsgMonitor bus;
  QObject owner;
  // Holds the next expected sequence per sender. Only the handler touches it, and that runs on the
  // GUI thread, so it has no lock.
  std::vector<int> next(kThreads, 0);
  int delivered = 0;
  int outOfOrder = 0;
  int offThread = 0;
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg& msg) {
    if (QThread::currentThread() != qApp->thread()) ++offThread;
    int& expected = next[static_cast<std::size_t>(msg.Sender)];
    if (msg.Sequence != expected) ++outOfOrder;
    // Continuing from the number received counts one gap once instead of for each later message.
    expected = msg.Sequence + 1;
    ++delivered;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&bus, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto msg = std::make_unique<TCountedMsg>();
        msg->Sender = t;
        msg->Sequence = i;
        bus.Post(std::move(msg));
      }
    });
  }
  // Deliver while they post.
  ASSERT_TRUE(ProcessUntil([&] { return delivered == kThreads * kPerThread; }, 240000));
  for (std::thread& thread : threads) thread.join();
  // Delivers whatever is still queued, so a message delivered twice would push the count past
  // 80000.
  QCoreApplication::sendPostedEvents(&bus, 0);
  EXPECT_EQ(delivered, kThreads * kPerThread);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(TCountedMsg::Destroyed, kThreads * kPerThread);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<std::size_t>(t)], kPerThread);
}

// Shutdown falls among the posts, so some messages are delivered, some are queued and some are
// posted too late. How many fall into each group depends on timing; the total of 8000 freed
// messages does not.
TEST(QMsgMonitorThreads, PostsRacingShutdownAreFreedOnceAndNeverDeliveredAfterIt) {
  EnsureApp();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  TCountedMsg::Destroyed = 0;
  TQMsgMonitor bus;
  QObject owner;
  int delivered = 0;
  int afterShutdown = 0;
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg&) {
    if (bus.IsShutdown()) ++afterShutdown;
    ++delivered;
  });
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&bus, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) bus.Post(std::make_unique<TCountedMsg>());
    });
  }
  go.store(true);
  // Shut down in the middle of the posts.
  ASSERT_TRUE(ProcessUntil([&] { return delivered >= 100; }, 240000));
  bus.Shutdown();
  for (std::thread& thread : threads) thread.join();
  // Gives a message that survived Shutdown its chance to arrive, which afterShutdown would then
  // show.
  QCoreApplication::sendPostedEvents(&bus, 0);
  EXPECT_EQ(afterShutdown, 0);
  EXPECT_EQ(TCountedMsg::Destroyed, kThreads * kPerThread);
}

// Send runs the handler on this thread, and the handler waits for another thread's Post. If Post
// waited for the running delivery, neither could go on.
TEST(QMsgMonitorThreads, PostingThreadDoesNotWaitForASlowSynchronousDelivery) {
  EnsureApp();
  TQMsgMonitor bus;
  QObject owner;
  std::mutex mutex;
  std::condition_variable changed;
  bool posted = false;
  bool postedWhileHandlerRan = false;
  int deliveredLater = 0;
  // Lives outside the handler so that the thread can be joined after Send has returned.
  std::thread poster;
  bus.AddListener<TTestMsg>(&owner, [&](TTestMsg&) {
    // The handler sits here until the other thread's Post has returned.
    poster = std::thread([&] {
      bus.Post(std::make_unique<TCountedMsg>());
      // LogRecv must return too before posted is set, so logging may not wait for the delivery
      // either.
      bus.LogRecv(QStringLiteral("OnImOfflineStart()"));
      std::lock_guard lock(mutex);
      posted = true;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // The time limit turns a blocked Post into a false result instead of a hang. The predicate
    // also covers a notification that came before the wait began.
    postedWhileHandlerRan = changed.wait_for(lock, std::chrono::minutes(2), [&] { return posted; });
  });
  bus.AddListener<TCountedMsg>(&owner, [&](TCountedMsg&) { ++deliveredLater; });
  TTestMsg msg;
  bus.Send(msg);
  poster.join();
  EXPECT_TRUE(postedWhileHandlerRan);
  EXPECT_EQ(deliveredLater, 0) << "posted messages wait for the event loop";
  QCoreApplication::sendPostedEvents(&bus, 0);
  EXPECT_EQ(deliveredLater, 1);
}

}  // namespace
}  // namespace quarv::bustest
