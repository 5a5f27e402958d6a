// A child process (this program re-run with --crash-child) faults on a pool
// thread; the parent checks the report it leaves.
#include "CrashReport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/Functor.h"
#include "base/ThreadPool.h"

namespace {

namespace fs = std::filesystem;

__attribute__((no_sanitize("address", "undefined"), noinline)) void Fault() {
  // Read through a volatile: GCC's optimiser refuses a store to a constant
  // address it can see (-Warray-bounds).
  volatile std::uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

[[noreturn]] void CrashChild(const char* dataDir) {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  hubrix::InstallCrashHandlers(dataDir);
  Fundara::ThreadPool pool(1);
  pool.Post(Fundara::callback::MakeFunctor(&Fault), 0, true);
  std::this_thread::sleep_for(std::chrono::seconds(30));
  _exit(3);  // not reached when the fault is reported
}

int RunChild(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "HubrixCrash_test", "--crash-child", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CrashReport, FaultOnAPoolThreadLeavesAReport) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("hubrix-crash-" + std::to_string(rd()));
  fs::create_directories(dir);
  int status = RunChild(dir.string());
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  fs::path report = dir / "crash" / "HubrixCrash_test.rpt";
  ASSERT_TRUE(fs::exists(report));
  struct stat st {};
  ASSERT_EQ(stat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = Read(report);
  for (const char* part : {"Signal: 11 SIGSEGV", "Fault address: 0000000000000010",
                           "RIP:", "Backtrace:", "Module List:", "HubrixCrash_test"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_FALSE(fs::exists(dir / "crash" / "HubrixCrash_test.rpt.rotate"));

  // A second crash keeps the first report as .rotate.
  RunChild(dir.string());
  EXPECT_TRUE(fs::exists(dir / "crash" / "HubrixCrash_test.rpt.rotate"));
  EXPECT_EQ(Read(dir / "crash" / "HubrixCrash_test.rpt.rotate"), text);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--crash-child") == 0) CrashChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
