// The named lock within one process, against a child process (this program
// started again with a flag) and in its two folders.
#include "namedlock/NamedLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace fs = std::filesystem;
using palvo::namedlock::LockFolder;
using palvo::namedlock::NamedLock;
using namespace std::chrono_literals;

namespace {

// Environment variable that carries the lock name and data folder to the child, separated by a
// newline.
constexpr const char* kChildFlag = "PALVO_NAMEDLOCK_CHILD";
constexpr const char* kGuestName = "{F0F567D0-340C-435C-8D85-467301CA8D05}";

// A fresh folder per test holding the runtime folder and the data folder;
// XDG_RUNTIME_DIR points into it (a child inherits it).
class NamedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/palvo-namedlock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_oldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  }
  void TearDown() override {
    if (m_oldRuntime) {
      ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  std::string Runtime() const { return (m_root / "run").string(); }
  std::string Data() const { return (m_root / "data").string(); }

  fs::path m_root;
  // Empty when the variable was not set at all, so TearDown can tell "unset it" from "restore an
  // empty value".
  std::optional<std::string> m_oldRuntime;
};

// readlink does not terminate its result, so the string is built from the returned length. A
// failure gives an empty string.
std::string OwnProgram() {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// This program again, holding the lock named by the flag; it says "held" (or
// why not) and then obeys "release" ("released") until its input ends.
class LockHolderChild {
 public:
  // The variable is set just before the child starts and removed right after, so the child
  // inherits it but later code in this process does not see it. The child's arguments select the
  // single disabled test that plays the holder; without the extra flag GoogleTest would leave it
  // out.
  LockHolderChild(const std::string& name, const std::string& dataFolder) {
    ::setenv(kChildFlag, (name + "\n" + dataFolder).c_str(), 1);
    m_child = std::make_unique<standin::ChildProcess>(
        std::vector<std::string>{OwnProgram(), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=NamedLockChildSide.DISABLED_Hold"},
        true, true);
    ::unsetenv(kChildFlag);
  }
  // The next line of the child that is not GoogleTest's own.
  std::string Next() {
    std::string line;
    while (m_child->ReadLine(line, 60s)) {
      // Only lines with this prefix are answers; "lock: held" is returned as "held".
      if (line.rfind("lock: ", 0) == 0) return line.substr(6);
    }
    // Returned once a read fails, so the caller's comparison fails with a readable text.
    return "(no answer)";
  }
  void Send(const std::string& line) { ASSERT_TRUE(m_child->WriteLine(line)); }
  standin::ChildProcess& Process() { return *m_child; }

 private:
  std::unique_ptr<standin::ChildProcess> m_child;
};

// Polls every 5 ms and gives up after 60 s, so a child that never ends fails the test instead of
// hanging it.
bool WaitUntilEnded(standin::ChildProcess& child) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (child.Alive()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The child's half of the process tests. The DISABLED_ prefix keeps it out of ordinary runs, and
// without the variable it skips itself.
TEST(NamedLockChildSide, DISABLED_Hold) {
  const char* flag = std::getenv(kChildFlag);
  if (flag == nullptr) GTEST_SKIP() << "started by NamedLockTest only";
  const std::string spec = flag;
  const auto cut = spec.find('\n');
  NamedLock lock;
  std::string error;
  // Everything before the first newline is the lock name, everything after it the data folder.
  const auto result = lock.TryAcquire(spec.substr(0, cut), spec.substr(cut + 1), &error);
  // std::endl flushes the line, which matters because the parent waits for it before going on. The
  // error text is empty when the lock is merely held elsewhere.
  std::cout << "lock: " << (result == NamedLock::Result::Acquired ? "held" : "not held " + error)
            << std::endl;
  std::string line;
  // Ends when the input is closed; the lock, if still held, then goes with its object.
  while (std::getline(std::cin, line)) {
    if (line == "release") {
      lock.Release();
      std::cout << "lock: released" << std::endl;
    }
  }
}

// flock locks belong to the open file, and each TryAcquire opens the file anew, so two objects
// conflict even inside one process.
TEST_F(NamedLockTest, OneHolderAtATimeWithinTheProcess) {
  NamedLock first;
  ASSERT_EQ(first.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
  EXPECT_TRUE(first.Held());
  // Braces and hyphens are not escaped, so this name appears unchanged in the file name.
  EXPECT_TRUE(fs::exists(fs::path(Runtime()) / "Palvo" / (std::string(kGuestName) + ".lock")));

  NamedLock second;
  EXPECT_EQ(second.TryAcquire(kGuestName, Data()), NamedLock::Result::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(NamedLock::IsHeld(kGuestName, Data()));
  // Other names are free.
  EXPECT_EQ(second.TryAcquire("other", Data()), NamedLock::Result::Acquired);

  first.Release();
  EXPECT_FALSE(NamedLock::IsHeld(kGuestName, Data()));
  {
    NamedLock scoped;
    EXPECT_EQ(scoped.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
    // A move keeps it held.
    NamedLock moved = std::move(scoped);
    EXPECT_TRUE(moved.Held());
    // The probe is a third object and finds the lock held although its first owner was moved from.
    EXPECT_TRUE(NamedLock::IsHeld(kGuestName, Data()));
  }
  // Both objects left scope: the moved-to one closed the descriptor, the moved-from one had
  // nothing to close.
  EXPECT_FALSE(NamedLock::IsHeld(kGuestName, Data()));
}

TEST_F(NamedLockTest, NamesMapToOneFileEachInsideTheFolder) {
  // Names that a careless escape would merge, or that would leave the folder.
  const std::vector<std::string> names = {"a/b", "a%2Fb", "..", ".", "a b", "a.b"};
  // All locks stay held together, so two names sharing one file would show up as a refused second
  // lock.
  std::vector<NamedLock> locks(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string error;
    EXPECT_EQ(locks[i].TryAcquire(names[i], Data(), &error), NamedLock::Result::Acquired)
        << names[i] << error;
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(Runtime()) / "Palvo")) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++files;
  }
  // One file per name: ".." for example is stored as "%2E%2E.lock", an ordinary file inside the
  // folder.
  EXPECT_EQ(files, names.size());
  EXPECT_EQ(fs::directory_iterator(m_root / "run")->path().filename(), "Palvo");

  // Lengths 0 and 201 lie just outside the accepted 1 to 200 bytes.
  for (const std::string& bad : {std::string(), std::string(201, 'x')}) {
    NamedLock lock;
    std::string error;
    EXPECT_EQ(lock.TryAcquire(bad, Data(), &error), NamedLock::Result::Error);
    EXPECT_FALSE(error.empty());
  }
}

// An unset, empty or relative runtime folder is passed over in favour of the data folder, which is
// used as it is, with no "Palvo" below it.
TEST_F(NamedLockTest, FolderFallsBackToTheDataFolder) {
  struct Case {
    const char* runtime;  // null: unset
    fs::path expected;
  };
  const Case cases[] = {
      {nullptr, m_root / "data"},
      {"", m_root / "data"},
      {"relative/run", m_root / "data"},
  };
  for (const Case& c : cases) {
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The slash added here must be trimmed from the result.
    EXPECT_EQ(LockFolder(Data() + "/"), c.expected.string());
    // Destroyed at the end of each round, which frees the lock for the next one: all three cases
    // use the same file.
    NamedLock lock;
    ASSERT_EQ(lock.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
    EXPECT_TRUE(fs::exists(c.expected / (std::string(kGuestName) + ".lock")));
  }
  ::setenv("XDG_RUNTIME_DIR", (Runtime() + "/").c_str(), 1);
  // The trailing slash is trimmed before "/Palvo" is added, so no double slash appears.
  EXPECT_EQ(LockFolder(Data()), Runtime() + "/Palvo");

  // Neither folder: an error, not a lock file in the working folder.
  ::unsetenv("XDG_RUNTIME_DIR");
  NamedLock lock;
  std::string error;
  // LockFolder returns an empty string here, which TryAcquire refuses as not absolute before it
  // touches the file system.
  EXPECT_EQ(lock.TryAcquire(kGuestName, "", &error), NamedLock::Result::Error);
  EXPECT_FALSE(error.empty());
}

// The first child gives the lock up on request; the second is killed while holding it, so only the
// system can drop it. Waiting for each answer of the child fixes the order of the steps between
// the two processes.
TEST_F(NamedLockTest, AnotherProcessHoldsUntilReleaseOrDeath) {
  {
    LockHolderChild child(kGuestName, Data());
    ASSERT_EQ(child.Next(), "held");
    NamedLock mine;
    EXPECT_EQ(mine.TryAcquire(kGuestName, Data()), NamedLock::Result::HeldElsewhere);
    child.Send("release");
    ASSERT_EQ(child.Next(), "released");
    EXPECT_EQ(mine.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
    // Now the child is the one refused.
    mine.Release();
  }
  {
    LockHolderChild child(kGuestName, Data());
    ASSERT_EQ(child.Next(), "held");
    ASSERT_TRUE(NamedLock::IsHeld(kGuestName, Data()));
    ::kill(child.Process().Pid(), SIGKILL);
    // kill only sends the signal; the lock is free once the process has ended and its descriptors
    // are closed.
    ASSERT_TRUE(WaitUntilEnded(child.Process()));
    NamedLock mine;
    EXPECT_EQ(mine.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
  }
}

// The child starts while this process holds the lock. An inherited descriptor would share the same
// open file and keep the lock after Release, so this test depends on the descriptor being
// close-on-exec.
TEST_F(NamedLockTest, ProgramsStartedByTheHolderDoNotKeepIt) {
  NamedLock mine;
  ASSERT_EQ(mine.TryAcquire(kGuestName, Data()), NamedLock::Result::Acquired);
  // A new instance started while the lock is held, as a restart does.
  LockHolderChild child(kGuestName, Data());
  // Only the beginning is compared, because error text may follow it.
  ASSERT_EQ(child.Next().rfind("not held", 0), 0u);
  mine.Release();
  // The child has not been told to end, so a lock kept through it would be seen here.
  EXPECT_FALSE(NamedLock::IsHeld(kGuestName, Data()));
}

}  // namespace
