// The login to a shown contact list: build/bin/Palvo (offscreen) logs in
// by itself as alice against the loopback stand-in whose dataset gives her
// 5,000 friends in 200 groups, timed from the program's start until its
// test probe reports the friends tab listing all 200 groups. There is no
// peer doing the same work: the figure is the program's own against the
// goal (under 2 s). The probe is asked to look every 20 ms, and the time is
// the one it took the snapshot at (the monotonic clock every process
// shares), so a time is late by at most that period. Needs a build with
// PALVO_GUI_PROBE.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Json.h"
#include "PairedBench.h"
#include "StandinClient.h"

namespace {

namespace fs = std::filesystem;

// A login that takes this long is broken, not slow.
constexpr auto kPatience = std::chrono::seconds(120);
constexpr auto kPoll = std::chrono::milliseconds(5);
// How often the probe looks at the windows here.
constexpr const char* kProbePeriodMs = "20";
constexpr double kGoalMs = 2000;
constexpr long long kAlice = 5000000101;

// alice and her friends in groups, in the stand-in's dataset form.
std::string Dataset(int groups, int perGroup) {
  std::ostringstream out;
  out << R"({"users":[{"account":"alice","password":"alice-pw","id":)" << kAlice
      << R"(,"nickname":"Alice","authtype":1})";
  for (int i = 0; i < groups * perGroup; ++i) {
    out << R"(,{"account":"u)" << i << R"(","password":"pw","id":)" << kAlice + 1 + i
        << R"(,"nickname":"Friend )" << i << R"(","authtype":1})";
  }
  out << R"(],"public_groups":[],"friend_groups":{")" << kAlice << R"(":[)";
  for (int g = 0; g < groups; ++g) {
    out << (g ? "," : "") << R"({"id":)" << 201 + g << R"(,"name":"Group )" << g << R"(","friends":[)";
    for (int u = 0; u < perGroup; ++u)
      out << (u ? "," : "") << R"({"id":)" << kAlice + 1 + g * perGroup + u << R"(,"comment":""})";
    out << "]}";
  }
  out << R"(]},"crowds":[],"discussions":[],"offline":{}})";
  return out.str();
}

// When the probe saw the friends tab listing this many rows (collapsed
// groups), in monotonic ms; 0 when it has not yet.
long long FriendsListedAt(const fs::path& probe, int groups) {
  std::ifstream in(probe);
  std::stringstream text;
  text << in.rdbuf();
  const standin::json::ParseResult parsed = standin::json::Parse(text.str());
  if (!parsed.error.empty()) return 0;
  for (const standin::json::Value& window : parsed.value["windows"].Items()) {
    for (const standin::json::Value& list : window["lists"].Items()) {
      if (list["objectName"].Str() == "lbFriends" && static_cast<int>(list["rows"].Items().size()) == groups)
        return parsed.value["capturedAt"].Int();
    }
  }
  return 0;
}

long long MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double LoginOnce(const fs::path& root, int groups) {
  setenv("PALVO_GUI_PROBE", (root / "probe.json").c_str(), 1);
  setenv("PALVO_GUI_PROBE_PERIOD_MS", kProbePeriodMs, 1);
  fs::remove(root / "probe.json");
  const auto start = std::chrono::steady_clock::now();
  const long long startMs = MonotonicMs();
  standin::ChildProcess palvo({standin::BinDir() + "/Palvo"}, false, false, (root / "palvo.err").string());
  double seconds = -1;
  while (palvo.Alive() && std::chrono::steady_clock::now() < start + kPatience) {
    if (const long long listed = FriendsListedAt(root / "probe.json", groups); listed > 0) {
      seconds = static_cast<double>(listed - startMs) / 1000.0;
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  palvo.Stop();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int groups = options.tiny ? 5 : 200;
  const int perGroup = options.tiny ? 5 : 25;
  const int runs = options.tiny ? 1 : 5;

  std::string folder = (fs::temp_directory_path() / "bench-friends-login-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  const fs::path root = folder;
  for (const char* sub : {"data/Palvo", "config", "runtime"}) fs::create_directories(root / sub);
  chmod((root / "runtime").c_str(), 0700);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  std::ofstream(root / "dataset.json") << Dataset(groups, perGroup);

  std::vector<double> times;
  {
    standin::StandinProcess server({"signalling", "db", "imstatus", "webmgr", "media", "chat"},
                                   {"--dataset", (root / "dataset.json").string()});
    if (server.Ready()) {
      // The data folder learns the server's address; alice's login is saved.
      standin::ChildProcess setter(
          {standin::BinDir() + "/palvo-driver", "--data", (root / "data/Palvo").string()}, false, true);
      setter.WriteLine("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(server.Port("signalling")));
      setter.WriteLine("quit");
      setter.CloseStdin();
      for (int i = 0; i < 2000 && setter.Alive(); ++i) std::this_thread::sleep_for(kPoll);
      standin::ChildProcess seed({standin::BinDir() + "/palvo-demo-seed", "alice", "alice-pw"}, false);
      for (int i = 0; i < 2000 && seed.Alive(); ++i) std::this_thread::sleep_for(kPoll);
      for (int i = 0; i < runs; ++i) {
        const double seconds = LoginOnce(root, groups);
        if (seconds < 0) break;
        times.push_back(seconds);
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const bool failed = times.size() != static_cast<size_t>(runs);
  if (failed)
    std::printf(
        "bench_friends_login: the friends tab did not list alice's groups (a build without "
        "PALVO_GUI_PROBE?)\n");
  std::vector<double> ms;
  for (const double seconds : times) ms.push_back(seconds * 1000);
  palvo::bench::Table table(options);
  table.Figure("start and login to " + std::to_string(groups * perGroup) + " friends listed", "ms", ms,
               palvo::bench::Goal::AtMost, kGoalMs, failed);
  return table.Finish("bench_friends_login");
}
