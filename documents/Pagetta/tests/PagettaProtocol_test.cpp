// Pagetta against a scripted driver: this program started again by the job
// (PALVO_TOLVEX_DRIVER names it) and told its part by PALVO_SCRIPTED_TOLVEX.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "DocFixtures.h"
#include "PagettaTestSupport.h"
#include "ScriptedTolvex.h"
#include "msgwin/ManualClock.h"
#include "tolvex/TolvexBlock.h"

using namespace pagetta_test;
using namespace palvo::pagetta;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace tv = palvo::tolvex;

namespace {

constexpr const char* kScriptFlag = palvo::docfixtures::kScriptedTolvexFlag;
constexpr int kCookie = 4711;

// Started as the driver: plays its part before any test runs.
const int kDriverRun = palvo::docfixtures::PlayScriptedTolvex();

std::string OwnProgram() { return fs::read_symlink("/proc/self/exe").string(); }

class PagettaProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = MakeTempFolder("palvo-pagetta");
    m_document = (m_dir / "document.pdf").string();
    palvo::docfixtures::WriteFile(m_document, palvo::docfixtures::PdfText(1));
    ::setenv("PALVO_TOLVEX_DRIVER", OwnProgram().c_str(), 1);
    m_clock = std::make_shared<palvo::msgwin::ManualClock>();
    palvo::pagetta::SetClock(m_clock);
  }
  void TearDown() override {
    DestroyJob();
    palvo::pagetta::SetClock(nullptr);
    ::unsetenv(kScriptFlag);
    ::unsetenv("PALVO_TOLVEX_DRIVER");
    fs::remove_all(m_dir);
  }
  // A job with the scripted driver, begun; the names of its shared objects.
  std::vector<std::string> Start(const std::string& script, const char16_t* format = u"bmp") {
    ::setenv(kScriptFlag, script.c_str(), 1);
    EXPECT_TRUE(Pnt_Create(W(m_document).c_str(), W((m_dir / "pages").string()).c_str(), kCookie));
    auto names = CurrentJob() ? CurrentJob()->SharedObjectNames() : std::vector<std::string>{};
    EXPECT_TRUE(Pnt_Begin(m_window.Handle(), format, 0));
    return names;
  }
  JobState State() { return CurrentJob() ? CurrentJob()->State() : JobState::Idle; }

  fs::path m_dir;
  std::string m_document;
  std::shared_ptr<palvo::msgwin::ManualClock> m_clock;
  NotifyWindow m_window;
};

}  // namespace

TEST_F(PagettaProtocol, DriverScripts) {
  enum class Act { None, CancelAtOnce, CancelAfterFirstPage, AdvanceClock };
  struct Row {
    const char* name;
    std::string script;
    const char16_t* format;
    Act act;
    std::vector<Posted> expected;  // the last one ends the job
    JobState state;
    std::string firstPageExtension;
  };
  const Posted p1{kNewPage, 1, kCookie}, p2{kNewPage, 2, kCookie}, p3{kNewPage, 3, kCookie};
  const Posted end{kEndPage, 0, kCookie}, failed{kPrintError, 0, kCookie},
      cancelled{kCancelPrint, 0, kCookie};
  const Row rows[] = {
      {"three pages in order", "pages:3", u"bmp", Act::None, {p1, p2, p3, end}, JobState::Finished, ".bmp"},
      {"jpg", "pages:2", u"JPG", Act::None, {p1, p2, end}, JobState::Finished, ".jpg"},
      {"auto at 4194204 bytes", "pages:1:4194204", u"auto", Act::None, {p1, end}, JobState::Finished, ".bmp"},
      {"auto at 4194205 bytes", "pages:1:4194205", u"auto", Act::None, {p1, end}, JobState::Finished, ".jpg"},
      {"cancel before the first notification",
       "mute",
       u"bmp",
       Act::CancelAtOnce,
       {cancelled},
       JobState::Cancelled,
       ""},
      {"cancel while printing",
       "hold",
       u"bmp",
       Act::CancelAfterFirstPage,
       {cancelled},
       JobState::Cancelled,
       ""},
      {"a driver error code",
       "error:112",
       u"bmp",
       Act::None,
       {{kPrintError, 112, kCookie}},
       JobState::Printing,
       ""},
      {"a silent driver", "silent", u"bmp", Act::AdvanceClock, {failed}, JobState::Failed, ""},
      {"a driver that dies", "die", u"bmp", Act::None, {failed}, JobState::Failed, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto names = Start(row.script, row.format);
    ASSERT_EQ(names.size(), 3u);
    if (row.act == Act::CancelAtOnce) {
      EXPECT_TRUE(Pnt_Cancel());
    }
    if (row.act == Act::CancelAfterFirstPage) {
      // "hold" has started its document: the job is printing.
      while (State() != JobState::Printing) std::this_thread::sleep_for(1ms);
      EXPECT_TRUE(Pnt_Cancel());
    }
    if (row.act == Act::AdvanceClock) {
      while (State() != JobState::Printing) std::this_thread::sleep_for(1ms);
      m_clock->Advance(kDriverSilenceLimit - 1s);
      // Not yet: the limit has not passed.
      EXPECT_EQ(m_window.Next(1s).message, 0u);
      m_clock->Advance(2s);
    }
    for (const Posted& want : row.expected) EXPECT_EQ(m_window.Next(), want);
    EXPECT_EQ(State(), row.state);
    if (!row.firstPageExtension.empty()) {
      const std::string name = WideToUtf8(PageName(0));
      EXPECT_EQ(fs::path(name).extension(), row.firstPageExtension);
      EXPECT_TRUE(fs::exists(m_dir / "pages" / name));
      EXPECT_EQ(Pnt_TotalPages(), static_cast<int>(row.expected.size()) - 1);
    }
    if (row.state == JobState::Printing) {
      // The job goes on after a driver error until it is cancelled.
      EXPECT_TRUE(Pnt_Cancel());
      EXPECT_EQ(m_window.Next(), cancelled);
    }
    DestroyJob();
    EXPECT_TRUE(m_window.Empty());
    EXPECT_TRUE(SharedObjectsGone(names));
  }
}

TEST_F(PagettaProtocol, ExportEdgeCases) {
  // Before any job.
  DestroyJob();
  EXPECT_EQ(Pnt_TotalPages(), 0);
  EXPECT_EQ(PageName(0), u"(none)");
  EXPECT_FALSE(Pnt_Cancel());
  EXPECT_FALSE(Pnt_ClearAll());
  EXPECT_FALSE(Pnt_Begin(m_window.Handle(), u"bmp", 0));

  // 254 UTF-16 units proceed, 255 do not.
  for (const size_t units : {254u, 255u}) {
    const std::string folder = m_dir.string() + "/";
    const std::string path = folder + std::string(units - folder.size() - 4, 'd') + ".pdf";
    palvo::docfixtures::WriteFile(path, palvo::docfixtures::PdfText(1));
    ASSERT_EQ(W(path).size(), units);
    EXPECT_EQ(Pnt_Create(W(path).c_str(), W(folder + "out").c_str(), 1), units == 254 ? 1 : 0) << units;
  }

  // Refused without a window, with an unknown format; the job then failed.
  ASSERT_TRUE(Pnt_Create(W(m_document).c_str(), W((m_dir / "p").string()).c_str(), kCookie));
  EXPECT_FALSE(Pnt_Begin(palvo::msgwin::kNoWindow, u"bmp", 0));
  EXPECT_EQ(State(), JobState::Failed);
  ASSERT_TRUE(Pnt_Create(W(m_document).c_str(), W((m_dir / "p").string()).c_str(), kCookie));
  EXPECT_FALSE(Pnt_Begin(m_window.Handle(), u"png", 0));
  // A missing document or an empty folder fails at once.
  EXPECT_FALSE(Pnt_Create(W(m_dir.string() + "/missing.pdf").c_str(), W(m_dir.string()).c_str(), 1));
  EXPECT_FALSE(Pnt_Create(W(m_document).c_str(), u"", 1));

  // A finished job's page list, read with index 0 and 256 units.
  Start("pages:2");
  EXPECT_EQ(m_window.Next(), (Posted{kNewPage, 1, kCookie}));
  const std::u16string first = PageName(0);
  EXPECT_EQ(first.size(), 36u + 6u);  // "<id>_1.bmp"
  EXPECT_EQ(first.substr(36), u"_1.bmp");
  // The name and its terminator must fit in bufflen - 1 units.
  char16_t small[64] = {};
  EXPECT_FALSE(Pnt_GetPageName(0, small, static_cast<std::uint32_t>(first.size() + 1)));
  EXPECT_TRUE(Pnt_GetPageName(0, small, static_cast<std::uint32_t>(first.size() + 2)));
  EXPECT_FALSE(Pnt_GetPageName(0, nullptr, 256));
  EXPECT_FALSE(Pnt_GetPageName(0, small, 0));
  EXPECT_EQ(m_window.Next().message, kNewPage);
  EXPECT_EQ(m_window.Next().message, kEndPage);
  EXPECT_EQ(PageName(2), u"(none)");

  // While printing, Pnt_Create is refused and the job goes on undisturbed.
  Start("hold");
  while (State() != JobState::Printing) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(Pnt_Create(W(m_document).c_str(), W((m_dir / "other").string()).c_str(), 1));
  EXPECT_EQ(State(), JobState::Printing);
  EXPECT_TRUE(Pnt_Cancel());
  EXPECT_EQ(m_window.Next(), (Posted{kCancelPrint, 0, kCookie}));

  // After a finished, failed or cancelled job, a new one replaces it and the
  // old page list is gone.
  for (const std::string script : {"pages:1", "die", "mute"}) {
    SCOPED_TRACE(script);
    Start(script);
    if (script == "mute") Pnt_Cancel();
    Posted last;
    do {
      last = m_window.Next();
    } while (last.message == kNewPage);
    EXPECT_NE(last.message, 0u);
    ASSERT_TRUE(Pnt_Create(W(m_document).c_str(), W((m_dir / "next").string()).c_str(), 2));
    EXPECT_EQ(Pnt_TotalPages(), 0);
    EXPECT_EQ(State(), JobState::Ready);
  }
}

TEST_F(PagettaProtocol, JobsReplacedAndCancelledWhileTheirThreadsRun) {
  ::setenv(kScriptFlag, "pages:3", 1);
  const std::u16string document = W(m_document);
  const std::u16string folder = W((m_dir / "race").string());
  std::atomic<bool> stop = false;
  std::thread canceller([&] {
    while (!stop) {
      Pnt_Cancel();
      Pnt_TotalPages();
      char16_t name[256];
      Pnt_GetPageName(0, name, 256);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 20; ++i) {
    if (Pnt_Create(document.c_str(), folder.c_str(), i)) Pnt_Begin(m_window.Handle(), u"bmp", 0);
  }
  stop = true;
  canceller.join();
  DestroyJob();
  // Every driver was reaped: this process has no child left.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    std::string text;
    std::getline(children, text);
    EXPECT_EQ(text, "") << task.path();
  }
}
