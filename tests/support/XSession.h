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
// The process that starts a session owns it; not thread-safe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
  int Run(std::vector<std::string> argv) const {
    if (!Ready() || argv.empty()) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + m_display);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    m_display.clear();
    if (!m_errorFile.empty()) unlink(m_errorFile.c_str());
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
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
    std::vector<std::string> argv = {
        "Xvfb",      "-displayfd", std::to_string(kDisplayFd),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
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
  std::string m_display;
  std::string m_error;
  std::string m_errorFile;
};

}  // namespace palvotest
