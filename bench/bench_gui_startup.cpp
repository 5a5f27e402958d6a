// The program's start-up: build/bin/Palvo on Qt's offscreen platform with a
// fresh data folder, timed from its start to the login window shown (as its
// test probe reports it), and its resident memory at that moment. There is
// no peer doing the same work: the figures are the program's own (median
// of the runs; the probe writes every 250 ms and at once when it starts, so
// a time is exact to a probe period). Needs a build with PALVO_GUI_PROBE.

#include <sys/stat.h>
#include <unistd.h>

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
#include "PairedBench.h"
#include "StandinClient.h"

namespace {

namespace fs = std::filesystem;

// A start that takes this long is broken, not slow.
constexpr auto kPatience = std::chrono::seconds(120);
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

bool LoginWindowShown(const fs::path& probe) {
  std::ifstream in(probe);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("\"class\":\"TLoginForm\"") != std::string::npos;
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
    standin::ChildProcess palvo({standin::BinDir() + "/Palvo"}, false, false, (root / "palvo.err").string());
    const auto deadline = start + kPatience;
    while (palvo.Alive() && std::chrono::steady_clock::now() < deadline) {
      if (LoginWindowShown(root / "probe.json")) {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int runs = options.tiny ? 1 : 7;
  std::vector<double> times;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    const Result r = StartOnce();
    if (r.seconds < 0) break;
    times.push_back(r.seconds);
    rss = std::max(rss, r.rssKb);
  }
  std::printf("%-40s %14s %16s\n", "start to the login window", "median ms", "resident MB");
  if (times.size() != static_cast<std::size_t>(runs)) {
    std::printf("%-40s %14s %16s FAILED\n", "Palvo (offscreen)", "-", "-");
    std::printf("bench_gui_startup: the login window did not show (a build without PALVO_GUI_PROBE?)\n");
    return 1;
  }
  const double ms = palvo::bench::Median(times) * 1000;
  std::printf("%-40s %14.1f %16.1f\n", "Palvo (offscreen)", ms, rss / 1024.0);
  if (const char* path = std::getenv("PALVO_BENCH_TABLE"); path && *path) {
    if (FILE* table = std::fopen(path, "a")) {
      std::fprintf(table,
                   "bench_gui_startup\tstart to the login window\t-\tms, MB\t%.1f\t%.1f\t-\t-\t%zu\t0\n", ms,
                   rss / 1024.0, times.size());
      std::fclose(table);
    }
  }
  return 0;
}
