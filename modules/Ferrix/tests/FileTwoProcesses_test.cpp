// Files between two modules in two processes: this process sends, a child
// (this program re-run with PALVO_FERRIX_CHILD set) receives. The child reads
// its commands from standard input and prints every report it gets; the
// received files are compared byte for byte with the sent ones.

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FerrixTestSupport.h"

namespace ferrix::test {
namespace {

constexpr char kChildFlag[] = "PALVO_FERRIX_CHILD";

// One report as a line of the child: tab-separated fields.
std::string EventLine(const Event& e) {
  return "event\t" + std::to_string(e.id) + "\t" + e.file + "\t" + std::to_string(e.number) + "\t" +
         std::to_string(e.code) + "\t" + std::to_string(e.trans) + "\t" + e.path + "\t" + e.url;
}

bool ParseEventLine(const std::string& line, Event& e) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 8 || fields[0] != "event") return false;
  e = Event{std::stoi(fields[1]),
            fields[2],
            std::stoll(fields[3]),
            std::stoi(fields[4]),
            std::stoi(fields[5]),
            fields[6],
            fields[7]};
  return true;
}

std::mutex g_childOut;

void ChildPrint(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_childOut);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The receiving process. Commands, one a line:
//   listen                                   -> "listening <port>"
//   accept <media> <file> <save path>
//   relay <media> <relay port>
//   peer <media> <role> <peer port> <relay port>
//   quit                                     -> "bye"
TEST(FerrixChildSide, DISABLED_Run) {
  if (!std::getenv(kChildFlag)) GTEST_SKIP() << "started by FerrixTwoProcesses only";
  Side side;
  side.reports.SetSink([](const Event& e) { ChildPrint(EventLine(e)); });
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, media;
    in >> command;
    if (command == "quit") break;
    if (command == "listen") {
      ASSERT_GT(side.ListenOnFreePort(), 0);
      ChildPrint("listening " + std::to_string(side.ListenPort()));
    } else if (command == "accept") {
      std::string file, save;
      in >> media >> file >> save;
      side.Accept(media, file, save);
    } else if (command == "relay") {
      int relay = 0;
      in >> media >> relay;
      side.RelayChannel(media, relay);
    } else if (command == "peer") {
      int role = 0, peer = 0, relay = 0;
      in >> media >> role >> peer >> relay;
      side.CreateChannel(media, PeerInfo(role, peer, relay));
    } else {
      ADD_FAILURE() << "unknown command: " << line;
    }
  }
  side.reports.SetSink(nullptr);
  ChildPrint("bye");
}

std::string OwnProgram() {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The child as this process sees it: its reports gathered in reports.
class ChildSide {
 public:
  ChildSide() {
    ::setenv(kChildFlag, "1", 1);
    m_child = std::make_unique<standin::ChildProcess>(
        std::vector<std::string>{OwnProgram(), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=FerrixChildSide.DISABLED_Run"},
        true, true);
    ::unsetenv(kChildFlag);
    m_reader = std::thread([this] { ReadLines(); });
  }
  ~ChildSide() {
    if (!m_quit) Quit();
    m_stop = true;
    m_reader.join();
  }

  void Send(const std::string& command) { EXPECT_TRUE(m_child->WriteLine(command)) << command; }
  // The port the child's module listens on; 0 when it never said.
  int Listen() {
    Send("listen");
    int port = 0;
    reports.WaitFor([&] {
      std::lock_guard<std::mutex> lock(m_mutex);
      port = m_listenPort;
      return port > 0;
    });
    return port;
  }
  // Ends the child's module and the child; true when it said goodbye and
  // exited cleanly (its own checks and the sanitizers found nothing).
  bool Quit() {
    m_quit = true;
    Send("quit");
    m_child->CloseStdin();
    const bool bye = reports.WaitFor([&] {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_bye;
    });
    const bool ended = reports.WaitFor([&] { return !m_child->Alive(); });
    return bye && ended && m_child->ExitCode() == 0;
  }

  Reports reports;

 private:
  void ReadLines() {
    std::string line;
    while (!m_stop && !m_child->OutputEnded()) {
      if (!m_child->ReadLine(line, 100ms)) continue;
      Event event;
      if (ParseEventLine(line, event)) {
        reports.Add(std::move(event));
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (line.rfind("listening ", 0) == 0) m_listenPort = std::atoi(line.c_str() + 10);
        if (line == "bye") m_bye = true;
      }
      reports.Add(Event{});  // wakes the waits on the fields above
    }
  }

  std::unique_ptr<standin::ChildProcess> m_child;
  std::thread m_reader;
  std::atomic<bool> m_stop{false};
  bool m_quit = false;
  std::mutex m_mutex;
  int m_listenPort = 0;
  bool m_bye = false;
};

struct TwoProcessCase {
  const char* name;
  bool peerToPeer;
  bool encrypted;
};

void PrintTo(const TwoProcessCase& c, std::ostream* os) { *os << c.name; }

class FerrixTwoProcesses : public FileRelay, public ::testing::WithParamInterface<TwoProcessCase> {};

// Files of one byte, one relay block, two blocks and ten blocks and one byte
// of the route, queued on one channel: each follows the one before and
// arrives whole, with begin, progress, end and finish on both sides.
TEST_P(FerrixTwoProcesses, QueuedFilesArriveWholeInTheOtherProcess) {
  const TwoProcessCase c = GetParam();
  const std::size_t block = c.peerToPeer ? 1048576 : 65507;
  struct File {
    std::string id;
    std::string content;
  };
  const std::size_t sizes[] = {1, 65507, 2 * block, 10 * block + 1};
  std::vector<File> files;
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    files.push_back(
        {std::string(c.name) + "-" + std::to_string(i), Pattern(sizes[i], static_cast<unsigned>(i + 7))});
  const std::string media = std::string("two-") + c.name;

  Side alice;
  ChildSide bob;
  for (const File& f : files) {
    WriteFile(m_dir / (f.id + ".bin"), f.content);
    bob.Send("accept " + media + " " + f.id + " " + (m_dir / (f.id + "-in.bin")));
  }
  if (c.peerToPeer) {
    ASSERT_GT(alice.ListenOnFreePort(), 0);
    const int bobPort = bob.Listen();
    ASSERT_GT(bobPort, 0);
    // Both ends open at about the same time, as the server tells them.
    bob.Send("peer " + media + " 0 " + std::to_string(alice.ListenPort()) + " " +
             std::to_string(RelayPort()));
    alice.CreateChannel(media, PeerInfo(1, bobPort, RelayPort()));
  } else {
    bob.Send("relay " + media + " " + std::to_string(RelayPort()));
    alice.RelayChannel(media, RelayPort());
  }
  for (const File& f : files) alice.SendFile(media, f.id, m_dir / (f.id + ".bin"), c.encrypted);

  const std::vector<int> expected = {msg::kOnFileTransBegin, msg::kOnFileTransProgress, msg::kOnFileTransEnd,
                                     msg::kEndTransFile};
  for (const File& f : files) {
    SCOPED_TRACE(f.id);
    ASSERT_TRUE(alice.reports.WaitEvent(f.id, msg::kEndTransFile));
    ASSERT_TRUE(bob.reports.WaitEvent(f.id, msg::kEndTransFile));
    EXPECT_TRUE(ReadFile(m_dir / (f.id + "-in.bin")) == f.content) << "received file differs";
    EXPECT_FALSE(fs::exists(m_dir / (f.id + "-in.bin.bk")));
    EXPECT_EQ(alice.reports.Ids(f.id), expected);
    // The block that completes a file is answered with the finish, not a progress.
    std::vector<int> received = expected;
    if (f.content.size() <= block) received.erase(received.begin() + 1);
    EXPECT_EQ(bob.reports.Ids(f.id), received);
    const Event begin = bob.reports.First(f.id, msg::kOnFileTransBegin);
    EXPECT_EQ(begin.number, static_cast<std::int64_t>(f.content.size()));
    EXPECT_EQ(begin.code, 2);
    EXPECT_EQ(bob.reports.First(f.id, msg::kEndTransFile).path, m_dir / (f.id + "-in.bin"));
  }
  // On loopback no dial really fails: a peer channel never falls back.
  if (c.peerToPeer) {
    EXPECT_TRUE(m_server.Connections("file").empty()) << "the channel fell back to the relay";
  }
  EXPECT_TRUE(bob.Quit()) << "the receiving process did not end cleanly";
}

INSTANTIATE_TEST_SUITE_P(Table, FerrixTwoProcesses,
                         ::testing::Values(TwoProcessCase{"Relay", false, false},
                                           TwoProcessCase{"RelayEncrypted", false, true},
                                           TwoProcessCase{"Peer", true, false},
                                           TwoProcessCase{"PeerEncrypted", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrix::test
