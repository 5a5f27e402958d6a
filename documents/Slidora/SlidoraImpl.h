#pragma once

// Slidora's presentations: one CPptData each, in a registry by id.
//
// Threads of a presentation: its message thread (a message-window loop: the
// protocol records from the viewer, the 500 ms timer), its reader thread (the
// channel into the message thread; it also starts the viewer, so that the
// viewer's parent-death signal is tied to a thread that lives as long as the
// viewer's channel), and its jump thread (queued jumps). Page commands run
// on the caller's thread (DoPage) or the jump thread; the semaphore lets one
// run at a time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ViewerProtocol.h"
#include "msgwin/MsgWin.h"
#include "office/Process.h"

namespace palvo::slidora {

using TimePoint = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

// The message window's timer: input-lock countdown and step guard.
inline constexpr milliseconds kTimerPeriod{500};
// A step whose end never comes is ended after this.
inline constexpr milliseconds kStepGuard{20000};
// Between a step's key and the right click that asks for the page.
inline constexpr milliseconds kKeyToClick{100};
// Between the typed digits of a page and their Enter.
inline constexpr milliseconds kDigitsToEnter{50};
// Before a queued jump starts: lets the last step's drawing end.
inline constexpr milliseconds kBeforeJump{500};
// After a backward step ends, before the host hears of it.
inline constexpr milliseconds kAfterBackStep{2000};
// Between the input allowance and the pause key.
inline constexpr milliseconds kBeforePause{10};
// A phase of a jump waits this long for each page report.
inline constexpr milliseconds kReportWait{10000};
// OpenPptFile waits this long for the viewer's first reports.
inline constexpr milliseconds kOpenWait{5000};
// The jump thread waits for the semaphore in slices of this.
inline constexpr milliseconds kSemaphoreSlice{60000};
// A viewer ends this long after its channel, or is killed.
inline constexpr milliseconds kViewerExit{3000};
// The default input-lock delay (SetNextPageDelayTime).
inline constexpr int kDefaultLockDelay = 6;

// The viewer has ended or closed its channel (wParam: the viewer's
// generation); posted by the reader thread to the message window.
inline constexpr std::uint32_t kViewerEnded = 0x8001;

// The time of every wait and pause. The system clock unless a test installs
// its own: a test clock's Sleep returns at once (it may note the pause), and
// waits with a limit end only when the test moves the clock past it.
class Clock : public msgwin::Clock {
 public:
  virtual void Sleep(milliseconds duration) = 0;
};
void SetClock(std::shared_ptr<Clock> clock);  // null: the system clock
TimePoint Now();

// What a test sees of every record sent to a viewer (on the sending thread).
using SendObserver = std::function<void(int id, const viewer::Record& record)>;
void SetSendObserver(SendObserver observer);

// An auto-reset event on the clock above.
class Event {
 public:
  void Set();
  void Reset();
  // True when set within limit (and resets it).
  bool Wait(milliseconds limit);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_set = false;
};

// A semaphore of maximum 1.
class Semaphore {
 public:
  bool TryTake();
  // Waits in slices until taken or stop holds.
  bool Take(const std::atomic<bool>& stop);
  void Release();
  void Wake();  // wakes a Take to look at its stop flag

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_free = false;
};

class CPptData {
 public:
  enum Operation : int { kPrev = 0, kNext = 1, kJump = 2, kJumpThroughFirst = 3 };

  CPptData(int id, msgwin::Handle host);
  void SetHost(msgwin::Handle host) { m_host = host; }
  ~CPptData();  // Stop() first
  CPptData(const CPptData&) = delete;
  CPptData& operator=(const CPptData&) = delete;

  int Id() const { return m_id; }

  // Starts the message and jump threads; false when the message window could
  // not be made.
  bool StartThreads();
  // Starts a viewer on a new channel (ending the one before); the
  // OpenPptFile result.
  int StartViewer(const std::string& program, const std::string& path, int x, int y, int width, int height);
  // Waits for the viewer's first reports: false when it ended before it
  // showed the presentation.
  bool AwaitViewer();
  // Ends the viewer and the threads.
  void Stop();

  int DoPage(int direction);
  void QueueJump(int page, int steps);
  void Refresh();
  void PauseAnimation();
  void GetWindows(std::uint64_t* windows);
  int CurrentPage();
  void SetAutoViewPageNum(int n);

  // The message procedure; public so that tests and the fuzzer feed it.
  // Message thread.
  void OnMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

 private:
  struct Post {
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
  };

  void MessageThread(std::promise<msgwin::Handle>* window);
  void JumpThread();
  void ReaderThread(std::shared_ptr<viewer::Channel> channel, unsigned generation);

  bool Send(const viewer::Record& record, const char* failure);
  void ToHost(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
  void Pause(milliseconds duration);

  // The page steps.
  bool NextStep();
  void PrevStep();
  void GoToPage(int page, const char* failure);

  // Jumps: the routes and their waits.
  bool ProcessJump(int page, int steps);
  bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done, const char* timeout);
  bool GoToAndWait(int page, const char* timeout);
  bool RouteC(int page, int steps);
  bool RouteB(int page, int steps);
  bool FinalPhase(int page, int steps);
  int Viewed(int page);
  int Current();

  void StartCountdown();  // m_mutex held
  void OnTimer();
  void OnPageReport(std::uint64_t wParam, std::int64_t lParam);
  void OnStepOver(std::uint64_t wParam, std::int64_t lParam);
  void OnViewerEnded(unsigned generation);
  void EndViewer();  // m_lifeMutex held

  const int m_id;
  std::atomic<msgwin::Handle> m_host;

  // One start or end of the viewer at a time (a reopen and a close of the
  // same presentation from two threads); taken before m_mutex.
  std::mutex m_lifeMutex;
  // Guards everything below up to the threads.
  std::mutex m_mutex;
  int m_currentPage = 1;
  int m_totalPages = 1;
  std::map<int, int> m_mapPgTotalAnt;
  std::map<int, int> m_mapPgViewedAnt;
  int m_bPageEndFlag = 0;
  int m_operation = kNext;
  int m_targetPage = 0;
  int m_targetSteps = 0;
  int m_prevSteps = 0;  // page reports with operation 0 since the jump began
  bool m_countdown = false;
  int m_countdownTicks = 0;
  std::optional<TimePoint> m_stepStart;
  // The running step or jump has ended already (its 1231, the guard, or a
  // failure), so that a jump that ends after its own 1231 starts no guard.
  bool m_stepEnded = true;
  std::uint64_t m_viewerWindow = 0;
  std::uint64_t m_slideWindow = 0;
  int m_autoViewPageNum = 0;
  unsigned m_generation = 0;
  bool m_viewerShown = false;  // 1224 came from the current viewer
  bool m_viewerEnded = false;  // the current viewer is gone
  std::shared_ptr<viewer::Channel> m_channel;
  std::unique_ptr<office::Process> m_viewer;
  std::condition_variable m_viewerChanged;  // m_viewerShown, m_viewerEnded, the total event

  Semaphore m_semaphore;
  Event m_pageEvent;
  Event m_totalEvent;
  std::mutex m_queueMutex;
  std::condition_variable m_queueCv;
  std::deque<std::pair<int, int>> m_jumps;
  std::atomic<bool> m_stop{false};
  std::condition_variable m_stopCv;  // with m_mutex: pauses end at Stop

  msgwin::Handle m_window = msgwin::kNoWindow;
  std::thread m_messageThread;
  std::thread m_jumpThread;
  std::thread m_readerThread;
};

// The registry.
std::shared_ptr<CPptData> Find(int id);
int LockDelay();
void SetLockDelay(int delay);
// The viewer program: PALVO_SLIDE_VIEWER in test builds when set, else
// Kronel beside this library.
std::string ViewerProgram();
// Where the viewer's own output goes: in test builds a file per viewer named
// after PALVO_SLIDE_VIEWER_LOG when it is set, else nowhere.
std::string ViewerOutput(int id, unsigned generation);

int Open(int* id, msgwin::Handle host, int x, int y, int width, int height, const char16_t* fileName);
int Close(int id);

}  // namespace palvo::slidora
