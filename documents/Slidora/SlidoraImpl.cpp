/*
 * Steers one viewer process per presentation. Commands go down a channel; reports come back
 * through a reader thread into a message window, whose thread updates page and step counts and
 * informs the host. Direct steps and queued jumps share one semaphore, so a page operation holds
 * it until its end, a timeout or the viewer's end frees it. Jumps run on their own thread, which
 * waits for page reports between inputs. m_mutex guards the show's state and is released before
 * anything is sent. Open and Close keep the registry of presentations, entered only once their
 * viewer counts as up.
 */
#include "SlidoraImpl.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "office/OfficeRunner.h"
#include "palvo/Log.h"
#include "utf/Utf.h"

#define SLIDORA_TRACE(...) PALVO_LOG_DETAIL("Slidora " __VA_ARGS__)

namespace palvo::slidora {

using namespace viewer;

namespace {

std::mutex g_clockMutex;
std::shared_ptr<Clock> g_clock;
std::mutex g_observerMutex;
SendObserver g_observer;

// Returns a copy of the pointer, so a clock replaced by SetClock lives on until the waits using it
// are done. Null means real time.
std::shared_ptr<Clock> TheClock() {
  std::lock_guard lock(g_clockMutex);
  return g_clock;
}

// A test clock moves only when the test says so: waits with a limit look at
// it again this often.
constexpr milliseconds kTestClockPoll{5};

// Waits on cv until pred holds or limit has passed on the clock.
template <class Pred>
bool WaitOnClock(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, milliseconds limit,
                 Pred pred) {
  const auto clock = TheClock();
  if (!clock) return cv.wait_for(lock, limit, pred);
  const TimePoint deadline = clock->Now() + limit;
  // The condition is tested before the deadline, so an event set at the last moment still counts.
  // The caller's lock must be on the mutex that guards what pred reads.
  while (!pred()) {
    if (clock->Now() >= deadline) return false;
    cv.wait_for(lock, kTestClockPoll);
  }
  return true;
}

std::mutex g_registryMutex;
std::map<int, std::shared_ptr<CPptData>>& Registry() {
  // Never destroyed: presentations open at process end end with the process.
  static auto* registry = new std::map<int, std::shared_ptr<CPptData>>;
  return *registry;
}
std::mutex g_openMutex;  // the global lock: one OpenPptFile at a time
std::atomic<int> g_nextId{1};
std::atomic<int> g_lockDelay{kDefaultLockDelay};

// Packs two 16-bit values into one word: 2 steps shown on page 5 give 2 * 65536 + 5 = 131077.
// Higher bits of either value are cut off.
std::int64_t Word(int high, int low) {
  return (static_cast<std::int64_t>(high & 0xffff) << 16) | (low & 0xffff);
}

}  // namespace

void SetClock(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(g_clockMutex);
  g_clock = std::move(clock);
}

TimePoint Now() {
  const auto clock = TheClock();
  return clock ? clock->Now() : std::chrono::steady_clock::now();
}

void SetSendObserver(SendObserver observer) {
  std::lock_guard lock(g_observerMutex);
  g_observer = std::move(observer);
}

void Event::Set() {
  std::lock_guard lock(m_mutex);
  m_set = true;
  m_cv.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

// Waiting consumes the event: one Set lets one Wait through, and the next needs a new Set. A Set
// made before the wait is not lost.
bool Event::Wait(milliseconds limit) {
  std::unique_lock lock(m_mutex);
  const bool set = WaitOnClock(lock, m_cv, limit, [this] { return m_set; });
  m_set = false;
  return set;
}

bool Semaphore::TryTake() {
  std::lock_guard lock(m_mutex);
  if (!m_free) return false;
  m_free = false;
  return true;
}

// Unlike TryTake, this blocks until the semaphore is free. The stop flag is not guarded by
// m_mutex, so it is looked at again after each slice; on stop the semaphore is left untaken.
bool Semaphore::Take(const std::atomic<bool>& stop) {
  std::unique_lock lock(m_mutex);
  while (!m_free) {
    if (stop) return false;
    m_cv.wait_for(lock, kSemaphoreSlice);
  }
  if (stop) return false;
  m_free = false;
  return true;
}

// There is one permit and no count: releasing a free semaphore changes nothing. A timeout and a
// late step end may therefore both release the same operation.
void Semaphore::Release() {
  std::lock_guard lock(m_mutex);
  m_free = true;
  m_cv.notify_all();
}

void Semaphore::Wake() {
  std::lock_guard lock(m_mutex);
  m_cv.notify_all();
}

CPptData::CPptData(int id, msgwin::Handle host) : m_id(id), m_host(host) {}

CPptData::~CPptData() { Stop(); }

// Waits until the message thread has made its window, because m_window must be known before a
// viewer's block and its reader thread use it. The jump thread starts only when there is a window.
bool CPptData::StartThreads() {
  std::promise<msgwin::Handle> ready;
  auto window = ready.get_future();
  m_messageThread = std::thread([this, &ready] { MessageThread(&ready); });
  m_window = window.get();
  if (m_window == msgwin::kNoWindow) return false;
  m_jumpThread = std::thread([this] { JumpThread(); });
  return true;
}

void CPptData::MessageThread(std::promise<msgwin::Handle>* ready) {
  // The window is made on the thread that runs its loop, so timer ticks and viewer reports are
  // handled one after another here, never in parallel.
  const msgwin::Handle window = msgwin::CreateLoopWindow([this](msgwin::Message& m) {
    if (m.message == msgwin::kTimer) {
      if (m.wParam == static_cast<std::uintptr_t>(m_id)) OnTimer();
      return;
    }
    OnMessage(m.message, m.wParam, m.lParam);
  });
  msgwin::SetTimer(window, static_cast<std::uintptr_t>(m_id), kTimerPeriod);
  ready->set_value(window);
  msgwin::RunMessageLoop();
}

int CPptData::StartViewer(const std::string& program, const std::string& path, int x, int y, int width,
                          int height) {
  std::lock_guard life(m_lifeMutex);
  // Close can stop a presentation between Open's lookup and this point. Holding m_lifeMutex
  // throughout keeps a viewer from being started once Stop has run.
  if (m_stop) return kSlidoraNoViewer;
  EndViewer();
  auto channel = std::make_shared<Channel>();
  Channel viewerEnd;
  if (!Channel::MakePair(*channel, viewerEnd)) {
    SLIDORA_TRACE("T:channel error=%d", errno);
    return kSlidoraNoChannel;
  }
  ShareBlock block;
  block.hostWindow = static_cast<std::uint32_t>(msgwin::NativeWindow(m_host));
  block.x = x;
  block.y = y;
  block.width = width;
  block.height = height;
  block.totalPages = 1;
  block.messageWindow = static_cast<std::uint32_t>(m_window);
  block.flag = 1;
  block.hostPid = static_cast<std::uint32_t>(::getpid());
  // Sent before the start: it waits in the channel for the viewer.
  if (!channel->SendBlock(block)) return kSlidoraNoPlacement;

  unsigned generation;
  {
    std::lock_guard lock(m_mutex);
    // The number tells this viewer from the one it replaces: an end notice still queued from the
    // old viewer carries the old number and is ignored by OnViewerEnded.
    generation = ++m_generation;
    m_viewerShown = false;
    m_viewerEnded = false;
    // A new viewer starts the show afresh.
    m_currentPage = 1;
    m_totalPages = 1;
    m_mapPgTotalAnt.clear();
    m_mapPgViewedAnt.clear();
    m_bPageEndFlag = 0;
    m_operation = kNext;
    m_countdown = false;
    m_stepStart.reset();
    m_stepEnded = true;
    m_channel = channel;
    m_viewer = std::make_unique<office::Process>();
  }
  // Forgets a signal left by the previous viewer, which would otherwise end AwaitViewer's wait at
  // once.
  m_totalEvent.Reset();
  // No page command before the new viewer shows its window.
  m_semaphore.TryTake();
  std::promise<bool> started;
  auto result = started.get_future();
  office::Process* process = m_viewer.get();
  m_readerThread = std::thread([this, channel, generation, program, path, process, &started,
                                end = std::move(viewerEnd)]() mutable {
    std::string error;
    const bool ok = !program.empty() && process->Start({program, FdArgument(end.Fd()), path}, {},
                                                       ViewerOutput(m_id, generation), &error, {end.Fd()});
    // Our copy of the viewer's end goes, so that the viewer's end is seen.
    end.Close();
    if (!ok) SLIDORA_TRACE("T:CreateProcess error=%s", error.empty() ? "no viewer program" : error.c_str());
    started.set_value(ok);
    if (ok) ReaderThread(channel, generation);
  });
  // The program is started on the reader thread, and this waits for its outcome. After a failed
  // start EndViewer joins that thread and drops the channel.
  if (!result.get()) {
    EndViewer();
    return kSlidoraNoViewer;
  }
  return kSlidoraOpened;
}

// Hands each known record to the message thread and changes no state itself. When the channel
// yields no more records, the end notice is posted after the last of them. Unknown messages are
// logged once per viewer, then dropped quietly.
void CPptData::ReaderThread(std::shared_ptr<Channel> channel, unsigned generation) {
  Record r;
  bool loggedUnknown = false;
  while (channel->Next(r) == Channel::Read::Record) {
    if (!IsViewerMessage(r.message)) {
      if (!loggedUnknown) PALVO_LOG_ERROR("Slidora %d: unknown viewer message %u dropped", m_id, r.message);
      loggedUnknown = true;
      continue;
    }
    msgwin::PostMessage(m_window, r.message, r.wParam, static_cast<std::intptr_t>(r.lParam));
  }
  msgwin::PostMessage(m_window, kViewerEnded, generation, 0);
}

// A viewer that is still running when the wait runs out counts as up, even if it has reported
// nothing yet. Only one that ended without showing its window fails the open.
bool CPptData::AwaitViewer() {
  m_totalEvent.Wait(kOpenWait);
  std::lock_guard lock(m_mutex);
  return m_viewerShown || !m_viewerEnded;
}

// Takes the process and channel out under the lock but waits without it, so the message thread can
// go on handling reports meanwhile. From then on Send finds no channel and returns false. Calling
// it again, or before a first viewer, does nothing more.
void CPptData::EndViewer() {
  std::unique_ptr<office::Process> process;
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(m_mutex);
    process = std::move(m_viewer);
    channel = std::move(m_channel);
    m_viewerEnded = true;
  }
  // The end of its channel ends the viewer in order (its LibreOffice and
  // private profile go with it); one that does not end is killed.
  if (channel) channel->Shutdown();
  if (process) process->Wait(kViewerExit);
  if (m_readerThread.joinable()) m_readerThread.join();
}

// Shuts down in a fixed order: the viewer and its reader first, so nothing more is posted to the
// window, then the jump thread, and the window with its thread last. A second call, such as the
// destructor's after Close, returns early.
void CPptData::Stop() {
  std::lock_guard life(m_lifeMutex);
  {
    std::lock_guard lock(m_mutex);
    // Set under m_mutex, so that Pause cannot miss the notification between testing the flag and
    // going to sleep.
    if (m_stop.exchange(true)) return;
    m_stopCv.notify_all();
  }
  SLIDORA_TRACE("T:delete CPptData...");
  EndViewer();
  // The jump thread may be waiting for the semaphore, a page report or a queue entry; each of
  // these waits is woken before the join, or the join would take until their limits or, for the
  // queue, block for good.
  m_semaphore.Wake();
  m_pageEvent.Set();
  m_totalEvent.Set();
  {
    std::lock_guard lock(m_queueMutex);
    m_queueCv.notify_all();
  }
  if (m_jumpThread.joinable()) m_jumpThread.join();
  if (m_window != msgwin::kNoWindow) msgwin::DestroyWindow(m_window);
  if (m_messageThread.joinable()) m_messageThread.join();
  SLIDORA_TRACE("T:delete CPptData...over..");
}

// Takes m_mutex itself, so callers must not hold it. The copied pointer keeps the channel alive if
// EndViewer removes it meanwhile. The observer sees the record even when there is no channel, and
// must not call SetSendObserver, whose mutex is held here. A null failure text skips the trace.
bool CPptData::Send(const Record& record, const char* failure) {
  {
    std::lock_guard lock(g_observerMutex);
    if (g_observer) g_observer(m_id, record);
  }
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(m_mutex);
    channel = m_channel;
  }
  const bool sent = channel && channel->Send(record);
  if (!sent && failure) SLIDORA_TRACE("%s", failure);
  return sent;
}

void CPptData::ToHost(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  msgwin::PostMessage(m_host, message, wParam, static_cast<std::intptr_t>(lParam));
}

// Ends early when the presentation stops, except under a test clock, which sleeps by its own
// rules. It locks m_mutex, so it must be called without it.
void CPptData::Pause(milliseconds duration) {
  if (auto clock = TheClock()) {
    clock->Sleep(duration);
    return;
  }
  std::unique_lock lock(m_mutex);
  m_stopCv.wait_for(lock, duration, [this] { return m_stop.load(); });
}

// Sends nothing once the end of the show was reported. Otherwise the WM_DO_PAGE record goes ahead
// of the key, and the right button follows after a short pause.
bool CPptData::NextStep() {
  {
    std::lock_guard lock(m_mutex);
    if (m_bPageEndFlag) {
      SLIDORA_TRACE("T:PageEndFlag==1, NextPage false");
      return false;
    }
  }
  Send({WM_DO_PAGE, 1, gpNext}, "T:WM_DO_PAGE message gpNext error");
  Send({kKeyDown, kKeyReturn, 0}, "T:WM_KEYDOWN message next error");
  Pause(kKeyToClick);
  Send({kRightButtonDown, kRightButton, 0}, "T:RMENU_X messsage down error");
  SLIDORA_TRACE("T:NextPage...");
  return true;
}

void CPptData::PrevStep() {
  Send({WM_DO_PAGE, 1, gpPrev}, "T:PrevPage WM_DO_PAGE error");
  Send({kKeyDown, kKeyPrior, 0}, "T:PrevPage KEYDOWN error");
  Pause(kKeyToClick);
  Send({kRightButtonDown, kRightButton, 0}, "T:PrevPage RMENU_X error");
  SLIDORA_TRACE("T:PrevPage...");
}

// Types the page number as keys and confirms it with Return: page 12 sends the character codes 49
// and 50, then Return. It does not wait for the page to appear; GoToAndWait does.
void CPptData::GoToPage(int page, const char* failure) {
  Send({WM_DO_PAGE, 1, gpTo}, failure);
  for (char digit : std::to_string(page)) {
    Send({kKeyDown, static_cast<std::uint64_t>(digit), 0}, "T:ToPage KEYDOWN error");
  }
  Pause(kDigitsToEnter);
  Send({kKeyDown, kKeyReturn, 0}, "T:ToPage KEYDOWN error");
  Pause(kKeyToClick);
  Send({kRightButtonDown, kRightButton, 0}, "T:ToPage RMENU_X error");
  SLIDORA_TRACE("T:ToPageNum pageNum=%d", page);
}

// Forward plays one step, while back goes to the previous page as a whole. A taken semaphore is
// not given back here: the step's end, the timer's guard or the viewer's end does that.
int CPptData::DoPage(int direction) {
  if (direction != 0 && direction != 1) return 0;
  int current;
  if (direction == 1) {
    bool pageEnd;
    {
      std::lock_guard lock(m_mutex);
      pageEnd = m_bPageEndFlag != 0;
    }
    // After the last step there is nothing to play, so the host gets its step end at once, with 1
    // for the end of the show.
    if (pageEnd) {
      ToHost(WM_SUB_PAGE_OVER, 0, 1);
      return 1;
    }
    if (!m_semaphore.TryTake()) return 0;
    {
      std::lock_guard lock(m_mutex);
      current = m_currentPage;
      m_operation = kNext;
      // The step's start and countdown are noted before its input goes out,
      // so that an end reported at once is never followed by a stale guard.
      StartCountdown();
      m_stepStart = Now();
      m_stepEnded = false;
    }
    SLIDORA_TRACE("T:Call DoPage ppt-id=%d,next, pagenum=%d", m_id, current);
    NextStep();
    return 1;
  }
  // The jumps below leave the semaphore alone, since the jump thread takes it for each queue
  // entry.
  int steps = 0;
  bool pageEnd;
  {
    std::lock_guard lock(m_mutex);
    current = m_currentPage;
    pageEnd = m_bPageEndFlag != 0;
    steps = m_mapPgTotalAnt[current];
  }
  if (current <= 1) {
    // No page before the first: the first page afresh.
    QueueJump(1, 0);
    return 1;
  }
  // From the end of the show, back stays on the last page and asks for it with all its known steps
  // shown.
  if (pageEnd) {
    QueueJump(current, steps);
    return 1;
  }
  if (!m_semaphore.TryTake()) return 0;
  {
    std::lock_guard lock(m_mutex);
    m_operation = kPrev;
    StartCountdown();
    m_stepStart = Now();
    m_stepEnded = false;
  }
  SLIDORA_TRACE("T:Call DoPage ppt-id=%d,prev, pagenum=%d", m_id, current);
  GoToPage(current - 1, "T:WM_DO_PAGE, 1, gpTo error");
  return 1;
}

void CPptData::QueueJump(int page, int steps) {
  {
    std::lock_guard lock(m_mutex);
    // Nothing lies beyond the end of the show. With the end reached on page 9, a jump to page 12
    // becomes a jump to page 9 with the steps it already shows.
    if (m_bPageEndFlag && page > m_currentPage) {
      page = m_currentPage;
      steps = std::min(m_mapPgViewedAnt[page], m_mapPgTotalAnt[page]);
    }
  }
  std::lock_guard lock(m_queueMutex);
  m_jumps.emplace_back(page, steps);
  SLIDORA_TRACE("T:PutJumpPage,PageNum=%d, AntViewedNum=%d, CmdCount=%zu", page, steps, m_jumps.size());
  m_queueCv.notify_all();
}

void CPptData::Refresh() {
  {
    std::lock_guard lock(m_queueMutex);
    // Only waiting entries hold the repaint back; a jump already taken off the queue does not.
    if (!m_jumps.empty()) return;
  }
  Send({kRepaint, 0, 0}, "T:Refresh error");
}

void CPptData::PauseAnimation() {
  Send({WM_DO_PAGE, 1, gpAllowKey}, "T:PauseAnimate WM_DO_PAGE error");
  Pause(kBeforePause);
  Send({kKeyDown, kKeyPause, 0}, "T:PauseAnimate KEYDOWN error");
}

void CPptData::GetWindows(std::uint64_t* windows) {
  if (!windows) return;
  std::lock_guard lock(m_mutex);
  windows[0] = m_viewerWindow;
  windows[1] = m_slideWindow;
}

int CPptData::CurrentPage() {
  std::lock_guard lock(m_mutex);
  return m_currentPage;
}

void CPptData::SetAutoViewPageNum(int n) {
  std::lock_guard lock(m_mutex);
  m_autoViewPageNum = n & 0xff;
}

// A page not seen yet counts as 0. The lookup adds an entry for it, so even this read needs the
// lock.
int CPptData::Viewed(int page) {
  std::lock_guard lock(m_mutex);
  return m_mapPgViewedAnt[page];
}

int CPptData::Current() {
  std::lock_guard lock(m_mutex);
  return m_currentPage;
}

// The caller holds m_mutex. OnTimer counts the ticks and locks the keys when they run out;
// starting again sets the count back to 0.
void CPptData::StartCountdown() {
  m_countdown = true;
  m_countdownTicks = 0;
}

void CPptData::OnMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  switch (message) {
    case WM_RET_PPT_HWND: {
      {
        std::lock_guard lock(m_mutex);
        m_viewerWindow = wParam;
        m_slideWindow = static_cast<std::uint64_t>(lParam);
        m_viewerShown = true;
        StartCountdown();
      }
      Send({WM_DO_PAGE, 1, gpAllowKey}, "T:WM_RET_PPT_HWND WM_DO_PAGE error");
      Send({kRightButtonDown, kRightButton, 0}, "T:WM_RET_PPT_HWND MK_RBUTTON down error");
      // Gives back what StartViewer took, so page commands are possible from here on.
      m_semaphore.Release();
      return;
    }
    case WM_RET_PAGE_NUM:
      OnPageReport(wParam, lParam);
      return;
    case WM_RET_TOTAL_PAGE_NUM: {
      {
        std::lock_guard lock(m_mutex);
        // Keeps the count between 1 and 65535, so 0 is stored as 1, while the host gets the value
        // as it came.
        m_totalPages = static_cast<int>(std::clamp<std::uint64_t>(wParam, 1, 0xffff));
      }
      m_totalEvent.Set();
      ToHost(message, wParam, lParam);
      return;
    }
    case WM_PAGE_VIEW_SIZE:
      ToHost(message, wParam, lParam);
      return;
    case WM_SUB_PAGE_OVER:
      OnStepOver(wParam, lParam);
      return;
    case kViewerEnded:
      OnViewerEnded(static_cast<unsigned>(wParam));
      return;
    default:
      return;
  }
}

// Unpacks the report: wParam 0x00020003 means page 3 with a repeat count of 2, and lParam holds
// the operation below and the same-page mark above. It then updates the counts, tells the host if
// the report matters to it, and wakes the jump thread.
void CPptData::OnPageReport(std::uint64_t wParam, std::int64_t lParam) {
  const int page = static_cast<int>(wParam & 0xffff);
  const int repeat = static_cast<int>((wParam >> 16) & 0xffff);
  const int op = static_cast<int>(lParam & 0xffff);
  const bool same = ((lParam >> 16) & 0xffff) != 0;
  if (page < 1) {
    PALVO_LOG_ERROR("Slidora %d: page report without a page dropped", m_id);
    return;
  }
  bool report = false;
  int shown = 0;
  {
    std::lock_guard lock(m_mutex);
    if (same) {
      if (repeat > 0 && op == gpNext) {
        // One more step was shown on the page.
        if (m_mapPgViewedAnt[page] == m_mapPgTotalAnt[page]) ++m_mapPgTotalAnt[page];
        ++m_mapPgViewedAnt[page];
        SLIDORA_TRACE("T:ppt-id=%d,gpNext ViewedAnt Count=%d", m_id, m_mapPgViewedAnt[page]);
      } else if (op == gpPrev) {
        ++m_prevSteps;
        m_mapPgViewedAnt[page] = std::max(0, m_mapPgViewedAnt[page] - 1);
      }
    } else if (page == m_currentPage + 1) {
      m_mapPgViewedAnt[page] = 0;
    }
    m_currentPage = page;
    if (op == gpNext) {
      if (repeat > m_mapPgTotalAnt[page]) {
        m_mapPgTotalAnt[page] = repeat;
      } else {
        SLIDORA_TRACE("T:ppt-id=%d,nRcvAntCount=%d <= m_mapPgTotalAnt[%d]=%d, warning", m_id, repeat, page,
                      m_mapPgTotalAnt[page]);
      }
    }
    shown = std::min(m_mapPgViewedAnt[page], m_mapPgTotalAnt[page]);
    // During a jump, pages passed on the way are kept from the host. A jump to page 5 with 2 steps
    // is reported when page 5 shows 2, not at 0 or 1.
    switch (m_operation) {
      case kJumpThroughFirst:
        report = page == m_targetPage && shown == m_targetSteps && m_prevSteps == 4;
        break;
      case kJump:
        report = page == m_targetPage && shown == m_targetSteps;
        break;
      default:
        report = true;
    }
    // The keys are locked right below, so the timer need not do it again.
    if (report) m_countdown = false;
  }
  if (report) {
    ToHost(WM_RET_PAGE_NUM, static_cast<std::uint64_t>(Word(shown, page)), op);
    Send({WM_DO_PAGE, 0, gpLockKey}, "T:WM_RET_PAGE_NUM gpLockKey error");
  }
  // Set last, after the counts are updated, and also for reports kept from the host, since
  // StepUntil and GoToAndWait look at the new state as soon as they wake.
  m_pageEvent.Set();
}

void CPptData::OnStepOver(std::uint64_t wParam, std::int64_t lParam) {
  const int flag = lParam == 1 ? 1 : 0;
  bool over = false;
  bool back = false;
  {
    std::lock_guard lock(m_mutex);
    // Each step end overwrites the flag, so an ordinary one takes back an earlier end of the show.
    m_bPageEndFlag = flag;
    int op = m_operation;
    if (op == kJumpThroughFirst) {
      if (m_prevSteps < 4) return;
      m_prevSteps = 0;
      op = kJump;
    }
    if (op == kJump) {
      over = m_currentPage == m_targetPage && m_targetSteps >= m_mapPgViewedAnt[m_targetPage];
    } else {
      over = true;
      back = op == kPrev;
    }
    if (over) {
      m_stepStart.reset();
      m_stepEnded = true;
    }
  }
  if (!over) return;
  // The semaphore is freed before the host hears of it, so a host that answers with the next
  // DoPage does not find it still held by this step.
  m_semaphore.Release();
  if (back) Pause(kAfterBackStep);
  SLIDORA_TRACE("T:WM_SUB_PAGE_OVER Semaphore");
  ToHost(WM_SUB_PAGE_OVER, wParam, flag);
}

void CPptData::OnTimer() {
  bool lockKey = false;
  bool guard = false;
  {
    std::lock_guard lock(m_mutex);
    // The delay is halved as an integer: with 7 the keys are locked on the third tick, with 0 or 1
    // on the first.
    if (m_countdown && ++m_countdownTicks >= g_lockDelay / 2) {
      m_countdown = false;
      lockKey = true;
    }
    // The viewer may never report a step's end. After kStepGuard the step is given up, so that
    // later page operations are not refused for ever and the host gets its step end.
    if (m_stepStart && Now() - *m_stepStart >= kStepGuard) {
      m_stepStart.reset();
      m_stepEnded = true;
      guard = true;
    }
  }
  if (lockKey) Send({WM_DO_PAGE, 0, gpLockKey}, "T:timer gpLockKey error");
  if (guard) {
    m_semaphore.Release();
    SLIDORA_TRACE("T:WM_SUB_PAGE_OVER ppt-id=%d,\tRelease sem, TimeOut", m_id);
    ToHost(WM_SUB_PAGE_OVER, 0, 0);
  }
}

void CPptData::OnViewerEnded(unsigned generation) {
  bool running;
  {
    std::lock_guard lock(m_mutex);
    // Without this test the late end of a replaced viewer would mark its successor as ended.
    if (generation != m_generation) return;
    m_viewerEnded = true;
    running = m_stepStart.has_value();
    m_stepStart.reset();
    if (running) m_stepEnded = true;
  }
  SLIDORA_TRACE("T:viewer of ppt-id=%d ended", m_id);
  m_totalEvent.Set();  // wakes an OpenPptFile still waiting
  // A step still running can no longer be ended by the viewer, so it is settled here. During Stop
  // the host is not told.
  if (running && !m_stop) {
    m_semaphore.Release();
    ToHost(WM_SUB_PAGE_OVER, 0, 0);
  }
}

// Plays queued jumps in order, one at a time. Each waits for the semaphore, so a jump asked for
// during a step runs after it. Entries with a page below 1 are dropped.
void CPptData::JumpThread() {
  while (!m_stop) {
    std::pair<int, int> jump;
    {
      std::unique_lock lock(m_queueMutex);
      m_queueCv.wait(lock, [this] { return m_stop || !m_jumps.empty(); });
      if (m_stop) return;
      jump = m_jumps.front();
      m_jumps.pop_front();
    }
    const auto [page, steps] = jump;
    if (page < 1) continue;
    if (!m_semaphore.Take(m_stop)) return;
    SLIDORA_TRACE("T:GetJumpPage,PageNum=%d,AntViewedNum=%d", page, steps);
    Pause(kBeforeJump);
    {
      std::lock_guard lock(m_mutex);
      m_operation = kJump;
      m_targetPage = page;
      m_targetSteps = steps;
      // Countdown and guard are off while the jump plays; otherwise the timer could lock the keys
      // or free the semaphore in the middle of it.
      m_countdown = false;
      m_stepStart.reset();
      m_stepEnded = false;
    }
    const bool ok = ProcessJump(page, steps);
    if (ok) {
      std::lock_guard lock(m_mutex);
      StartCountdown();
      // The last step may have ended before ProcessJump returned. A guard set then would later
      // send the host a second step end, so it is set only while the end is outstanding.
      if (!m_stepEnded) m_stepStart = Now();
    } else {
      SLIDORA_TRACE("T:ProcJumpPage ToPageNum error");
      // A failed jump still locks the keys, frees the semaphore and gives the host a step end, so
      // that neither the queue nor the host waits for an end that will not come.
      Send({WM_DO_PAGE, 0, gpLockKey}, nullptr);
      {
        std::lock_guard lock(m_mutex);
        m_stepStart.reset();
        m_stepEnded = true;
      }
      m_semaphore.Release();
      if (!m_stop) ToHost(WM_SUB_PAGE_OVER, 0, 0);
    }
    SLIDORA_TRACE("T:CMD,PageNum=%d, AntViewedNum=%d", page, steps);
  }
}

// Repeats step until done holds, waiting for one page report after each. It fails on stop or when
// a report takes longer than kReportWait, and sends nothing if done holds at the start.
bool CPptData::StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
                         const char* timeout) {
  while (!done()) {
    if (m_stop) return false;
    // Cleared before the input goes out, so that an older report is not taken for the answer and a
    // quick answer is not lost.
    m_pageEvent.Reset();
    step();
    if (!m_pageEvent.Wait(kReportWait) || m_stop) {
      if (!m_stop) SLIDORA_TRACE("%s", timeout);
      return false;
    }
  }
  return true;
}

bool CPptData::GoToAndWait(int page, const char* timeout) {
  m_pageEvent.Reset();
  GoToPage(page, "T:ToPage WM_DO_PAGE error");
  // Reports of other pages may still come in first. Each is passed over and starts the waiting
  // time anew, until the wanted page is current.
  do {
    if (!m_pageEvent.Wait(kReportWait) || m_stop) {
      if (!m_stop) SLIDORA_TRACE("%s", timeout);
      return false;
    }
  } while (Current() != page);
  return true;
}

// For a page that has shown fewer steps than wanted: go there and play the rest. With 1 step
// already shown and 3 wanted, two more follow. A change of page ends the stepping, so asking for
// more steps than the page has does not loop.
bool CPptData::RouteC(int page, int steps) {
  SLIDORA_TRACE("T:route C to page %d", page);
  if (!GoToAndWait(page, "T:Wait RetPageNum TimeOut,(ToPage)ord1")) return false;
  return StepUntil([this] { NextStep(); }, [&] { return Viewed(page) >= steps || Current() != page; },
                   "T:Wait RetPageNum TimeOut,(NextPage)ord3");
}

// Plays the wanted steps on a page just entered; with none wanted the jump is complete.
bool CPptData::FinalPhase(int page, int steps) {
  if (steps <= 0) return true;
  return StepUntil([this] { NextStep(); }, [&] { return Viewed(page) >= steps || Current() != page; },
                   "T:Wait RetPageNum TimeOut,(NextPage)ord5");
}

// For a page that has shown more steps than wanted. It is entered again from the page before,
// which sets its count to 0: page 3 with 2 steps shown and 1 wanted goes to page 2, steps on until
// page 3 appears, then plays one step.
bool CPptData::RouteB(int page, int steps) {
  SLIDORA_TRACE("T:route B to page %d", page);
  if (page > 1) {
    if (!GoToAndWait(page - 1, "T:Wait RetPageNum TimeOut,(ToPage)ord2")) return false;
    if (!StepUntil([this] { NextStep(); }, [&] { return Current() >= page; },
                   "T:Wait RetPageNum TimeOut,(NextPage)4"))
      return false;
    return FinalPhase(page, steps);
  }
  // Page 1 has no page before it to enter from, so its surplus steps are undone one by one
  // instead.
  const bool back = steps < Viewed(1);
  if (back) {
    std::lock_guard lock(m_mutex);
    m_operation = kJumpThroughFirst;
    m_prevSteps = 0;
  }
  if (!GoToAndWait(1, "T:Wait RetPageNum TimeOut,(ToPage)ord3")) return false;
  if (back) {
    // The show keeps the steps of the first page: four steps back undo them.
    for (int i = 0; i < 4 && !m_stop; ++i) {
      m_pageEvent.Reset();
      PrevStep();
      // The result is ignored: a step back without a report costs its waiting time but does not
      // fail the jump.
      m_pageEvent.Wait(kReportWait);
    }
  }
  return FinalPhase(1, steps);
}

// Picks the route by comparing the steps the page has shown with those wanted: too few are played,
// too many mean entering the page again, and an equal count needs only a go-to. It runs on the
// jump thread with the semaphore held.
bool CPptData::ProcessJump(int page, int steps) {
  const int cur = Current();
  if (page == cur) {
    const int viewed = Viewed(cur);
    if (viewed < steps) {
      return StepUntil([this] { NextStep(); }, [&] { return Viewed(cur) >= steps || Current() != cur; },
                       "T:Wait RetPageNum TimeOut,(NextPage) ord1");
    }
    // Nothing needs to change, but the go-to brings a fresh page report, which passes the jump's
    // test and reaches the host.
    if (viewed == steps) return GoToAndWait(page, "T:Wait RetPageNum TimeOut,(ToPage)ord0");
    return RouteB(page, steps);
  }
  const int viewed = Viewed(page);
  // The next page without steps is reached by stepping on, which also plays what is left of the
  // current page. If a step runs past it, from page 3 to 5 instead of 4, a go-to brings it back.
  if (page == cur + 1 && steps == 0) {
    if (!StepUntil([this] { NextStep(); }, [&] { return Current() >= page; },
                   "T:Wait RetPageNum TimeOut,(NextPage) ord2"))
      return false;
    if (Current() == page + 1) return GoToAndWait(page, "T:Wait RetPageNum TimeOut,(ToPage)ord0");
    return true;
  }
  if (viewed < steps) return RouteC(page, steps);
  if (viewed > steps) return RouteB(page, steps);
  return GoToAndWait(page, "T:Wait RetPageNum TimeOut,(ToPage)ord0");
}

// The lock covers only the lookup; the returned pointer keeps the presentation alive after Close
// has removed it from the registry.
std::shared_ptr<CPptData> Find(int id) {
  std::lock_guard lock(g_registryMutex);
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second;
}

int LockDelay() { return g_lockDelay; }
void SetLockDelay(int delay) { g_lockDelay = delay; }

std::string ViewerProgram() {
#if PALVO_SLIDE_VIEWER_OVERRIDE
  if (const char* own = std::getenv("PALVO_SLIDE_VIEWER"); own && *own) return office::FindProgram(own);
#endif
  // Asks the dynamic loader which library holds this very function, and looks for Kronel in the
  // same directory. The viewer is thus found wherever the library is installed, whatever the
  // working directory.
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&ViewerProgram), &info) || !info.dli_fname) return {};
  const std::filesystem::path library = std::filesystem::absolute(info.dli_fname);
  return office::FindProgram((library.parent_path() / "Kronel").string());
}

std::string ViewerOutput([[maybe_unused]] int id, [[maybe_unused]] unsigned generation) {
#if PALVO_SLIDE_VIEWER_OVERRIDE
  // Process, presentation and generation go into the name, so that viewers do not share a log:
  // /tmp/show with process 4321, id 2 and generation 3 gives /tmp/show.4321.2.3.
  if (const char* log = std::getenv("PALVO_SLIDE_VIEWER_LOG"); log && *log == '/')
    return std::string(log) + "." + std::to_string(::getpid()) + "." + std::to_string(id) + "." +
           std::to_string(generation);
#endif
  return {};
}

int Open(int* id, msgwin::Handle host, int x, int y, int width, int height, const char16_t* fileName) {
  if (!id || !fileName) return kSlidoraBadPath;
  const std::string path = utf::Utf16ToUtf8(fileName);
  SLIDORA_TRACE("T:OpenFile %s,width=%d,height=%d", path.c_str(), width, height);
  if (path.empty() || path.size() > PATH_MAX) return kSlidoraBadPath;
  const std::string absolute = office::AbsolutePath(path);
  std::lock_guard open(g_openMutex);
  // An id that is no longer known is treated like 0 and gives a new presentation with a new id.
  std::shared_ptr<CPptData> ppt = *id ? Find(*id) : nullptr;
  const bool reused = ppt != nullptr;
  if (reused) {
    ppt->SetHost(host);
  } else {
    ppt = std::make_shared<CPptData>(g_nextId++, host);
    SLIDORA_TRACE("T:ObjId=%d", ppt->Id());
    if (!ppt->StartThreads()) return kSlidoraNoViewer;
  }
  int result = ppt->StartViewer(ViewerProgram(), absolute, x, y, width, height);
  if (result == kSlidoraOpened && !ppt->AwaitViewer()) result = kSlidoraNoViewer;
  if (result != kSlidoraOpened) {
    // Nothing of a presentation that cannot be shown stays behind.
    if (reused) {
      std::lock_guard lock(g_registryMutex);
      Registry().erase(ppt->Id());
    }
    ppt->Stop();
    return result;
  }
  if (!reused) {
    // Registered only after success, so that no other call can find a presentation whose opening
    // may still fail.
    std::lock_guard lock(g_registryMutex);
    Registry()[ppt->Id()] = ppt;
  }
  *id = ppt->Id();
  return kSlidoraOpened;
}

int Close(int id) {
  std::shared_ptr<CPptData> ppt;
  {
    std::lock_guard lock(g_registryMutex);
    auto it = Registry().find(id);
    if (it == Registry().end()) return 0;
    // Taken out under the lock but stopped after it is released, since waiting for the viewer's
    // exit would otherwise hold up calls on every other presentation.
    ppt = std::move(it->second);
    Registry().erase(it);
  }
  SLIDORA_TRACE("T:ClosePptFile id=%d", id);
  ppt->Stop();
  return 1;
}

}  // namespace palvo::slidora
