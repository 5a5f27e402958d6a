#pragma once

// A child program that a test starts on loopback: spawned with its standard
// output on a pipe, stopped with SIGTERM (then SIGKILL) when the object goes.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class ChildProcess {
 public:
  // argv[0] is the program's path. Standard output goes to the pipe that
  // ReadLine reads, or with captureStdout false to /dev/null. With
  // feedStdin the child's standard input comes from WriteLine (a socket
  // pair, so a child that is gone costs a false, never a SIGPIPE);
  // otherwise it is inherited. Standard error goes to stderrPath when one
  // is named (created or truncated), else it is inherited.
  explicit ChildProcess(const std::vector<std::string>& argv, bool captureStdout = true,
                        bool feedStdin = false, const std::string& stderrPath = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return m_pid > 0; }
  // Whether it was started and has not ended yet.
  bool Alive();
  pid_t Pid() const { return m_pid; }
  // One line of the child's standard output, without its line feed; false
  // when none came in time or the pipe closed.
  bool ReadLine(std::string& line, std::chrono::milliseconds limit);
  // Whether ReadLine saw the end of the child's standard output.
  bool OutputEnded() const { return m_stdout < 0; }
  // One line (a line feed is added) to the child's standard input; false
  // when it was not fed or cannot take it.
  bool WriteLine(const std::string& line);
  // Ends the child's standard input.
  void CloseStdin();
  // SIGTERM, a short wait, SIGKILL; returns the exit status (-1 unknown).
  int Stop();
  // The exit status once Alive has seen the child end; -1 before that or
  // when a signal ended it.
  int ExitCode() const { return m_exitCode; }

 private:
  pid_t m_pid = -1;
  int m_stdout = -1;
  int m_stdin = -1;
  int m_exitCode = -1;
  std::string m_pending;
};

// A port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

// Starts a server program on a free 127.0.0.1 port: for each of a few tries
// (another process may take the port meanwhile) picks a port, lets prepare
// write the program's configuration for it and give its command line, and
// waits up to limit for the child to listen on it. Null when it never came up;
// port is the one it listens on.
std::unique_ptr<ChildProcess> StartOnFreePort(const std::function<std::vector<std::string>(int)>& prepare,
                                              std::chrono::milliseconds limit, int& port,
                                              const std::string& stderrPath = {});
// The same on the one port given: null when the child does not listen on
// it within limit (the port is taken, or the child failed).
std::unique_ptr<ChildProcess> StartOnPort(const std::function<std::vector<std::string>(int)>& prepare,
                                          std::chrono::milliseconds limit, int port,
                                          const std::string& stderrPath = {});
// Whether something accepts TCP connections on 127.0.0.1:port.
bool PortAccepts(int port);
// Whether the process itself holds a socket listening on 127.0.0.1:port.
bool ListensOn(pid_t pid, int port);

}  // namespace standin
