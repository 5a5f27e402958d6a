// Slidora against a scripted viewer: this program started again in the
// viewer's place (PALVO_SLIDE_VIEWER names it), told its part by
// PALVO_SCRIPTED_VIEWER, playing Kronel's logic on a fake show. Slidora's
// waits run on a test clock, which notes each pause beside the records sent.
#include "Slidora.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FakeSlideShow.h"
#include "ScriptedViewer.h"
#include "SlidoraImpl.h"
#include "ViewerLogic.h"

using namespace palvo::viewer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace sl = palvo::slidora;
namespace mw = palvo::msgwin;

namespace {

using scripted::kScriptFlag;
using scripted::kSlideWindow;
using scripted::kViewerWindow;

const int kViewerRun = scripted::RunScriptedViewerIfAsked();

// Pauses are noted, never waited; time moves when the test says.
class TestClock : public sl::Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override {
    std::lock_guard lock(m_mutex);
    return m_now;
  }
  void Advance(std::chrono::milliseconds d) {
    {
      std::lock_guard lock(m_mutex);
      m_now += d;
    }
    mw::ClockChanged();
  }
  void Sleep(std::chrono::milliseconds d) override;

 private:
  mutable std::mutex m_mutex;
  std::chrono::steady_clock::time_point m_now{};
};

// What Slidora sent and paused, in order, per thread; and what its host got.
struct Log {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::thread::id, std::string>> sent;
  std::vector<Record> host;
  std::thread::id messageThread;

  template <class Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return pred(); });
  }
  void Note(std::string what) {
    std::lock_guard lock(mutex);
    sent.emplace_back(std::this_thread::get_id(), std::move(what));
    changed.notify_all();
  }
  // What the threads other than the message thread sent and paused since
  // the last call, as tokens.
  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (auto& [thread, what] : sent) {
      if (thread != messageThread) out.push_back(what);
    }
    sent.clear();
    return out;
  }
  std::size_t HostCount(std::uint32_t message) {
    std::lock_guard lock(mutex);
    return HostCountLocked(message);
  }
  std::size_t HostCountLocked(std::uint32_t message) {
    return static_cast<std::size_t>(
        std::count_if(host.begin(), host.end(), [&](const Record& r) { return r.message == message; }));
  }
};
Log* g_log = nullptr;

void TestClock::Sleep(std::chrono::milliseconds d) {
  if (g_log) g_log->Note("wait " + std::to_string(d.count()));
}

std::string Token(const Record& r) {
  switch (r.message) {
    case WM_DO_PAGE:
      return "do " + std::to_string(r.wParam) + "," + std::to_string(r.lParam);
    case kKeyDown:
      return "key " + std::to_string(r.wParam);
    case kRightButtonDown:
      return "click";
    case kRepaint:
      return "repaint";
  }
  return "?" + std::to_string(r.message);
}

// Commands and pauses of the steps, as Slidora sends them.
const std::vector<std::string> kNext = {"do 1,1", "key 13", "wait 100", "click"};
const std::vector<std::string> kPrev = {"do 1,0", "key 33", "wait 100", "click"};
std::vector<std::string> To(int page) {
  std::vector<std::string> out = {"do 1,3"};
  for (char c : std::to_string(page)) out.push_back("key " + std::to_string(c));
  for (const char* s : {"wait 50", "key 13", "wait 100", "click"}) out.emplace_back(s);
  return out;
}
std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Record HostPage(int page, int shown, int op) {
  return {WM_RET_PAGE_NUM, static_cast<std::uint64_t>((shown << 16) | page), op};
}

class Slidora : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &m_log;
    m_clock = std::make_shared<TestClock>();
    sl::SetClock(m_clock);
    mw::SetClock(m_clock);
    sl::SetSendObserver([](int, const Record& r) { g_log->Note(Token(r)); });
    ::setenv("PALVO_SLIDE_VIEWER", fs::read_symlink("/proc/self/exe").c_str(), 1);
    m_host = mw::CreateCallbackWindow([this](mw::Message& m) {
      std::lock_guard lock(m_log.mutex);
      m_log.messageThread = std::this_thread::get_id();
      m_log.host.push_back({m.message, m.wParam, m.lParam});
      m_log.changed.notify_all();
    });
    mw::SetNativeWindow(m_host, 0x2a00007);
    m_dir = fs::temp_directory_path() / ("palvo-slidora-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    m_file = (m_dir / "show.pptx").string();
    std::ofstream(m_file) << "not read by the scripted viewer";
  }
  void TearDown() override {
    for (int id : m_open) ClosePptFile(id);
    mw::DestroyWindow(m_host);
    sl::SetSendObserver(nullptr);
    sl::SetClock(nullptr);
    mw::SetClock(nullptr);
    SetNextPageDelayTime(sl::kDefaultLockDelay);
    ::unsetenv(kScriptFlag);
    ::unsetenv("PALVO_SLIDE_VIEWER");
    g_log = nullptr;
    fs::remove_all(m_dir);
  }
  int Open(const std::string& script, int* result = nullptr) {
    ::setenv(kScriptFlag, script.c_str(), 1);
    int id = 0;
    const std::u16string path(m_file.begin(), m_file.end());
    const int r = OpenPptFile(&id, m_host, 0, 0, 800, 600, path.c_str());
    if (result)
      *result = r;
    else
      EXPECT_EQ(r, 0);
    if (r == 0) m_open.push_back(id);
    return id;
  }
  // Opened and its first reports in: page 1, nothing sent since.
  int OpenShown(const std::string& script) {
    const int id = Open(script);
    // Its first report: 1226, 1231, then 1227.
    EXPECT_TRUE(m_log.WaitFor([&] { return m_log.HostCountLocked(WM_RET_TOTAL_PAGE_NUM) == 1; }));
    m_log.Commands();
    return id;
  }
  // Waits for the host's n-th 1231.
  bool Over(std::size_t n) {
    return m_log.WaitFor([&] { return m_log.HostCountLocked(WM_SUB_PAGE_OVER) >= n; });
  }
  std::vector<Record> Host() {
    std::lock_guard lock(m_log.mutex);
    return m_log.host;
  }

  Log m_log;
  std::shared_ptr<TestClock> m_clock;
  mw::Handle m_host = mw::kNoWindow;
  fs::path m_dir;
  std::string m_file;
  std::vector<int> m_open;
};

TEST_F(Slidora, OpeningPassesTheViewersReportsOn) {
  const int id = OpenShown("effects:0,2,0");
  // 1229 and 1227 unchanged; 1226 and 1231 as Slidora reports them. The
  // slide area comes from the block: the fake's 16:9 in 800x600.
  EXPECT_EQ(Host(), (std::vector<Record>{{WM_PAGE_VIEW_SIZE, 75, (800 << 16) | 450},
                                         HostPage(1, 0, gpStay),
                                         {WM_SUB_PAGE_OVER, 0, 0},
                                         {WM_RET_TOTAL_PAGE_NUM, 3, 0}}));
  std::uint64_t windows[2] = {};
  GetPptHwnd(id, windows);
  EXPECT_EQ(windows[0], kViewerWindow);
  EXPECT_EQ(windows[1], kSlideWindow);
  EXPECT_EQ(GetCurPageNum(id), 1);
}

TEST_F(Slidora, StepsForwardAndBack) {
  const int id = OpenShown("effects:0,2,0");
  struct Step {
    const char* what;
    int direction;
    std::vector<std::string> commands;
    std::vector<Record> host;  // what the host gets, ending with its 1231
  } steps[] = {
      {"to slide 2",
       1,
       kNext,
       {HostPage(2, 0, gpNext), {WM_RET_TOTAL_PAGE_NUM, 3, 0}, {WM_SUB_PAGE_OVER, 0, 0}}},
      {"its first step",
       1,
       kNext,
       {HostPage(2, 1, gpNext), {WM_RET_TOTAL_PAGE_NUM, 3, 0}, {WM_SUB_PAGE_OVER, 0, 0}}},
      {"its second",
       1,
       kNext,
       {HostPage(2, 2, gpNext), {WM_RET_TOTAL_PAGE_NUM, 3, 0}, {WM_SUB_PAGE_OVER, 0, 0}}},
      {"to slide 3",
       1,
       kNext,
       {HostPage(3, 0, gpNext), {WM_RET_TOTAL_PAGE_NUM, 3, 0}, {WM_SUB_PAGE_OVER, 0, 0}}},
      {"past the end", 1, kNext, {{WM_SUB_PAGE_OVER, 0, 1}}},
      {"at the end: answered at once", 1, {}, {{WM_SUB_PAGE_OVER, 0, 1}}},
      // Back from the end: the last page again, as a queued jump.
      {"back from the end",
       0,
       To(3),
       {HostPage(3, 0, gpTo), {WM_SUB_PAGE_OVER, 0, 0}, {WM_RET_TOTAL_PAGE_NUM, 3, 0}}},
      // Back a page: typed, then two seconds before the host hears of the end.
      {"back a page",
       0,
       To(2),
       {HostPage(2, 2, gpTo), {WM_SUB_PAGE_OVER, 0, 0}, {WM_RET_TOTAL_PAGE_NUM, 3, 0}}},
  };
  std::size_t seen = Host().size();
  for (const auto& s : steps) {
    ASSERT_EQ(DoPage(id, s.direction), 1) << s.what;
    ASSERT_TRUE(m_log.WaitFor([&] { return m_log.host.size() >= seen + s.host.size(); })) << s.what;
    auto host = Host();
    EXPECT_EQ(std::vector<Record>(host.begin() + static_cast<long>(seen), host.end()), s.host) << s.what;
    seen = host.size();
    auto commands = m_log.Commands();
    if (!commands.empty() && commands.front() == "wait 500") commands.erase(commands.begin());  // a jump's
    EXPECT_EQ(commands, s.commands) << s.what;
  }
  EXPECT_EQ(GetCurPageNum(id), 2);
}

TEST_F(Slidora, JumpRoutes) {
  // Pages of 2, 2, 4 and 1 steps; each case starts after `setup` steps
  // forward from page 1.
  struct Case {
    const char* what;
    int setup;
    int page, steps;  // 0 steps with page 0: DoPage(0) instead
    std::vector<std::string> commands;
    Record report;
  } cases[] = {
      {"the same page, forward", 3, 2, 2, Cat({kNext, kNext}), HostPage(2, 2, gpNext)},
      {"the next page", 5, 3, 0, kNext, HostPage(3, 0, gpNext)},
      {"route C: to the page, then its steps", 0, 3, 2, Cat({To(3), kNext, kNext}), HostPage(3, 2, gpNext)},
      {"route B: page 3 of 4 steps to (3, 2) through page 2", 10, 3, 2,
       Cat({To(2), kNext, kNext, kNext, kNext, kNext}), HostPage(3, 2, gpNext)},
      {"route B on page 1: four steps back", 2, 1, 0, Cat({To(1), kPrev, kPrev, kPrev, kPrev}),
       HostPage(1, 0, gpPrev)},
      {"back from page 1: page 1 afresh, nothing typed before it", 0, 0, 0, To(1), HostPage(1, 0, gpTo)},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(m_log.mutex);
      m_log.host.clear();
    }
    const int id = OpenShown("effects:2,2,4,1");
    for (int i = 0; i < c.setup; ++i) {
      ASSERT_EQ(DoPage(id, 1), 1) << c.what;
      ASSERT_TRUE(Over(static_cast<std::size_t>(i) + 2)) << c.what;
    }
    m_log.Commands();
    const std::size_t before = Host().size();
    ASSERT_EQ(c.page ? ToPageNum(id, c.page, c.steps) : DoPage(id, 0), 1) << c.what;
    // Done when the target is reported and its step is over.
    ASSERT_TRUE(m_log.WaitFor([&] {
      auto it = std::find(m_log.host.begin() + static_cast<long>(before), m_log.host.end(), c.report);
      return it != m_log.host.end() && std::find_if(it, m_log.host.end(), [](const Record& r) {
                                         return r.message == WM_SUB_PAGE_OVER;
                                       }) != m_log.host.end();
    })) << c.what;
    auto commands = m_log.Commands();
    ASSERT_FALSE(commands.empty()) << c.what;
    EXPECT_EQ(commands.front(), "wait 500") << c.what;
    commands.erase(commands.begin());
    EXPECT_EQ(commands, c.commands) << c.what;
    ClosePptFile(id);
    m_open.clear();
  }
}

TEST_F(Slidora, OnePageOperationAtATime) {
  const int id = OpenShown("effects:0,0,0;quietafter:1");
  EXPECT_EQ(DoPage(id, 2), 0);
  EXPECT_EQ(DoPage(id + 1000, 1), 0);
  EXPECT_EQ(ToPageNum(id + 1000, 2, 0), 0);
  // A jump the viewer never answers holds the semaphore...
  ASSERT_EQ(ToPageNum(id, 3, 0), 1);
  ASSERT_TRUE(m_log.WaitFor([&] {
    for (auto& [t, what] : m_log.sent)
      if (what == "click") return true;
    return false;
  }));
  EXPECT_EQ(DoPage(id, 1), 0);
  // ... until its wait for the page runs out: the host hears of the end.
  // (The jump may only now begin its wait: the clock moves until it ends.)
  for (auto moved = 0ms; m_log.HostCount(WM_SUB_PAGE_OVER) < 2 && moved < 3 * sl::kReportWait; moved += 1s) {
    m_clock->Advance(1s);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(Over(2));
  EXPECT_EQ(Host().back(), (Record{WM_SUB_PAGE_OVER, 0, 0}));
  EXPECT_EQ(DoPage(id, 1), 1);
}

TEST_F(Slidora, StepGuardEndsAStepNeverAnswered) {
  SetNextPageDelayTime(4);  // two ticks
  const int id = OpenShown("effects:0,0,0;quietafter:1");
  ASSERT_EQ(DoPage(id, 1), 1);
  m_log.Commands();
  // The countdown locks the input after delay / 2 ticks.
  const auto locked = [&] {
    std::lock_guard lock(m_log.mutex);
    return std::any_of(m_log.sent.begin(), m_log.sent.end(),
                       [](const auto& e) { return e.second == "do 0,4"; });
  };
  auto waited = 0ms;
  while (!locked() && waited < 5s) {
    m_clock->Advance(sl::kTimerPeriod);
    waited += sl::kTimerPeriod;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(locked());
  EXPECT_GE(waited, sl::kTimerPeriod * 2);
  m_clock->Advance(sl::kStepGuard - waited - sl::kTimerPeriod);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(DoPage(id, 1), 0);
  EXPECT_EQ(m_log.HostCount(WM_SUB_PAGE_OVER), 1u);
  m_clock->Advance(sl::kTimerPeriod);
  ASSERT_TRUE(Over(2));
  EXPECT_EQ(Host().back(), (Record{WM_SUB_PAGE_OVER, 0, 0}));
  EXPECT_EQ(DoPage(id, 1), 1);
}

TEST_F(Slidora, NoPageCommandBeforeTheViewerShowsItsWindow) {
  std::atomic<int> result = -1;
  int id = 0;
  std::thread opener([&] {
    int r = -1;
    id = Open("effects:0,0;placeonrepaint", &r);
    result = r;
  });
  // Nothing comes: OpenPptFile gives up waiting after its limit.
  while (result < 0) {
    m_clock->Advance(1s);
    std::this_thread::sleep_for(10ms);
  }
  opener.join();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(DoPage(id, 1), 0);
  Refresh(id);
  ASSERT_TRUE(Over(1));
  EXPECT_EQ(DoPage(id, 1), 1);
  ASSERT_TRUE(Over(2));
}

TEST_F(Slidora, ViewersThatCannotShowGiveFourAndLeaveNothing) {
  const char* scripts[] = {"die", "close"};
  for (const char* script : scripts) {
    int result = -1;
    EXPECT_EQ(Open(script, &result), 0) << script;
    EXPECT_EQ(result, kSlidoraNoViewer) << script;
  }
  ::setenv("PALVO_SLIDE_VIEWER", (m_dir / "no-such-viewer").c_str(), 1);
  int result = -1;
  Open("effects:1", &result);
  EXPECT_EQ(result, kSlidoraNoViewer);
  EXPECT_TRUE(Host().empty());
}

TEST_F(Slidora, PathsRefusedBeforeAnythingStarts) {
  ::setenv("PALVO_SLIDE_VIEWER", (m_dir / "no-such-viewer").c_str(), 1);
  int id = 0;
  const std::u16string tooLong(PATH_MAX + 1, u'a');
  const std::u16string longest = u"/" + std::u16string(PATH_MAX - 1, u'a');
  EXPECT_EQ(OpenPptFile(&id, m_host, 0, 0, 800, 600, tooLong.c_str()), kSlidoraBadPath);
  EXPECT_EQ(OpenPptFile(&id, m_host, 0, 0, 800, 600, u""), kSlidoraBadPath);
  EXPECT_EQ(OpenPptFile(&id, m_host, 0, 0, 800, 600, nullptr), kSlidoraBadPath);
  EXPECT_EQ(OpenPptFile(nullptr, m_host, 0, 0, 800, 600, u"/a.pptx"), kSlidoraBadPath);
  // Three UTF-8 bytes a character: a path of 1366 Chinese characters is too long.
  const std::u16string chinese(PATH_MAX / 3 + 1, u'\u6f14');
  EXPECT_EQ(OpenPptFile(&id, m_host, 0, 0, 800, 600, chinese.c_str()), kSlidoraBadPath);
  // The longest allowed goes on to the start (which has no viewer here).
  EXPECT_EQ(OpenPptFile(&id, m_host, 0, 0, 800, 600, longest.c_str()), kSlidoraNoViewer);
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(m_log.Commands().empty());
}

TEST_F(Slidora, AViewerEndingLaterEndsTheRunningStep) {
  const int id = OpenShown("effects:0,0,0;exitafter:2");
  ASSERT_EQ(DoPage(id, 1), 1);
  ASSERT_TRUE(Over(2));
  EXPECT_EQ(Host().back(), (Record{WM_SUB_PAGE_OVER, 0, 0}));
  // Reopened under its id: a new viewer, the same presentation.
  int again = id;
  const std::u16string path(m_file.begin(), m_file.end());
  ::setenv(kScriptFlag, "effects:0,0", 1);
  ASSERT_EQ(OpenPptFile(&again, m_host, 0, 0, 800, 600, path.c_str()), 0);
  EXPECT_EQ(again, id);
  ASSERT_TRUE(Over(3));
  EXPECT_EQ(GetCurPageNum(id), 1);
  EXPECT_EQ(ClosePptFile(id), 1);
  EXPECT_EQ(ClosePptFile(id), 0);
  m_open.clear();
}

}  // namespace
