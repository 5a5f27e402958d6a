// The real viewer: Kronel with LibreOffice under Xvfb, showing a three-slide
// presentation (two click effects on slide 2) inside a Qt host widget. The
// host is a child of the test (forked before any Qt), steered line by line
// through pipes, so that the test can kill it at the end and see Kronel and
// its LibreOffice go with it. This starts LibreOffice once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DocFixtures.h"
#include "Slidora.h"
#include "ViewerProtocol.h"
#include "XSession.h"

using namespace palvo::viewer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace mw = palvo::msgwin;

namespace {

// Real time under Xvfb: ten times what LibreOffice's start and a step take.
constexpr auto kStartLimit = 300s;
constexpr auto kStepLimit = 30s;
// Kronel and LibreOffice end within a second of the host: ten times that.
constexpr auto kEndLimit = 10s;

void WriteLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
}

// The host: a Qt widget whose native window the show goes into; what it
// receives goes to out as "msg <message> <wParam> <lParam>" lines.
[[noreturn]] void Host(int in, int out, const std::string& file) {
  int argc = 1;
  char name[] = "SlidoraLibreOffice_host";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget host;
  host.setAttribute(Qt::WA_NativeWindow);
  host.setStyleSheet("background: #303030");
  host.resize(800, 600);
  host.show();
  for (int i = 0; i < 1000 && !(host.windowHandle() && host.windowHandle()->isExposed()); ++i) {
    app.processEvents(QEventLoop::AllEvents, 10);
  }
  const mw::Handle window = mw::CreateCallbackWindow([&host, out](mw::Message& m) {
    const std::string line =
        "msg " + std::to_string(m.message) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
    QMetaObject::invokeMethod(
        &host, [out, line] { WriteLine(out, line); }, Qt::QueuedConnection);
  });
  mw::SetNativeWindow(window, host.winId());
  WriteLine(out, "window " + std::to_string(host.winId()));
  int id = 0;
  const std::u16string path = QString::fromStdString(file).toStdU16String();
  const int opened = OpenPptFile(&id, window, 0, 0, 800, 600, path.c_str());
  WriteLine(out, "open " + std::to_string(opened));
  QSocketNotifier commands(in, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&commands, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n <= 0) std::_Exit(0);
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      const std::string command = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (command == "next") WriteLine(out, "dopage " + std::to_string(DoPage(id, 1)));
    }
  });
  app.exec();
  std::_Exit(0);
}

class HostProcess {
 public:
  bool Start(const std::string& file) {
    int toHost[2], fromHost[2];
    if (pipe2(toHost, O_CLOEXEC) != 0 || pipe2(fromHost, O_CLOEXEC) != 0) return false;
    m_pid = fork();
    if (m_pid == 0) {
      close(toHost[1]);
      close(fromHost[0]);
      Host(toHost[0], fromHost[1], file);
    }
    close(toHost[0]);
    close(fromHost[1]);
    m_in = toHost[1];
    m_out = fromHost[0];
    return m_pid > 0;
  }
  ~HostProcess() {
    Kill();
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
  }
  void Send(const std::string& line) { WriteLine(m_in, line); }
  // The next line that starts with prefix (lines before it are kept in
  // Seen), or empty at the limit.
  std::string Expect(const std::string& prefix, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (std::size_t eol; (eol = m_buffer.find('\n')) != std::string::npos;) {
        std::string line = m_buffer.substr(0, eol);
        m_buffer.erase(0, eol + 1);
        m_seen.push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) return {};
      m_buffer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::vector<std::string> TakeSeen() { return std::exchange(m_seen, {}); }
  void Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_buffer;
  std::vector<std::string> m_seen;
};

std::string Msg(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  return "msg " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam);
}
std::string PageReport(int page, int shown) {
  return Msg(WM_RET_PAGE_NUM, static_cast<std::uint64_t>((shown << 16) | page), gpNext);
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return !text.empty() && close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Processes whose command line contains text.
std::vector<pid_t> Find(const std::string& text) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid != getpid() && CommandLine(pid).find(text) != std::string::npos && Running(pid))
      out.push_back(pid);
  }
  return out;
}

TEST(SlidoraLibreOffice, LiveShowStepsInAQtHostAndEndsWithIt) {
  const char* bin = std::getenv("PALVO_BIN_DIR");
  ASSERT_TRUE(bin);
  palvotest::XSession x(1024, 768);
  ASSERT_TRUE(x.Ready()) << x.Error();
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("PALVO_SLIDE_VIEWER", (fs::path(bin) / "Kronel").c_str(), 1);
  const fs::path dir = fs::temp_directory_path() / ("palvo-live-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Kronel's private folders go here: none may be left at the end.
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  const fs::path run = dir / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  const std::string file = (dir / "live show.pptx").string();
  palvo::docfixtures::PptxOptions options;
  options.slides = 3;
  options.effectsSlide = 2;
  ASSERT_TRUE(palvo::docfixtures::WritePptx(file, options));

  HostProcess host;
  ASSERT_TRUE(host.Start(file));
  const std::string window = host.Expect("window ", 60s).substr(7);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(host.Expect("open ", kStartLimit), "open 0") << testing::PrintToString(host.TakeSeen());
  // The first report: page 1 and three slides.
  ASSERT_FALSE(host.Expect(Msg(WM_RET_TOTAL_PAGE_NUM, 3, 0), kStartLimit).empty())
      << testing::PrintToString(host.TakeSeen());
  host.TakeSeen();
  // Kronel and its LibreOffice, for the end: by this test's own file and
  // private folder (other tests may run theirs).
  const auto viewers = Find(file);
  ASSERT_EQ(viewers.size(), 1u);
  const auto offices = Find(tmp.string());
  ASSERT_FALSE(offices.empty());

  struct Step {
    std::string report;
    bool userInputBefore;  // the user's own clicks and keys go to the show first
  } steps[] = {{PageReport(2, 0), false},
               {PageReport(2, 1), false},
               {PageReport(2, 2), true},
               {PageReport(3, 0), false}};
  for (const auto& step : steps) {
    if (step.userInputBefore) {
      // Nothing of this may move the show: the next report must still be the next step.
      x.Click(window, 400, 300);
      x.Key({"Return", "space", "Next"});
    }
    host.Send("next");
    ASSERT_EQ(host.Expect("dopage ", kStepLimit), "dopage 1");
    ASSERT_FALSE(host.Expect("msg 1226 ", kStepLimit).empty())
        << step.report << testing::PrintToString(host.TakeSeen());
    const auto seen = host.TakeSeen();
    EXPECT_EQ(seen.back(), step.report) << testing::PrintToString(seen);
    ASSERT_FALSE(host.Expect(Msg(WM_SUB_PAGE_OVER, 0, 0), kStepLimit).empty())
        << testing::PrintToString(host.TakeSeen());
    if (step.report == PageReport(2, 2)) {
      ASSERT_TRUE(
          x.Screenshot(window, (fs::path(bin).parent_path() / "screenshots/viewer/live-show.png").string()));
    }
  }
  host.Send("next");
  ASSERT_FALSE(host.Expect(Msg(WM_SUB_PAGE_OVER, 0, 1), kStepLimit).empty())
      << testing::PrintToString(host.TakeSeen());

  host.Kill();
  const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
  const auto anyLeft = [&] {
    for (pid_t pid : viewers)
      if (Running(pid)) return true;
    for (pid_t pid : offices)
      if (Running(pid)) return true;
    return false;
  };
  while (anyLeft() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(anyLeft());
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(tmp)) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
  unsetenv("TMPDIR");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Without an X11 host window or display, Kronel ends before it reports a
// window: OpenPptFile answers 4 and the GUI keeps its page pictures.
TEST(SlidoraLibreOffice, WithoutX11TheAnswerIsFour) {
  const char* bin = std::getenv("PALVO_BIN_DIR");
  ASSERT_TRUE(bin);
  setenv("PALVO_SLIDE_VIEWER", (fs::path(bin) / "Kronel").c_str(), 1);
  const fs::path dir = fs::temp_directory_path() / ("palvo-nox-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "show.pptx").string();
  ASSERT_TRUE(palvo::docfixtures::WritePptx(file, palvo::docfixtures::PptxOptions{}));
  const std::u16string path = QString::fromStdString(file).toStdU16String();
  struct Case {
    const char* what;
    std::uint64_t nativeWindow;
    const char* display;
  } cases[] = {{"no native window", 0, ":0"}, {"no display", 0x2a00007, nullptr}};
  for (const auto& c : cases) {
    if (c.display) {
      setenv("DISPLAY", c.display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    const mw::Handle host = mw::CreateCallbackWindow([](mw::Message&) {});
    mw::SetNativeWindow(host, c.nativeWindow);
    int id = 0;
    EXPECT_EQ(OpenPptFile(&id, host, 0, 0, 800, 600, path.c_str()), kSlidoraNoViewer) << c.what;
    EXPECT_EQ(id, 0) << c.what;
    mw::DestroyWindow(host);
  }
  unsetenv("DISPLAY");
  fs::remove_all(dir);
}

}  // namespace
