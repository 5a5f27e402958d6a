// Login with a large directory: the stand-in is given an organisation of N
// users in G groups (its "dataset" command), one palvo-driver logs in as the
// first user, and the time runs from the login command to the end of the
// group report (the whole contact list is in). Prints that time (median of
// the runs) and the driver's peak resident memory. There is no peer: the
// figures are the client's own.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PairedBench.h"
#include "StandinClient.h"

namespace {

namespace fs = std::filesystem;
using standin::json::Array;
using standin::json::Object;
using standin::json::Value;

constexpr std::int64_t kFirstUser = 5000000101;
constexpr auto kPatience = std::chrono::seconds(120);

Value Dataset(int users, int groups) {
  Array all;
  for (int i = 0; i < users; ++i) {
    const std::string account = "user" + std::to_string(i);
    all.push_back(Object{{"account", account},
                         {"password", account + "-pw"},
                         {"id", kFirstUser + i},
                         {"nickname", "User " + std::to_string(i)},
                         {"authtype", 1}});
  }
  Array departments;
  const int per = users / groups;
  for (int g = 0; g < groups; ++g) {
    Array members;
    const int last = g == groups - 1 ? users : (g + 1) * per;
    for (int i = g * per; i < last; ++i) members.push_back(kFirstUser + i);
    departments.push_back(Object{{"id", 1000 + g},
                                 {"name", "Department " + std::to_string(g)},
                                 {"members", std::move(members)},
                                 {"groups", Array{}}});
  }
  return Object{
      {"users", std::move(all)},
      {"public_groups",
       Array{Object{
           {"id", 100}, {"name", "Palvo Org"}, {"members", Array{}}, {"groups", std::move(departments)}}}},
      {"friend_groups",
       Object{{std::to_string(kFirstUser), Array{Object{{"id", 201}, {"name", "Default"}}}}}},
  };
}

// kB of the process's peak resident set (VmHWM), 0 when unknown.
long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Result {
  double seconds = -1;
  long peakKb = 0;
};

bool WaitFor(standin::ChildProcess& child, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string line;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !child.ReadLine(line, left)) return false;
    if (line.rfind(prefix, 0) == 0) return true;
  }
}

Result LoginOnce(standin::StandinProcess& server) {
  Result result;
  std::string folder = (fs::temp_directory_path() / "bench-login-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return result;
  {
    standin::ChildProcess driver({standin::BinDir() + "/palvo-driver", "--data", folder}, true, true,
                                 folder + "/driver.err");
    if (WaitFor(driver, "init 1") && driver.WriteLine("ImSetServerAddressAndPort 127.0.0.1 " +
                                                      std::to_string(server.Port("signalling")))) {
      const auto start = std::chrono::steady_clock::now();
      if (driver.WriteLine("ImLogin user0 user0-pw 1 1 ui-user0 false") &&
          WaitFor(driver, "cb Group.OnGroupReportAllEnd")) {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakKb = PeakRssKb(driver.Pid());
      }
      driver.WriteLine("quit");
      driver.CloseStdin();
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  struct Size {
    int users;
    int groups;
  };
  std::vector<Size> sizes = {{5000, 200}, {20000, 1000}};
  if (options.tiny) sizes = {{200, 10}};
  int runs = options.tiny ? 1 : 5;
  // --users N --groups G: one login of that size alone (for a profiler or a
  // sanitizer build).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--users") == 0) {
      sizes = {{std::max(1, std::atoi(argv[i + 1])), 1}};
      runs = 1;
    }
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--groups") == 0 && sizes.size() == 1)
      sizes[0].groups = std::max(1, std::atoi(argv[i + 1]));
  }

  standin::StandinProcess server({"signalling", "db", "imstatus", "webmgr", "media"});
  if (!server.Ready()) {
    std::printf("bench_login: the stand-in did not start\n");
    return 1;
  }
  std::printf("%-40s %14s %16s\n", "login to the end of the contact list", "median ms", "driver peak MB");
  bool ok = true;
  FILE* table = nullptr;
  if (const char* path = std::getenv("PALVO_BENCH_TABLE"); path && *path) table = std::fopen(path, "a");
  for (const Size& size : sizes) {
    const Value reply = server.Command({{"cmd", "dataset"}, {"data", Dataset(size.users, size.groups)}});
    if (!reply["error"].IsNull()) {
      std::printf("bench_login: the stand-in refused the dataset\n");
      return 1;
    }
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
      const Result r = LoginOnce(server);
      if (r.seconds < 0) {
        ok = false;
        break;
      }
      times.push_back(r.seconds);
      peak = std::max(peak, r.peakKb);
    }
    char name[64];
    std::snprintf(name, sizeof name, "%d users in %d groups", size.users, size.groups);
    if (times.empty()) {
      std::printf("%-40s %14s %16s FAILED\n", name, "-", "-");
      continue;
    }
    const double ms = palvo::bench::Median(times) * 1000;
    std::printf("%-40s %14.1f %16.1f\n", name, ms, peak / 1024.0);
    std::fflush(stdout);
    if (table)
      std::fprintf(table, "bench_login\t%s\t-\tms, MB\t%.1f\t%.1f\t-\t-\t%zu\t0\n", name, ms, peak / 1024.0,
                   times.size());
  }
  if (table) std::fclose(table);
  if (!ok) std::printf("bench_login: a login did not reach the end of the contact list\n");
  return ok ? 0 : 1;
}
