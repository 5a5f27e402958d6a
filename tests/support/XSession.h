#pragma once

// An X server of the test's own: Xvfb on the first free display, for the
// checks that need a real window system (drags, pointer input from
// xdotool). The server tells its display number through -displayfd once it
// accepts connections; the session waits for that, with a limit, instead of
// sleeping. The destructor stops it (SIGTERM, then SIGKILL).
//
//   palvotest::XSession x;
//   ASSERT_TRUE(x.Ready()) << x.Error();
//   setenv("DISPLAY", x.Display().c_str(), 1);  // before the QApplication
//
// A desktop on it when a test wants one: StartWindowManager (openbox) and
// StartTray (trayer, a system tray), each ready when it owns its X
// selection ("WM_S0", "_NET_SYSTEM_TRAY_S0"), which the small program
// palvo-xselection tells (the window manager also once it frames a probe
// window); both end before the server.
// A window of another process (StartColourWindow: one colour, its
// _NET_WM_PID set) for the screen captures; StartEventWindow's prints the
// input it gets.
// Input goes through xdotool (Xdotool, Type, Key, Click, Drag, Activate; windows
// found with FindWindows), pictures through ImageMagick's import
// (Screenshot). KillServer drops the display under its clients.
//
// The process that starts a session owns it; not thread-safe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace palvotest {

class XSession {
 public:
  // One screen of width x height at 24 bits; no TCP listener, no reset
  // when the last client leaves.
  explicit XSession(int width = 1280, int height = 1024,
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    Start(width, height, limit);
  }
  ~XSession() { Stop(); }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return !m_display.empty(); }
  // ":<number>"; empty unless ready.
  const std::string& Display() const { return m_display; }
  // Why it is not ready (the server's own error output included).
  const std::string& Error() const { return m_error; }

  // Runs a client of this display to its end (DISPLAY set for it only);
  // its exit code, -1 when it could not start or a signal ended it.
  int Run(std::vector<std::string> argv) const { return Spawn(std::move(argv), -1, true); }

  // Like Run, with the client's standard output in *out (trailing line
  // break removed).
  int Output(std::vector<std::string> argv, std::string* out) const {
    out->clear();
    char name[] = "/tmp/palvo-xout-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return -1;
    const int rc = Spawn(argv, fd, true);
    close(fd);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    unlink(name);
    *out = text.str();
    while (!out->empty() && out->back() == '\n') out->pop_back();
    return rc;
  }

  // openbox as the window manager, ready once it owns "WM_S0" and has
  // framed a probe window: a window mapped between the two can stay
  // unmanaged and unseen for good.
  bool StartWindowManager(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!StartDesktopClient({"openbox", "--sm-disable"}, "WM_S0", limit)) return false;
    // Each try maps a new probe and waits up to a second for its frame.
    while (Run({XSelectionProgram(), m_display, "--managed"}) != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        m_error = "openbox did not manage a window in time";
        return false;
      }
    }
    return true;
  }
  // trayer as the system tray along the top edge, ready once it owns the
  // tray selection of screen 0.
  bool StartTray(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return StartDesktopClient({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                               "--height", "24", "--SetDockType", "true", "--transparent", "false"},
                              "_NET_SYSTEM_TRAY_S0", limit);
  }
  // Whether a client of this display owns the selection.
  bool SelectionOwned(const std::string& selection) const {
    return Run({XSelectionProgram(), m_display, selection}) == 0;
  }

  // A window of one colour (0xRRGGBB) at x, y in a process of its own, with
  // its _NET_WM_PID, ready once the server mapped it; ends with the session.
  // Its process id, or -1.
  pid_t StartColourWindow(int x, int y, int width, int height, std::uint32_t colour,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    int fds[2];
    if (!Ready() || pipe2(fds, O_CLOEXEC) != 0) return -1;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", colour & 0xFFFFFFu);
    const int pid = Spawn({HelperProgram("palvo-xcolourwindow"), m_display, std::to_string(x),
                           std::to_string(y), std::to_string(width), std::to_string(height), hex},
                          fds[1], false);
    close(fds[1]);
    if (pid <= 0) {
      close(fds[0]);
      m_error = "cannot start palvo-xcolourwindow";
      return -1;
    }
    m_clients.push_back(pid);
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (said.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (said != "ready\n") {
      m_error = "the colour window did not come up";
      return -1;
    }
    return pid;
  }

  // A colour window that prints its input events (palvo-xcolourwindow's
  // "events" lines), ready once mapped; ends with the session. Its process
  // id and the read end of its output (for ReadLine), or -1 for both.
  std::pair<pid_t, int> StartEventWindow(int x, int y, int width, int height, std::uint32_t colour,
                                         std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    int fds[2];
    if (!Ready() || pipe2(fds, O_CLOEXEC) != 0) return {-1, -1};
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", colour & 0xFFFFFFu);
    const int pid = Spawn({HelperProgram("palvo-xcolourwindow"), m_display, std::to_string(x),
                           std::to_string(y), std::to_string(width), std::to_string(height), hex, "events"},
                          fds[1], false);
    close(fds[1]);
    if (pid <= 0) {
      close(fds[0]);
      return {-1, -1};
    }
    m_clients.push_back(pid);
    if (ReadLine(fds[0], limit) != "ready") {
      close(fds[0]);
      m_error = "the event window did not come up";
      return {-1, -1};
    }
    return {pid, fds[0]};
  }
  // The next line of a helper's output without its line break; empty when
  // none came within the limit. Reads byte by byte, so nothing of the next
  // line is taken.
  static std::string ReadLine(int fd, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char c = 0;
      if (read(fd, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  // xdotool with the arguments; true when it ends with 0.
  bool Xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return Run(std::move(args)) == 0;
  }
  // Types text into the focused window, key by key.
  bool Type(const std::string& text) const { return Xdotool({"type", "--delay", "30", "--", text}); }
  // Presses keys ("Tab", "Return", "alt+Down") in the focused window.
  bool Key(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"key", "--clearmodifiers", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(std::move(args));
  }
  // The visible windows whose title matches the regular expression, as X
  // window ids (decimal, as xdotool prints them); with pid, only that
  // process's windows.
  std::vector<std::string> FindWindows(const std::string& title, pid_t pid = 0) const {
    std::vector<std::string> args = {"xdotool", "search", "--onlyvisible"};
    if (pid > 0) args.insert(args.end(), {"--pid", std::to_string(pid)});
    args.insert(args.end(), {"--name", title});
    std::string out;
    Output(args, &out);
    std::vector<std::string> ids;
    std::stringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.push_back(line);
    }
    return ids;
  }
  // Raises and focuses the window, waiting until it has the focus.
  bool Activate(const std::string& window) const { return Xdotool({"windowactivate", "--sync", window}); }
  // Clicks the left button at x, y of the window (window coordinates). One
  // xdotool run, so the server moves the pointer before it takes the press;
  // no --sync, which with --window waits 15 s for a move when the pointer
  // is there already (a second click on the same button).
  bool Click(const std::string& window, int x, int y) const {
    return Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  }
  // Drags with the left button through the points of the window (window
  // coordinates): moves to the first, presses, moves through the others in
  // order and releases at the last. One xdotool run, so the server takes
  // every step in order; a short pause after each step lets a client that
  // reads while it runs see every move as its own event.
  bool Drag(const std::string& window, const std::vector<std::pair<int, int>>& points) const {
    if (points.empty()) return false;
    std::vector<std::string> args;
    auto moveTo = [&](const std::pair<int, int>& p) {
      args.insert(args.end(), {"mousemove", "--window", window, std::to_string(p.first),
                               std::to_string(p.second), "sleep", "0.005"});
    };
    moveTo(points.front());
    args.insert(args.end(), {"mousedown", "1", "sleep", "0.005"});
    for (size_t i = 1; i < points.size(); ++i) moveTo(points[i]);
    args.insert(args.end(), {"mouseup", "1"});
    return Xdotool(std::move(args));
  }
  // A PNG of the window ("root" for the whole screen) through ImageMagick's
  // import; makes the folder.
  bool Screenshot(const std::string& window, const std::string& file) const {
    const std::string::size_type slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) Run({"mkdir", "-p", file.substr(0, slash)});
    return Run({"import", "-window", window, file}) == 0;
  }

  // The server goes at once (SIGKILL), as when a session is dropped: every
  // client loses its display. The desktop's clients end on their own.
  void KillServer() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }

  void Stop() {
    // The desktop's clients first, newest first, while their server runs.
    while (!m_clients.empty()) {
      EndProcess(m_clients.back());
      m_clients.pop_back();
    }
    if (m_pid > 0) EndProcess(m_pid);
    m_pid = -1;
    m_display.clear();
    if (!m_errorFile.empty()) unlink(m_errorFile.c_str());
    m_errorFile.clear();
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  }

  // SIGTERM, then SIGKILL after 10 s; reaps it.
  static void EndProcess(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static std::string XSelectionProgram() { return HelperProgram("palvo-xselection"); }
  // A helper beside the test programs' shared libraries, else beside the
  // running program, else on PATH.
  static std::string HelperProgram(const std::string& name) {
    const char* bin = std::getenv("PALVO_BIN_DIR");
    if (bin != nullptr) {
      const std::string path = std::string(bin) + "/" + name;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      std::string path(self, static_cast<std::size_t>(length));
      path = path.substr(0, path.rfind('/') + 1) + name;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    return name;
  }

  // Starts argv on this display with its output in the session's error
  // file; with wait, runs it to its end and answers its exit code (-1 when
  // it could not start or a signal ended it), else answers its process id.
  int Spawn(std::vector<std::string> argv, int outFd, bool wait) const {
    if (!Ready() || argv.empty()) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + m_display);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    if (!wait) return pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool StartDesktopClient(std::vector<std::string> argv, const std::string& selection,
                          std::chrono::milliseconds limit) {
    if (!Ready()) return false;
    const int pid = Spawn(argv, -1, false);
    if (pid <= 0) {
      m_error = "cannot start " + argv[0];
      return false;
    }
    m_clients.push_back(pid);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!SelectionOwned(selection)) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        m_clients.pop_back();
        m_error = argv[0] + " ended before it owned " + selection;
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        m_error = argv[0] + " did not own " + selection + " in time";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  void Start(int width, int height, std::chrono::milliseconds limit) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      m_error = std::string("pipe: ") + std::strerror(errno);
      return;
    }
    // The server writes to descriptor 3 of its own; dup2 clears the
    // close-on-exec flag there.
    constexpr int kDisplayFd = 3;
    char errorTemplate[] = "/tmp/palvo-xvfb-XXXXXX";
    const int errorFd = mkstemp(errorTemplate);
    if (errorFd >= 0) {
      m_errorFile = errorTemplate;
      fcntl(errorFd, F_SETFD, FD_CLOEXEC);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fds[1] == kDisplayFd) {
      // Move it aside first, so that the dup2 below really happens.
      posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd + 1);
      posix_spawn_file_actions_adddup2(&actions, kDisplayFd + 1, kDisplayFd);
    } else {
      posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    }
    if (errorFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
      posix_spawn_file_actions_adddup2(&actions, errorFd, STDOUT_FILENO);
    }
    // No auto-repeat (-r): on a loaded machine a fake key held past the
    // repeat delay would arrive twice.
    std::vector<std::string> argv = {
        "Xvfb",      "-displayfd", std::to_string(kDisplayFd),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset",
        "-r"};
    std::vector<char*> args = Pointers(argv);
    const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (errorFd >= 0) close(errorFd);
    if (rc != 0) {
      m_pid = -1;
      m_error = std::string("cannot start Xvfb: ") + std::strerror(rc);
      close(fds[0]);
      return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (number.empty() || number.back() != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;  // the server ended before it was ready
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
      std::ifstream in(m_errorFile);
      std::stringstream text;
      text << in.rdbuf();
      m_error = "Xvfb did not become ready: " + text.str();
      Stop();
      return;
    }
    number.pop_back();
    m_display = ":" + number;
  }

  pid_t m_pid = -1;
  std::vector<pid_t> m_clients;  // openbox, trayer
  std::string m_display;
  std::string m_error;
  std::string m_errorFile;
};

}  // namespace palvotest
