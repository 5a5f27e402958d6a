// Handles, loops, payloads and timers of the window-message layer.
#include "msgwin/MsgWin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "msgwin/ManualClock.h"

using namespace palvo::msgwin;
using namespace std::chrono_literals;

namespace {

// Counts its own destruction, so a test sees whether a payload was freed.
struct Counted : Payload {
  // The counter is held by reference, so it outlives the payload and can still be read after the
  // payload is gone.
  explicit Counted(std::atomic<int>& freed) : m_freed(freed) {}
  ~Counted() override { ++m_freed; }
  std::atomic<int>& m_freed;
};

}  // namespace

// Covers the two ways a payload can miss its reader: the post is refused because the window is
// gone, or the window goes while messages are still queued. In both, every payload must be freed
// without the procedure running.
TEST(MsgWin, PayloadsOfUnreadMessagesAreFreed) {
  struct Row {
    const char* name;
    bool destroyBeforePost;
  };
  for (const Row& row :
       {Row{"post to a destroyed handle", true}, Row{"destroyed with messages queued", false}}) {
    SCOPED_TRACE(row.name);
    std::atomic<int> freed = 0;
    int delivered = 0;
    const Handle w = CreateLoopWindow([&](Message&) { ++delivered; });
    if (row.destroyBeforePost) {
      ASSERT_TRUE(DestroyWindow(w));
      EXPECT_FALSE(IsWindow(w));
      // The refused post does not hand the payload back: by the next statement it has been
      // destroyed and the count is 1.
      EXPECT_FALSE(PostMessage(w, 1026, 1, 2, std::make_unique<Counted>(freed)));
      EXPECT_EQ(freed, 1);
    } else {
      ASSERT_TRUE(PostMessage(w, 1026, 1, 2, std::make_unique<Counted>(freed)));
      ASSERT_TRUE(PostMessage(w, 1026, 2, 2, std::make_unique<Counted>(freed)));
      EXPECT_EQ(freed, 0);
      ASSERT_TRUE(DestroyWindow(w));
      // Both queued payloads are freed by the destroy itself, before the loop is asked for
      // anything.
      EXPECT_EQ(freed, 2);
    }
    // The loop has no window left: it ends without running the procedure.
    Message m;
    EXPECT_FALSE(GetMessage(m));
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(DestroyWindow(w));
  }
}

// Four threads post 200 messages each. lParam carries the index of the posting thread and wParam
// its running number, so arrivals can be sorted by sender. Only the order within one thread is
// checked; how the threads interleave is left open.
TEST(MsgWin, MessagesKeepTheirOrderPerWindowAcrossPostingThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> freed = 0;
  int count = 0;
  // Declared ahead of the window because the procedure captures it by reference to destroy the
  // window later.
  Handle w = kNoWindow;
  w = CreateLoopWindow([&](Message& m) {
    ASSERT_EQ(m.message, 1026u);
    seen[m.lParam].push_back(static_cast<int>(m.wParam));
    // Freed here rather than with the message, so all 800 payloads are counted when the loop
    // returns.
    m.payload.reset();
    // The 800th message destroys the window, which is what lets RunMessageLoop return. The counter
    // can be a plain int because the procedure runs on the loop thread alone.
    if (++count == kThreads * kPerThread) DestroyWindow(w);
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, since the loop changes it while earlier threads still run.
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) PostMessage(w, 1026, i, t, std::make_unique<Counted>(freed));
    });
  }
  RunMessageLoop();
  for (auto& p : posters) p.join();
  EXPECT_EQ(freed, kThreads * kPerThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(MsgWin, ProcedureRunsOnTheLoopThreadAndDestroyEndsTheLoop) {
  std::thread::id ranOn;
  Handle w = kNoWindow;
  std::atomic<bool> created = false;
  std::thread loop([&] {
    w = CreateLoopWindow([&](Message& m) {
      ranOn = std::this_thread::get_id();
      if (m.message == 1027) DestroyWindow(m.window);
    });
    created = true;
    created.notify_all();
    RunMessageLoop();
  });
  // Blocks while the flag is still false, so the handle is written before this thread posts to it.
  created.wait(false);
  // Read before the join, because a joined thread object no longer carries its id.
  const auto loopId = loop.get_id();
  ASSERT_TRUE(PostMessage(w, 1026, 0, 0));
  ASSERT_TRUE(PostMessage(w, 1027, 0, 0));
  loop.join();  // ends only because the window went
  EXPECT_EQ(ranOn, loopId);
}

// Walks the clock by hand through 999, 1000, 2000, 5000 and 10000 ms, with timer 7 due every 1000
// ms and timer 8 every 5000 ms.
TEST(MsgWin, TimersRunOnTheInjectedClock) {
  auto clock = std::make_shared<ManualClock>();
  SetClock(clock);
  const Handle w = CreateLoopWindow([](Message&) {});
  ASSERT_TRUE(SetTimer(w, 7, 1000ms));
  ASSERT_TRUE(SetTimer(w, 8, 5000ms));
  Message m;
  // Folds the next message into one number: a timer gives its positive id, anything else its
  // negated message number, so the marker 5 reads as -5.
  const auto next = [&] {
    EXPECT_TRUE(GetMessage(m));
    return m.message == kTimer ? static_cast<int>(m.wParam) : -static_cast<int>(m.message);
  };
  // A posted marker comes back while no timer is due.
  clock->Advance(999ms);
  PostMessage(w, 5, 0, 0);
  EXPECT_EQ(next(), -5);
  clock->Advance(1ms);
  EXPECT_EQ(next(), 7);
  PostMessage(w, 5, 0, 0);
  EXPECT_EQ(next(), -5);  // 7 is not due again until 2000 ms
  clock->Advance(1000ms);
  EXPECT_EQ(next(), 7);
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(KillTimer(w, 7));
  clock->Advance(3000ms);
  // The clock stands at 2000 + 3000 = 5000 ms, the first due time of timer 8. Timer 7 would have
  // been due as well, had it not been killed.
  EXPECT_EQ(next(), 8);
  PostMessage(w, 5, 0, 0);
  EXPECT_EQ(next(), -5);
  // A loop waiting on the clock wakes when another thread moves it.
  std::thread mover([&] { clock->Advance(5000ms); });
  // Timer 8 is due again at 10000 ms, which the other thread reaches by adding 5000. The result is
  // the same whether the clock moves before or during the wait.
  EXPECT_EQ(next(), 8);
  mover.join();
  DestroyWindow(w);
  // Timer 8 was never killed, yet it does not keep the loop alive once its window is destroyed.
  EXPECT_FALSE(GetMessage(m));
  SetClock(nullptr);
}

TEST(MsgWin, CallbackWindowReceivesOnThePostingThread) {
  std::thread::id ranOn;
  std::unique_ptr<Payload> kept;
  const Handle w = CreateCallbackWindow([&](Message& m) {
    ranOn = std::this_thread::get_id();
    // Moving the payload out of the message keeps it alive after the procedure returns, which is
    // why the count is still 0 below.
    kept = std::move(m.payload);
  });
  std::atomic<int> freed = 0;
  std::thread poster([&] { EXPECT_TRUE(PostMessage(w, 1026, 3, 4, std::make_unique<Counted>(freed))); });
  const auto posterId = poster.get_id();
  poster.join();
  EXPECT_EQ(ranOn, posterId);
  EXPECT_EQ(freed, 0);  // the receiver took it over
  kept.reset();
  EXPECT_EQ(freed, 1);
  EXPECT_FALSE(SetTimer(w, 1, 10ms));  // timers need a loop
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(PostMessage(w, 1026, 0, 0));
}

// The id starts at 0, holds what was set, and reads 0 again once the window is destroyed; a
// destroyed handle refuses a new one.
TEST(MsgWin, NativeWindowIdLivesWithItsWindow) {
  const Handle w = CreateCallbackWindow([](Message&) {});
  EXPECT_EQ(NativeWindow(w), 0u);
  EXPECT_TRUE(SetNativeWindow(w, 0x2a00007));
  EXPECT_EQ(NativeWindow(w), 0x2a00007u);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(NativeWindow(w), 0u);
  EXPECT_FALSE(SetNativeWindow(w, 1));
}
