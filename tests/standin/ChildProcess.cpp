/*
 * Spawns a program with its standard streams redirected, exchanges lines with it, ends it, and
 * tells whether it listens on a loopback port. The constructor leaves the pid and the parent's
 * pipe and socket ends in the object, where -1 means there is none. StartOnFreePort hands a port
 * to StartOnPort, which polls Alive and ListensOn until the child holds the listener or time runs
 * out. Alive and Stop can both reap the child and clear the pid, so the exit status goes to
 * whichever sees the end first.
 */
#include "ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace standin {

namespace {
// A child gets this long to end after SIGTERM.
constexpr auto kStopGrace = std::chrono::seconds(3);
}  // namespace

// Failure throws nothing and shows as Running() being false. After a failed spawn m_stdout is
// still set, and ReadLine meets the end of output there.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool captureStdout, bool feedStdin,
                           const std::string& stderrPath) {
  int pipeFds[2];
  // O_CLOEXEC keeps these descriptors out of the spawned program; the dup2 copies on 0 and 1 lack
  // the flag and survive the exec.
  if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  int inputFds[2] = {-1, -1};
  if (feedStdin && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feedStdin) {
    posix_spawn_file_actions_adddup2(&actions, inputFds[1], STDIN_FILENO);
    // The child reads; only the parent writes.
    ::shutdown(inputFds[0], SHUT_RD);
  }
  if (captureStdout) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The spawn call finds the end of the arguments by this null pointer.
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) m_pid = pid;
  // The child has its own copies by now. A write end left open in the parent would keep ReadLine
  // from seeing the end of output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  m_stdout = pipeFds[0];
  if (feedStdin) {
    ::close(inputFds[1]);
    m_stdin = inputFds[0];
  }
}

ChildProcess::~ChildProcess() {
  // The child is ended before its pipe closes, so it does not lose its reader while still shutting
  // down.
  Stop();
  if (m_stdout >= 0) ::close(m_stdout);
  CloseStdin();
}

bool ChildProcess::WriteLine(const std::string& line) {
  if (m_stdin < 0) return false;
  const std::string bytes = line + "\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take part of the bytes, so each round goes on from done. After a failure midway the
    // child may have part of the line.
    const ssize_t n = ::send(m_stdin, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::CloseStdin() {
  if (m_stdin < 0) return;
  ::close(m_stdin);
  // The -1 turns a second call, such as the destructor's, into a no-op.
  m_stdin = -1;
}

// Bytes read beyond the line feed wait in m_pending. After a read of "a\nb\nc", two calls return
// "a" and "b" without reading again, and "c" stays until its line feed arrives.
bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto end = m_pending.find('\n');
    if (end != std::string::npos) {
      line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return true;
    }
    // Worked out anew each round, so a child that sends single bytes cannot stretch the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || m_stdout < 0) return false;
    pollfd p{m_stdout, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
    // Zero bytes is the end of output. Text without a final line feed stays in m_pending and is
    // not returned.
    if (n == 0) {
      ::close(m_stdout);
      m_stdout = -1;
    }
    if (n <= 0) return false;
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::Alive() {
  if (m_pid <= 0) return false;
  int status = 0;
  // With WNOHANG the result is 0 while the child runs. Getting the pid back means it was reaped,
  // so m_pid is cleared before the system can reuse the number.
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_pid = -1;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

int ChildProcess::Stop() {
  // Also the case after Alive has reaped the child; ExitCode then has the status.
  if (m_pid <= 0) return -1;
  ::kill(m_pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  pid_t done = 0;
  while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Still 0 means the grace ran out. SIGKILL cannot be caught, so the wait may block.
  if (done == 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays 0, which lets bind choose a free port; getsockname then reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::unique_ptr<ChildProcess> StartOnPort(const std::function<std::vector<std::string>(int)>& prepare,
                                          std::chrono::milliseconds limit, int port,
                                          const std::string& stderrPath) {
  auto child = std::make_unique<ChildProcess>(prepare(port), false, false, stderrPath);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The child's own listener: if another process took the port first,
  // the child fails to bind (nginx keeps trying for a while) and a
  // connection would reach the other one.
  while (child->Alive() && std::chrono::steady_clock::now() < deadline) {
    if (ListensOn(child->Pid(), port)) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Returning null destroys the child object, which stops the process before another attempt.
  return nullptr;
}

std::unique_ptr<ChildProcess> StartOnFreePort(const std::function<std::vector<std::string>(int)>& prepare,
                                              std::chrono::milliseconds limit, int& port,
                                              const std::string& stderrPath) {
  // Each attempt has the full limit: with 2 seconds, five attempts can wait about 10.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = FreeLoopbackPort();
    if (auto child = StartOnPort(prepare, limit, port, stderrPath)) return child;
  }
  return nullptr;
}

bool ListensOn(pid_t pid, int port) {
  // The inodes of the listening TCP sockets on 127.0.0.1:port ("0A" is
  // LISTEN in /proc/net/tcp), then whether one of them is among the
  // process's descriptors.
  char local[32];
  // The table prints the address as a hexadecimal word in the machine's byte order, here
  // little-endian, and the port in normal order: port 8080 gives "0100007F:1F90".
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (address == local && state == "0A") inodes.insert("socket:[" + inode + "]");
  }
  if (inodes.empty()) return false;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    // A socket's link reads like "socket:[12345]", the form stored above. A descriptor closed
    // meanwhile sets error and is skipped.
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && inodes.count(target.string()) > 0) return true;
  }
  return false;
}

bool PortAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace standin
