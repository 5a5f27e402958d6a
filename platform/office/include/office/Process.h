#pragma once

// Child programs of the document libraries: the office suite and the printer
// driver. A child is started from an argument vector (never through a shell)
// in a process group of its own, and dies with this process (a parent-death
// signal). When it is cancelled, runs past its limit, or its owner goes, the
// whole group is killed and the child is reaped: nothing outlives its job.
//
// The parent-death signal is tied to the thread that called Start: start a
// child from a thread that outlives it (the job's own thread).
//
// Any thread; one Process object is used by one thread at a time, except
// Cancel, which any thread may call.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace palvo::office {

// The program's path when name is found as an executable file in one of the
// folders of PATH (a name with a "/" is taken as it is); empty otherwise.
std::string FindProgram(const std::string& name);

class Process {
 public:
  enum class End {
    Exited,     // ExitCode tells how
    Signalled,  // ended by a signal nobody here sent
    TimedOut,   // killed at its limit
    Cancelled,  // killed through Cancel
  };

  Process();
  ~Process();  // kills the group and reaps the child when it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts argv[0] (a path) with argv. extraEnv entries ("NAME=value") are
  // added to the inherited environment. Standard output and error go to
  // outputPath when one is named, else to /dev/null; standard input is
  // /dev/null. keepFds are descriptors the child inherits under their own
  // numbers (close-on-exec ones included: the flag is cleared in the child
  // alone, so no other child started meanwhile gets them). False, with error
  // set, when the program cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
             const std::string& outputPath = {}, std::string* error = nullptr,
             const std::vector<int>& keepFds = {});
  // Waits for the end, at most limit; kills the group at the limit or on
  // Cancel. Nothing when the child was not started.
  std::optional<End> Wait(std::chrono::milliseconds limit);
  // The end without waiting: nothing while the child runs.
  std::optional<End> Poll();
  // Ends a running Wait (or the next one) with Cancelled. Any thread.
  void Cancel();
  // Kills the group now and reaps the child (Cancelled).
  void Kill();

  pid_t Pid() const { return m_pid; }
  int ExitCode() const { return m_exitCode; }

 private:
  void KillAndReap();
  bool Reaped(int status);

  pid_t m_pid = -1;
  int m_pidfd = -1;
  int m_cancelfd = -1;  // eventfd
  int m_exitCode = -1;
  std::optional<End> m_end;
};

}  // namespace palvo::office
