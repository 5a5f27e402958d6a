// Slidex: the OOXML checks alone, the export's refusals, and exports with
// LibreOffice (SlidexLibreOffice: these start soffice).
#include "Slidex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "DocFixtures.h"
#include "PptxChecks.h"
#include "SlidexInternal.h"
#include "msgwin/ManualClock.h"
#include "util/Utility.h"

using namespace palvo::slidex;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace fx = palvo::docfixtures;

namespace {

// One callback with its text in UTF-8. The defaulted comparison lets a test compare a whole list
// of calls at once.
struct Call {
  int job, code;
  std::string text;
  int number;
  bool operator==(const Call&) const = default;
};
// Lets GoogleTest print the calls in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "(" << c.job << ", " << c.code << ", \"" << c.text << "\", " << c.number << ")";
}

// What the callback saw; it runs on the checking thread.
struct Recorder {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Call> calls;
  std::function<void(const Call&)> onCall;
};
// Global because the callback is a plain function pointer without user data. SetUp empties it for
// each test.
Recorder g_recorder;

void OnProc(int job, int code, const char16_t* text, int number) {
  Call c{job, code, text ? WideToUtf8(text) : std::string("(null)"), number};
  std::function<void(const Call&)> hook;
  {
    std::lock_guard lock(g_recorder.mutex);
    // The hook is copied under the lock and run without it, so it does not block a test that is
    // waiting on the recorder. It runs before the call is recorded: whoever sees a call in the
    // list knows that its hook is done.
    hook = g_recorder.onCall;
  }
  if (hook) hook(c);
  std::lock_guard lock(g_recorder.mutex);
  g_recorder.calls.push_back(c);
  g_recorder.cv.notify_all();
}

// Returns the standard output, or an empty text when the command could not be started.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// Gives each test its own folder and an empty recorder, and undoes the changes to PATH and the
// clock.
class SlidexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/palvo-slidex-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
    if (const char* path = std::getenv("PATH")) m_path = path;
    std::lock_guard lock(g_recorder.mutex);
    g_recorder.calls.clear();
    g_recorder.onCall = nullptr;
  }
  void TearDown() override {
    // Comes first, because a running checking thread still uses the clock, the recorder and the
    // files removed below.
    WaitForCheckingThreads();
    palvo::slidex::SetClock(nullptr);
    ::setenv("PATH", m_path.c_str(), 1);
    fs::remove_all(m_dir);
  }
  std::string Fixture(const std::string& name, const fx::PptxOptions& options) {
    const std::string path = (m_dir / name).string();
    EXPECT_TRUE(fx::WritePptx(path, options));
    return path;
  }
  // Exports into the test folder with the recorder as callback. The buffer has the 260 units
  // ChangePptFile expects and starts zeroed, so name is empty when nothing was written.
  int Change(int job, const std::string& source, int type, int* slides, std::u16string* name = nullptr) {
    char16_t buffer[260] = {};
    const int r = ChangePptFile(job, Utf8ToWide(source).c_str(), Utf8ToWide(m_dir.string() + "/").c_str(),
                                buffer, type, OnProc, slides);
    if (name) *name = buffer;
    return r;
  }
  // The calls up to and with code 3.
  std::vector<Call> Calls() {
    std::unique_lock lock(g_recorder.mutex);
    // Gives up after 120 seconds and returns what is there, so a missing code 3 shows up as a
    // difference in the caller's comparison.
    g_recorder.cv.wait_for(lock, 120s,
                           [] { return !g_recorder.calls.empty() && g_recorder.calls.back().code == 3; });
    return g_recorder.calls;
  }

  fs::path m_dir;
  std::string m_path;
};

using SlidexChecks = SlidexTest;
using SlidexLibreOffice = SlidexTest;

}  // namespace

TEST_F(SlidexChecks, FixturesGiveTheirCodesWithoutStartingTheOfficeSuite) {
  // A stand-in soffice that only leaves a mark: none of these may start it.
  const fs::path bin = m_dir / "bin";
  fs::create_directories(bin);
  const fs::path mark = m_dir / "started";
  {
    // The inner block closes the script before it could be run; an executable still open for
    // writing cannot be started on Linux.
    std::ofstream script(bin / "soffice");
    script << "#!/bin/sh\ntouch '" << mark.string() << "'\nexit 1\n";
  }
  fs::permissions(bin / "soffice", fs::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
  // A fixture with the code and slide count it must give. The looping row also has the hidden
  // slide of the first one, which shows that the loop wins.
  struct Row {
    const char* name;
    fx::PptxOptions options;
    int code;
    int slides;
  };
  const Row rows[] = {
      {"hidden", {3, 2, 0, false}, 110, 3},
      {"sound", {3, 0, 2, false}, 109, 3},
      {"looping", {3, 2, 0, true}, 111, 0},  // the loop is read before the slides
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Fixture(std::string(row.name) + ".pptx", row.options);
    EXPECT_EQ(CheckPptxFile(path).result, row.code);
    // Starts at -1, so that a count of 0 proves the function wrote it.
    int slides = -1;
    EXPECT_EQ(Change(1, path, 19, &slides), row.code);
    EXPECT_EQ(slides, row.slides);
    // No page file is made for a refused presentation.
    EXPECT_FALSE(fs::exists(m_dir / row.name / "Slide1.bmp"));
  }
  // The export finds this soffice, or the rows would have given 102, yet has not started it: .pptx
  // files are checked without conversion.
  EXPECT_FALSE(fs::exists(mark));
  const PptxCheck plain = CheckPptxFile(Fixture("plain.pptx", {}));
  EXPECT_EQ(plain.result, 0);
  EXPECT_EQ(plain.slideCount, 3);
  // Starts like a zip entry but has no directory of entries, so opening the archive fails.
  ASSERT_TRUE(fx::WriteFile((m_dir / "broken.pptx").string(), "PK\x03\x04 not a zip"));
  EXPECT_EQ(CheckPptxFile((m_dir / "broken.pptx").string()).result, 107);
  int slides = -1;
  EXPECT_EQ(Change(1, (m_dir / "broken.pptx").string(), 19, &slides), 107);
  // A file that is not there is noticed before the checks, hence 104 and not 107.
  EXPECT_EQ(Change(1, (m_dir / "missing.pptx").string(), 19, &slides), 104);
  // Read without the lock: no export here succeeded, so no checking thread was started.
  EXPECT_TRUE(g_recorder.calls.empty());
}

TEST_F(SlidexChecks, RefusalsBeforeAnyExport) {
  const std::string plain = Fixture("plain.pptx", {});
  int slides = -1;
  // A type above 0 needs a callback; the count is left alone then.
  char16_t buffer[260] = {};
  // Returns before the output folder is used, so nothing is written to it.
  EXPECT_EQ(ChangePptFile(1, Utf8ToWide(plain).c_str(), u"/tmp/", buffer, 19, nullptr, &slides), 103);
  EXPECT_EQ(slides, -1);
  // No soffice on PATH.
  ::setenv("PATH", m_dir.c_str(), 1);
  // The count is written as 0 here, unlike in the refusal above.
  EXPECT_EQ(Change(1, plain, 19, &slides), 102);
  EXPECT_EQ(slides, 0);
  ::setenv("PATH", m_path.c_str(), 1);
  // ParsePptFile: ".pptx" is looked for case-sensitively.
  for (const auto& [path, old] : std::vector<std::pair<std::u16string, int>>{
           {u"/a/b.pptx", 0}, {u"/a/A.PPTX", 1}, {u"/a/b.ppt", 1}, {u"", 1}}) {
    int flag = -1;
    EXPECT_EQ(ParsePptFile(path.c_str(), &flag), 1);
    EXPECT_EQ(flag, old) << WideToUtf8(path);
  }
}

TEST_F(SlidexLibreOffice, SlidesExportedAndChecked) {
  // This clock moves when the test advances it, so a slow machine cannot run into the limit for
  // missing pages.
  auto clock = std::make_shared<palvo::msgwin::ManualClock>();
  palvo::slidex::SetClock(clock);
  const std::string a = Fixture("a.pptx", {});
  const std::string folder = m_dir.string() + "/a/";
  const std::string folderNoSlash = m_dir.string() + "/a";
  // What the hook does when page 1 is reported, on the checking thread and before that thread
  // looks for page 2.
  enum class OnFirst { Nothing, Stop, LosePages, Replace };
  struct Row {
    const char* name;
    OnFirst onFirst;
    std::vector<Call> expected;
  };
  const Row rows[] = {
      {"all pages",
       OnFirst::Nothing,
       {{5, 0, folder, 0},
        {5, 2, "Slide1.bmp", 1},
        {5, 2, "Slide2.bmp", 2},
        {5, 2, "Slide3.bmp", 3},
        {5, 3, "(null)", 0}}},
      {"stopped during checking",
       OnFirst::Stop,
       {{5, 0, folder, 0}, {5, 2, "Slide1.bmp", 1}, {5, 3, "(null)", 0}}},
      {"a page that never comes",
       OnFirst::LosePages,
       {{5, 0, folder, 0}, {5, 2, "Slide1.bmp", 1}, {5, 3, "(null)", 0}}},
      {"replaced while checking",
       OnFirst::Replace,
       {{5, 0, folder, 0}, {5, 2, "Slide1.bmp", 1}, {5, 3, "(null)", 0}}},
  };
  // The replacement is a presentation that gets refused. It starts no thread, so the calls
  // recorded are those of the first job.
  const std::string hidden = Fixture("hidden.pptx", {3, 2, 0, false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      std::lock_guard lock(g_recorder.mutex);
      g_recorder.calls.clear();
      // The row's action is copied into the hook; the rest is captured by reference and outlives
      // the checking thread, which is waited for at the end of each turn.
      g_recorder.onCall = [&, how = row.onFirst](const Call& c) {
        if (c.code != 2 || c.number != 1) return;
        if (how == OnFirst::Stop) StopChangePpt(5);
        if (how == OnFirst::LosePages || how == OnFirst::Replace) {
          // Without pages 2 and 3 the thread has to keep looking. In the replace case this holds
          // it in its loop until the second export tells it to quit.
          fs::remove(folder + "Slide2.bmp");
          fs::remove(folder + "Slide3.bmp");
        }
        // The time of page 1 was taken before this callback, so 31 seconds have passed when page 2
        // is found missing, and the limit of 30 is reached.
        if (how == OnFirst::LosePages) clock->Advance(kMissingPageLimit + 1s);
      };
    }
    int slides = -1;
    ASSERT_EQ(Change(5, a, 19, &slides), 0);
    EXPECT_EQ(slides, 3);
    // The pages are all there when the call returns.
    if (row.onFirst == OnFirst::Nothing) {
      for (int n = 1; n <= 3; ++n) EXPECT_TRUE(fs::exists(folder + "Slide" + std::to_string(n) + ".bmp"));
    }
    if (row.onFirst == OnFirst::Replace) {
      // The same job id again: the old checking thread is stopped and ended
      // first (its code 3 comes), then the new export runs.
      {
        std::unique_lock lock(g_recorder.mutex);
        // Two calls mean that code 0 and page 1 are recorded and the hook has removed the files.
        // Replacing the job earlier could end it before page 1 was reported.
        g_recorder.cv.wait(lock, [] { return g_recorder.calls.size() >= 2; });
      }
      int again = -1;
      EXPECT_EQ(Change(5, hidden, 19, &again), 110);
    }
    EXPECT_EQ(Calls(), row.expected);
    // The next turn clears the recorder and exports under the same id, so this thread has to be
    // finished.
    WaitForCheckingThreads();
    // Page 1 survives in each row; the replacing export works in a folder named after its own
    // source. 1280 pixels are a 16:9 slide 13.33 inches wide at 96 dpi.
    const std::string width = RunCommand("identify -format %w '" + folder + "Slide1.bmp'");
    EXPECT_EQ(width, "1280");
  }

  // Type 0: a slide-show file named after the whole source name.
  std::u16string name;
  int slides = -1;
  // The job id 0 is as good as any other, and the name comes back through the buffer.
  ASSERT_EQ(Change(0, a, 0, &slides, &name), 0);
  EXPECT_EQ(name, u"a.pptx.ppt");
  EXPECT_EQ(slides, 3);
  // This is how the file command describes the binary container of old Office files, so the result
  // is a real .ppt and not a renamed .pptx.
  EXPECT_NE(RunCommand("file -b '" + m_dir.string() + "/a.pptx.ppt'").find("Composite Document File"),
            std::string::npos);
}
