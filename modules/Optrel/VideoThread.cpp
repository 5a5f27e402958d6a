/*
 * Runs queued tasks and a periodic report on one dedicated thread, with the waiting left to a
 * replaceable clock. Push puts a task in the queue under the lock and wakes the loop, which takes
 * out one task per turn and runs it with the lock released. Stop clears the running flag, fails
 * what is still queued and joins the thread. A synchronous caller waits on a completion that the
 * loop, Push or Stop settles, so it gets an answer even when its task does not run.
 */
#include "VideoThread.h"

#include <exception>
#include <system_error>

#include "palvo/Log.h"

namespace optrel {

std::int64_t SteadyReportClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
      .count();
}

void SteadyReportClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                                  std::int64_t dueMs) {
  // The due time counts from m_start, as NowMs does. An early wake-up does no harm, because Run
  // reads the clock and the queue again.
  changed.wait_until(lock, m_start + std::chrono::milliseconds(dueMs));
}

void ManualReportClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                                  std::int64_t) {
  // Advance wakes the thread.
  changed.wait(lock);
}

void ManualReportClock::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(m_wakeMutex);
  m_wake = std::move(wake);
}

void ManualReportClock::Advance(std::int64_t ms) {
  // The time moves before the wake-up, so the woken loop already reads the new value.
  m_now += ms;
  std::lock_guard<std::mutex> lock(m_wakeMutex);
  if (m_wake) m_wake();
}

VideoThread::VideoThread(Runner& runner, ReportClock& clock) : m_runner(runner), m_clock(clock) {}

VideoThread::~VideoThread() { Stop(); }

bool VideoThread::Start() {
  // Set before m_mutex is taken: Advance holds the clock's wake lock while this lambda takes
  // m_mutex, so calling SetWake under m_mutex would reverse that order and could deadlock. The
  // empty locked block makes the notification wait until a loop that has just read the old time is
  // really waiting; otherwise it could be missed.
  m_clock.SetWake([this] {
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_changed.notify_all();
  });
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running || m_stopped) return m_running;
  try {
    // The new thread blocks on m_mutex before it first tests m_running, so it cannot see the flag
    // still false and end at once.
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error& error) {
    PALVO_LOG_ERROR("Failed to create thread: %s (%s)", "COptrel::runloop", error.what());
    return false;
  }
  m_running = true;
  return true;
}

void VideoThread::Stop() {
  std::deque<VideoTask> pending;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return;
    m_stopped = true;
    m_running = false;
    pending.swap(m_queue);
  }
  m_changed.notify_all();
  // Done before the join and outside the lock, so waiters on queued tasks need not wait for the
  // task under way.
  Fail(pending);
  if (m_thread.joinable()) m_thread.join();
  m_clock.SetWake(nullptr);
  // What was pushed while the thread finished its last task.
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pending.swap(m_queue);
  }
  Fail(pending);
}

void VideoThread::Fail(std::deque<VideoTask>& tasks) {
  for (VideoTask& task : tasks) {
    if (task.completion) task.completion->Complete(false);
  }
  tasks.clear();
}

void VideoThread::Push(VideoTask task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) {
      m_queue.push_back(std::move(task));
      m_changed.notify_all();
      return;
    }
  }
  if (task.completion) task.completion->Complete(false);
}

bool VideoThread::PushAndWait(VideoTask task) {
  auto completion = std::make_shared<TaskCompletion>();
  task.completion = completion;
  // If the thread is not running, Push completes the task as failed and the wait below returns at
  // once.
  Push(std::move(task));
  return completion->Wait();
}

bool VideoThread::HasQueued(int type, std::uint32_t window) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const VideoTask& task : m_queue)
    if (task.type == type && task.window == window) return true;
  return false;
}

void VideoThread::Run() {
  // Set first, so that OnThread already holds inside OnThreadStart.
  m_threadId = std::this_thread::get_id();
  m_runner.OnThreadStart();
  std::int64_t last = m_clock.NowMs();
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_running) {
    const std::int64_t now = m_clock.NowMs();
    if (now - last > kReportPeriodMs) {
      // Counting restarts from now, so missed periods are not made up: after a 3500 ms task one
      // report runs, not three.
      last = now;
      lock.unlock();
      m_runner.OnReport();
      ++m_reports;
      lock.lock();
      // Stop may have notified while the lock was released; going on to wait would miss that and
      // delay the join.
      if (!m_running) break;
    }
    if (m_queue.empty()) {
      // The test above is strictly greater: with last at 0, 1000 ms is too early and 1001 is due,
      // hence the extra 1.
      m_clock.WaitUntil(lock, m_changed, last + kReportPeriodMs + 1);
      continue;
    }
    VideoTask task = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    RunTask(task);
    lock.lock();
  }
  m_threadId = std::thread::id();
}

void VideoThread::RunTask(VideoTask& task) {
  bool ok = true;
  // A task that throws counts as failed and the loop goes on with the next one.
  try {
    m_runner.OnTask(task);
  } catch (const std::exception& error) {
    PALVO_LOG_ERROR("COptrel::runloop: task %d failed: %s", task.type, error.what());
    ok = false;
  } catch (...) {
    PALVO_LOG_ERROR("COptrel::runloop: task %d failed", task.type);
    ok = false;
  }
  ++m_tasksRun;
  // Only the first Complete counts, so a false already given by the runner stays.
  if (task.completion) task.completion->Complete(ok);
}

}  // namespace optrel
