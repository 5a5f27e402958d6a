// Child programs: limits, cancel and owner destruction kill the whole group,
// and the child is always reaped.
#include "office/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using palvo::office::FindProgram;
using palvo::office::Process;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Gone, or a zombie waiting for init: either way it runs no more.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() &&
         (text[paren + 2] == 'Z' || text[paren + 2] == 'X');
}

// The child itself must not even be a zombie: this process reaped it.
bool Reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A shell that starts a grandchild and writes its pid into a file.
struct Family {
  fs::path folder;
  fs::path pidFile;
  Family() {
    char pattern[] = "/tmp/palvo-process-XXXXXX";
    folder = ::mkdtemp(pattern);
    pidFile = folder / "grandchild";
  }
  ~Family() { fs::remove_all(folder); }
  std::vector<std::string> Argv() const {
    return {"/bin/sh", "-c",
            "sleep 1000 & echo $! > " + pidFile.string() + ".tmp; mv " + pidFile.string() + ".tmp " +
                pidFile.string() + "; wait"};
  }
  pid_t Grandchild() const {
    // The shell writes the file at once; this waits for it, not for a time.
    for (int i = 0; i < 10000 && !fs::exists(pidFile); ++i) std::this_thread::sleep_for(1ms);
    std::ifstream in(pidFile);
    pid_t pid = -1;
    in >> pid;
    return pid;
  }
};

}  // namespace

TEST(OfficeProcess, EveryEndKillsTheGroupAndReaps) {
  enum class How { Limit, Cancel, Owner };
  struct Row {
    const char* name;
    How how;
    Process::End expected;
  };
  const Row rows[] = {
      {"at its limit", How::Limit, Process::End::TimedOut},
      {"on cancel from another thread", How::Cancel, Process::End::Cancelled},
      {"when the owner goes", How::Owner, Process::End::Cancelled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Family family;
    pid_t child = -1, grandchild = -1;
    {
      Process p;
      ASSERT_TRUE(p.Start(family.Argv()));
      child = p.Pid();
      grandchild = family.Grandchild();
      ASSERT_GT(grandchild, 0);
      EXPECT_FALSE(p.Poll());
      if (row.how == How::Limit) {
        EXPECT_EQ(p.Wait(100ms), row.expected);
      } else if (row.how == How::Cancel) {
        std::thread canceller([&] { p.Cancel(); });
        EXPECT_EQ(p.Wait(600s), row.expected);
        canceller.join();
      }
      if (row.how != How::Owner) {
        EXPECT_TRUE(Reaped(child));
      }
    }
    EXPECT_TRUE(Reaped(child));
    for (int i = 0; i < 10000 && !Ended(grandchild); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(Ended(grandchild));
  }
}

TEST(OfficeProcess, ExitCodesAndStartFailures) {
  Process ok;
  ASSERT_TRUE(ok.Start({"/bin/sh", "-c", "exit 3"}));
  EXPECT_EQ(ok.Wait(600s), Process::End::Exited);
  EXPECT_EQ(ok.ExitCode(), 3);

  Process missing;
  std::string error;
  EXPECT_FALSE(missing.Start({"/nonexistent/program"}, {}, {}, &error));
  EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);

  // The environment entries reach the child; output goes to the named file.
  Family family;
  const fs::path out = family.folder / "out";
  Process env;
  ASSERT_TRUE(env.Start({"/bin/sh", "-c", "echo \"$PALVO_PROCESS_TEST\""}, {"PALVO_PROCESS_TEST=seen"}, out));
  EXPECT_EQ(env.Wait(600s), Process::End::Exited);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "seen");
}

TEST(OfficeProcess, KeptDescriptorsReachTheChildAlone) {
  int kept[2], other[2];
  ASSERT_EQ(pipe2(kept, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(other, O_CLOEXEC), 0);
  Family family;
  const fs::path out = family.folder / "fds";
  const std::string probe = "for fd in " + std::to_string(kept[1]) + " " + std::to_string(other[1]) +
                            "; do if [ -e /proc/self/fd/$fd ]; then echo $fd; fi; done";
  Process child;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", probe}, {}, out, nullptr, {kept[1]}));
  EXPECT_EQ(child.Wait(600s), Process::End::Exited);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, std::to_string(kept[1]));
  EXPECT_FALSE(std::getline(in, line));
  // The parent's copy keeps its flag.
  EXPECT_NE(fcntl(kept[1], F_GETFD) & FD_CLOEXEC, 0);
  for (int fd : {kept[0], kept[1], other[0], other[1]}) close(fd);
}

TEST(OfficeProcess, FindProgramSearchesPathOnly) {
  EXPECT_EQ(FindProgram("sh").empty(), false);
  EXPECT_EQ(FindProgram("palvo-no-such-program"), "");
  EXPECT_EQ(FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(FindProgram(""), "");
}
