#pragma once

// The video module's own thread (the run loop): it sets the engine up, runs
// the queued tasks one per loop turn in push order, and once a second runs
// the module's report (bit rates, the media file's position). The queue lock
// is held only to push or pop; no lock of the thread is held while a task or
// the report runs.
//
// The thread sleeps on a condition variable: a pushed task wakes it at once,
// and the report's time comes from a ReportClock (the steady clock in the
// product; tests move a manual one). It stops cooperatively: Stop asks it to
// end after the task under way and joins it; every task still queued, and
// every task pushed afterwards, completes as failed, so that nobody waiting
// for one stays blocked.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "VideoTask.h"

namespace optrel {

// The time of the once-a-second report, in milliseconds from any start.
class ReportClock {
 public:
  virtual ~ReportClock() = default;
  // Never goes back.
  virtual std::int64_t NowMs() = 0;
  // Waits on changed (lock held) until it is notified or, at the latest,
  // until the clock may have reached dueMs.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         std::int64_t dueMs) = 0;
  // The thread's wake-up, for a clock that moves by someone's hand.
  virtual void SetWake(std::function<void()> wake) { (void)wake; }
};

// The steady clock, from the clock's construction on.
class SteadyReportClock final : public ReportClock {
 public:
  std::int64_t NowMs() override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 std::int64_t dueMs) override;

 private:
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// A clock that stands still until a test advances it. Any thread.
class ManualReportClock final : public ReportClock {
 public:
  std::int64_t NowMs() override { return m_now.load(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 std::int64_t dueMs) override;
  void SetWake(std::function<void()> wake) override;
  void Advance(std::int64_t ms);

 private:
  std::atomic<std::int64_t> m_now{0};
  std::mutex m_wakeMutex;  // guards m_wake
  std::function<void()> m_wake;
};

class VideoThread {
 public:
  // The report runs when more than this many milliseconds passed since the
  // last one.
  static constexpr std::int64_t kReportPeriodMs = 1000;

  // What the thread runs. The video thread calls all three.
  class Runner {
   public:
    virtual ~Runner() = default;
    // First, once.
    virtual void OnThreadStart() = 0;
    virtual void OnReport() = 0;
    // One task; it may complete the task's completion itself (with false for
    // work that failed); otherwise the thread completes it when this returns.
    virtual void OnTask(VideoTask& task) = 0;
  };

  VideoThread(Runner& runner, ReportClock& clock);
  // Stops the thread.
  ~VideoThread();
  VideoThread(const VideoThread&) = delete;
  VideoThread& operator=(const VideoThread&) = delete;

  // Start-up thread. False when the thread cannot be made (logged).
  bool Start();
  // Shut-down thread (never the video thread): the thread ends after the
  // task under way; queued tasks complete as failed. Once only; later calls
  // do nothing.
  void Stop();

  // Any thread. At the back of the queue; completed as failed at once once
  // the thread stopped or when it never started.
  void Push(VideoTask task);
  // Any thread but the video thread: pushes the task with a completion and
  // waits for it; whether the work succeeded.
  bool PushAndWait(VideoTask task);
  bool OnThread() const { return m_threadId.load() == std::this_thread::get_id(); }
  // Any thread: whether a task of this type for this window waits in the
  // queue (not yet running).
  bool HasQueued(int type, std::uint32_t window);

  // Tests: how many reports and tasks ran so far.
  std::uint64_t Reports() const { return m_reports.load(); }
  std::uint64_t TasksRun() const { return m_tasksRun.load(); }

 private:
  void Run();
  void RunTask(VideoTask& task);
  static void Fail(std::deque<VideoTask>& tasks);

  Runner& m_runner;
  ReportClock& m_clock;

  std::mutex m_mutex;  // the queue lock: guards the three below
  std::condition_variable m_changed;
  std::deque<VideoTask> m_queue;
  bool m_running = false;  // started and not asked to stop
  bool m_stopped = false;

  std::thread m_thread;
  std::atomic<std::thread::id> m_threadId{};
  std::atomic<std::uint64_t> m_reports{0};
  std::atomic<std::uint64_t> m_tasksRun{0};
};

}  // namespace optrel
