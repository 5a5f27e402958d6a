// The program's start-up: build/bin/Palvo on Qt's offscreen platform with a
// fresh data folder, timed from its start to the login window's first
// expose (the moment it is on the screen, which the test probe notes on the
// monotonic clock every process shares, so the time does not wait for a
// probe period), and its resident memory then. There is no peer doing the
// same work: the figures are the program's own (median of the runs),
// against goals of our own: on the screen within 2 s, in under 150 MB.
// Needs a build with PALVO_GUI_PROBE.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A start that takes this long is broken, not slow.
constexpr auto kPatience = std::chrono::seconds(120);
constexpr double kStartGoalMs = 2000;
constexpr double kMemoryGoalMb = 150;
// How often the probe file is looked at.
constexpr auto kPoll = std::chrono::milliseconds(5);

// kB of the process's resident set now (VmRSS), 0 when unknown.
long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// When the probe saw the login window first exposed (monotonic ms), 0 when
// it has not yet.
long long LoginWindowExposedAt(const fs::path& probe) {
  std::ifstream in(probe);
  std::stringstream text;
  text << in.rdbuf();
  const standin::json::ParseResult parsed = standin::json::Parse(text.str());
  if (!parsed.error.empty()) return 0;
  for (const standin::json::Value& window : parsed.value["windows"].Items())
    if (window["class"].Str() == "TLoginForm") return window["exposedAt"].Int();
  return 0;
}

long long MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Result {
  double seconds = -1;
  long rssKb = 0;
};

Result StartOnce() {
  Result result;
  std::string folder = (fs::temp_directory_path() / "bench-gui-startup-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return result;
  const fs::path root = folder;
  for (const char* sub : {"data", "config", "runtime"}) fs::create_directories(root / sub);
  chmod((root / "runtime").c_str(), 0700);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  setenv("PALVO_GUI_PROBE", (root / "probe.json").c_str(), 1);
  {
    const auto start = std::chrono::steady_clock::now();
    const long long startMs = MonotonicMs();
    standin::ChildProcess palvo({standin::BinDir() + "/Palvo"}, false, false, (root / "palvo.err").string());
    const auto deadline = start + kPatience;
    while (palvo.Alive() && std::chrono::steady_clock::now() < deadline) {
      if (const long long exposed = LoginWindowExposedAt(root / "probe.json"); exposed > 0) {
        result.seconds = static_cast<double>(exposed - startMs) / 1000.0;
        result.rssKb = RssKb(palvo.Pid());
        break;
      }
      std::this_thread::sleep_for(kPoll);
    }
    palvo.Stop();
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int runs = options.tiny ? 1 : 7;
  std::vector<double> ms;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    const Result r = StartOnce();
    if (r.seconds < 0) break;
    ms.push_back(r.seconds * 1000);
    rss = std::max(rss, r.rssKb);
  }
  const bool failed = ms.size() != static_cast<std::size_t>(runs);
  if (failed)
    std::printf("bench_gui_startup: the login window did not show (a build without PALVO_GUI_PROBE?)\n");
  table.Figure("start to the login window shown", "ms", ms, palvo::bench::Goal::AtMost, kStartGoalMs, failed);
  table.Figure("resident memory then", "MB", rss / 1024.0, palvo::bench::Goal::AtMost, kMemoryGoalMb,
               static_cast<int>(ms.size()), failed);
  return table.Finish("bench_gui_startup");
}
