/*
 * Runs one child program in a process group of its own and waits for it with a time limit and a
 * way to cancel from another thread. Start returns once the exec is known to have worked or
 * failed; Poll, Wait and Kill then lead to the child being reaped. A set m_end means exactly that,
 * so they check it first: after reaping, the id may belong to another process and must not be
 * signalled.
 */
#include "office/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace palvo::office {

// A name with a slash is tested as it stands; otherwise the first match in PATH wins. Empty means
// not found.
std::string FindProgram(const std::string& name) {
  const auto executable = [](const std::string& path) {
    struct stat st {};
    // Folders usually carry the execute bit too, hence the test for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string folders = path;
  size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // An empty entry would mean the current folder: never searched.
    if (!folder.empty() && folder[0] == '/') {
      const std::string candidate = folder + "/" + name;
      if (executable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Nothing here reads this counter back, so a Cancel made before Wait is not lost. Non-blocking
// keeps the write in Cancel from ever hanging.
Process::Process() { m_cancelfd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

Process::~Process() {
  if (m_pid > 0 && !m_end) Kill();
  if (m_pidfd >= 0) ::close(m_pidfd);
  if (m_cancelfd >= 0) ::close(m_cancelfd);
}

// Entries of extraEnv are "NAME=value" and replace inherited ones of the same name. Descriptors in
// keepFds stay open in the child. A false return leaves its reason in error, if given.
bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                    const std::string& outputPath, std::string* error, const std::vector<int>& keepFds) {
  const auto fail = [&](const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
  };
  if (m_pid > 0 || argv.empty()) return fail("nothing to start", EINVAL);
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    bool replaced = false;
    for (const auto& x : extraEnv) {
      const size_t n = x.find('=');
      // Equal length up to the '=' is required, so "PATH=x" replaces PATH but not PATHEXT.
      if (eq && n != std::string::npos && static_cast<size_t>(eq - *e) == n && x.compare(0, n, *e, n) == 0) {
        replaced = true;
      }
    }
    if (!replaced) envStrings.emplace_back(*e);
  }
  for (const auto& x : extraEnv) envStrings.push_back(x);
  std::vector<char*> env;
  // Pointers are taken only once the vector is complete; growing it later would move the strings
  // and leave them dangling.
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);

  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = outputPath.empty()
                      ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                      : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) {
    // Saved at once, because close may change errno.
    const int err = errno;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return fail("cannot open the child's input or output", err);
  }
  // Tells Start whether the exec worked. Both ends close on exec, so success shows as end of file,
  // while a failed exec sends its errno through.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(in);
    ::close(out);
    return fail("pipe", err);
  }
  const pid_t parent = ::getpid();
  // fork rather than posix_spawn: the parent-death signal can only be set in
  // the child itself, between fork and exec.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call would never trigger the signal, so its id is
    // compared with the one taken before the fork. The signal follows the forking thread, which
    // must therefore outlive the child.
    if (::getppid() != parent) ::_exit(127);  // the parent is gone already
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (int fd : keepFds) {
      if (fd > 2) ::fcntl(fd, F_SETFD, 0);
    }
    // Blocked signals are inherited across exec, so the child is given an empty mask.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(args[0], args.data(), env.data());
    const int err = errno;
    [[maybe_unused]] ssize_t w = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  const int forkErr = errno;
  ::close(in);
  ::close(out);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fail("fork", forkErr);
  }
  // Also set here, so that a kill of the group right after Start finds it.
  ::setpgid(pid, pid);
  int childErr = 0;
  ssize_t n;
  // Blocks until the exec is decided. The parent's own write end had to be closed first, or end of
  // file would never come.
  do {
    n = ::read(report[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  m_pid = pid;
  m_end.reset();
  m_exitCode = -1;
  if (m_pidfd >= 0) ::close(m_pidfd);
  // On failure this is -1, and Wait falls back to looking at intervals.
  m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // The child has already left through _exit(127); it is reaped here, so no zombie remains.
  if (n == sizeof childErr) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    m_end = End::Exited;
    m_exitCode = 127;
    return fail("cannot start " + argv[0], childErr);
  }
  return true;
}

bool Process::Reaped(int status) {
  if (WIFEXITED(status)) {
    m_exitCode = WEXITSTATUS(status);
    m_end = End::Exited;
  } else {
    // The exit code keeps the -1 set by Start.
    m_end = End::Signalled;
  }
  return true;
}

std::optional<Process::End> Process::Poll() {
  if (m_pid <= 0) return std::nullopt;
  if (m_end) return m_end;
  // Looked at without reaping first: while the child is a zombie its id,
  // and so its group's, cannot be taken by another process, so what it left
  // in its group is killed safely before it is reaped.
  siginfo_t info{};
  // With WNOHANG a child still running also gives 0 but leaves si_pid at zero, which is why info
  // is cleared first.
  if (::waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != m_pid) {
    return std::nullopt;
  }
  ::kill(-m_pid, SIGKILL);
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  Reaped(status);
  return m_end;
}

// A limit of 0 looks once and then kills. The call returns only after the child is reaped.
std::optional<Process::End> Process::Wait(std::chrono::milliseconds limit) {
  if (m_pid <= 0) return std::nullopt;
  if (m_end) return m_end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the deadline and the cancel, so a child that has already ended reports its own
    // result.
    if (Poll()) return m_end;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      KillAndReap();
      // KillAndReap does not set m_end; each caller must do so right after, or a later Poll would
      // go on using the old id.
      m_end = End::TimedOut;
      return m_end;
    }
    pollfd fds[2] = {{m_pidfd, POLLIN, 0}, {m_cancelfd, POLLIN, 0}};
    // Without a pid descriptor (an old kernel) the wait looks again every 50 ms.
    const int timeout = static_cast<int>(m_pidfd >= 0 ? left.count() : std::min<long>(left.count(), 50));
    // The cancel descriptor keeps its place in the array even when it is passed alone, so fds[1]
    // below is right in both cases. An interrupted poll simply goes round again with the time
    // left.
    const int r = ::poll(m_pidfd >= 0 ? fds : fds + 1, m_pidfd >= 0 ? 2 : 1, timeout);
    if (r > 0 && (fds[1].revents & POLLIN)) {
      KillAndReap();
      m_end = End::Cancelled;
      return m_end;
    }
  }
}

// Touches only the descriptor, not m_pid or m_end, so it can be called while another thread is in
// Wait, which does the killing.
void Process::Cancel() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(m_cancelfd, &one, sizeof one);
}

// Changes m_end without a lock, so unlike Cancel it belongs to the thread that waits.
void Process::Kill() {
  if (m_pid <= 0 || m_end) return;
  KillAndReap();
  m_end = End::Cancelled;
}

void Process::KillAndReap() {
  ::kill(-m_pid, SIGKILL);
  ::kill(m_pid, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught, so this blocks just until the child is gone; a signal to the caller
  // only repeats the call.
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace palvo::office
