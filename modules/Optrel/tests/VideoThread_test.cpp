// The video thread's loop on the manual report clock: one task per turn in
// push order with the report's check between two tasks, a task pushed while
// the thread sleeps runs without the clock moving, a task that throws is
// failed and the next runs, and a stop fails whatever still waits.

#include "VideoThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

using optrel::ManualReportClock;
using optrel::VideoTask;
using optrel::VideoThread;

// Records what ran, in order; a task may run a step of the test inside.
class Steps : public VideoThread::Runner {
 public:
  void OnThreadStart() override { Add("start"); }
  void OnReport() override { Add("report"); }
  void OnTask(VideoTask& task) override {
    std::function<void()> inside;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      inside = m_inside[task.num1];
    }
    if (inside) inside();
    Add("task " + std::to_string(task.num1));
    if (task.text == "throw") throw std::runtime_error("a task that fails");
  }
  void Inside(int task, std::function<void()> inside) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inside[task] = std::move(inside);
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, fundara_test::kPatience, [&] { return m_seen.size() >= count; });
  }

 private:
  void Add(std::string step) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_seen.push_back(std::move(step));
    }
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_seen;
  std::map<int, std::function<void()>> m_inside;
};

VideoTask Task(int number, std::string text = {}) {
  VideoTask task;
  task.num1 = number;
  task.text = std::move(text);
  return task;
}

TEST(OptrelVideoThread, RunsOneTaskPerTurnInPushOrder) {
  Steps steps;
  ManualReportClock clock;
  VideoThread thread(steps, clock);
  ASSERT_TRUE(thread.Start());
  // While task 1 runs the others queue up, and the clock passes a second:
  // the report comes in the next turn, before task 2.
  fundara_test::Gate pushed;
  steps.Inside(1, [&] {
    ASSERT_TRUE(pushed.Wait());
    clock.Advance(VideoThread::kReportPeriodMs + 1);
  });
  thread.Push(Task(1));
  for (int number = 2; number <= 4; ++number) thread.Push(Task(number));
  pushed.Open();
  ASSERT_TRUE(steps.WaitFor(6));
  EXPECT_EQ(steps.Seen(),
            (std::vector<std::string>{"start", "task 1", "report", "task 2", "task 3", "task 4"}));
  EXPECT_EQ(thread.Reports(), 1u);
}

TEST(OptrelVideoThread, ATaskPushedWhileIdleRunsWithoutTheClock) {
  Steps steps;
  ManualReportClock clock;
  VideoThread thread(steps, clock);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(steps.WaitFor(1));
  // The clock never moves: only the push can wake the thread.
  EXPECT_TRUE(thread.PushAndWait(Task(1)));
  EXPECT_TRUE(thread.PushAndWait(Task(2)));
  EXPECT_EQ(thread.Reports(), 0u);
  // Exactly one second is not more than one.
  clock.Advance(VideoThread::kReportPeriodMs);
  EXPECT_TRUE(thread.PushAndWait(Task(3)));
  EXPECT_EQ(thread.Reports(), 0u);
}

TEST(OptrelVideoThread, AThrowingTaskFailsAndTheNextRuns) {
  Steps steps;
  ManualReportClock clock;
  VideoThread thread(steps, clock);
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.PushAndWait(Task(1, "throw")));
  EXPECT_TRUE(thread.PushAndWait(Task(2)));
  EXPECT_EQ(thread.TasksRun(), 2u);
}

// The thread stops in the middle of a task while a synchronous request and
// other tasks wait: the task under way finishes, the waiter is released with
// a failure, and what is pushed afterwards fails at once.
TEST(OptrelVideoThread, StopFailsEveryWaitingTask) {
  Steps steps;
  ManualReportClock clock;
  VideoThread thread(steps, clock);
  ASSERT_TRUE(thread.Start());
  fundara_test::Gate inside;
  fundara_test::Gate release;
  steps.Inside(1, [&] {
    inside.Open();
    ASSERT_TRUE(release.Wait());
  });
  thread.Push(Task(1));
  ASSERT_TRUE(inside.Wait());
  thread.Push(Task(2));
  bool answered = true;
  std::thread waiter([&] { answered = thread.PushAndWait(Task(3)); });
  std::thread stopper([&] { thread.Stop(); });
  // The waiter is released by the stop, before the task under way ends.
  waiter.join();
  EXPECT_FALSE(answered);
  release.Open();
  stopper.join();
  EXPECT_EQ(steps.Seen(), (std::vector<std::string>{"start", "task 1"}));
  EXPECT_FALSE(thread.PushAndWait(Task(4)));
}

}  // namespace
