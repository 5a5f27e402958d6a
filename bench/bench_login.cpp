// Login with a large directory: the stand-in is given an organisation of N
// users in G groups (its "dataset" command), one palvo-driver logs in as the
// first user, and the time runs from the login command to the end of the
// group report (the whole contact list is in). Prints that time (median of
// the runs) and how far the login raised the driver's peak resident memory
// over its resident set just before it. There is no peer: the figures are
// the client's own, against the goals: 5,000 users in 200 groups under
// 70 ms, 20,000 in 1,000 under 250 ms, each raising the peak by under
// 30 MB. A
// login counts as done only when the reports named every user, each once,
// in every group.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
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

// kB of a field of the process's status (VmHWM: the peak resident set,
// VmRSS: the current one), 0 when unknown.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

// Processor milliseconds a process has used (user and system), 0 when unknown.
double CpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  return 1000 * ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This program's child of that name (the stand-in), -1 when there is none.
pid_t ChildNamed(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && text.substr(open + 1, close - open - 1) == name) return std::atoi(pid.c_str());
  }
  return -1;
}

struct Result {
  double seconds = -1;
  long peakKb = 0;
  // The resident set just before the login: the program and its libraries.
  long idleKb = 0;
  // Processor time of the driver and of the stand-in during the login.
  double driverCpuMs = 0;
  double standinCpuMs = 0;
  // The organisation's users and groups the reports named.
  std::size_t users = 0;
  std::size_t groups = 0;
};

// Notes the users of one organisation group report
// ("cb Group.OnGroupUserListReport 21009 1 <group> "<xml><user ... id='N' .../>...</xml>"").
void CountReport(const std::string& line, std::set<long long>& users, std::set<long long>& groups,
                 bool& twice) {
  static const std::string kPrefix = "cb Group.OnGroupUserListReport 21009 1 ";
  if (line.rfind(kPrefix, 0) != 0) return;
  groups.insert(std::atoll(line.c_str() + kPrefix.size()));
  for (std::size_t at = line.find("<user "); at != std::string::npos; at = line.find("<user ", at + 1)) {
    const std::size_t id = line.find(" id='", at);
    if (id == std::string::npos) continue;
    if (!users.insert(std::atoll(line.c_str() + id + 5)).second) twice = true;
  }
}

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
      const pid_t standin = ChildNamed("PalvoStandin");
      result.idleKb = StatusKb(driver.Pid(), "VmRSS:");
      const double driverBefore = CpuMs(driver.Pid());
      const double standinBefore = standin > 0 ? CpuMs(standin) : 0;
      const auto start = std::chrono::steady_clock::now();
      std::set<long long> users, groups;
      bool twice = false;
      const auto deadline = start + kPatience;
      bool ended = driver.WriteLine("ImLogin user0 user0-pw 1 1 ui-user0 false");
      for (std::string line; ended;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !driver.ReadLine(line, left)) {
          ended = false;
        } else if (line.rfind("cb Group.OnGroupReportAllEnd", 0) == 0) {
          break;
        } else {
          CountReport(line, users, groups, twice);
        }
      }
      if (ended) {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakKb = StatusKb(driver.Pid(), "VmHWM:");
        result.users = twice ? 0 : users.size();
        result.groups = groups.size();
        result.driverCpuMs = CpuMs(driver.Pid()) - driverBefore;
        result.standinCpuMs = standin > 0 ? CpuMs(standin) - standinBefore : 0;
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
  palvo::bench::Table table(options);
  for (const Size& size : sizes) {
    char name[64];
    std::snprintf(name, sizeof name, "login, %d users in %d groups", size.users, size.groups);
    const Value reply = server.Command({{"cmd", "dataset"}, {"data", Dataset(size.users, size.groups)}});
    bool failed = !reply["error"].IsNull();
    if (failed) std::printf("bench_login: the stand-in refused the dataset\n");
    std::vector<double> ms, driverCpu, standinCpu;
    long peak = 0, idle = 0, added = 0;
    for (int i = 0; i < runs && !failed; ++i) {
      const Result r = LoginOnce(server);
      if (r.seconds < 0 || r.users != static_cast<std::size_t>(size.users) ||
          r.groups != static_cast<std::size_t>(size.groups)) {
        std::printf("bench_login: %s: %s (%zu users in %zu groups reported)\n", name,
                    r.seconds < 0 ? "the contact list did not end" : "users missing or twice", r.users,
                    r.groups);
        failed = true;
        break;
      }
      ms.push_back(r.seconds * 1000);
      driverCpu.push_back(r.driverCpuMs);
      standinCpu.push_back(r.standinCpuMs);
      peak = std::max(peak, r.peakKb);
      idle = std::max(idle, r.idleKb);
      added = std::max(added, r.peakKb - r.idleKb);
    }
    // Both take part in the time: the stand-in serves the whole directory.
    if (!ms.empty()) {
      std::printf("%s: processor time, driver %.0f ms, stand-in %.0f ms (medians)\n", name,
                  palvo::bench::Median(driverCpu), palvo::bench::Median(standinCpu));
      std::printf("%s: driver peak %.1f MB, %.1f MB of it resident before the login\n", name, peak / 1024.0,
                  idle / 1024.0);
    }
    // The goals are set for these sizes; another size is measured against
    // the larger one's.
    const double msGoal = size.users <= 5000 ? 70 : 250;
    table.Figure(name, "ms", ms, palvo::bench::Goal::AtMost, msGoal, failed);
    // The memory goal is the login's own: the libraries the driver maps at
    // its start (codecs, speech voices) are resident before it logs in and
    // do not grow with the directory.
    table.Figure(std::string(name) + ", driver peak over idle", "MB", added / 1024.0,
                 palvo::bench::Goal::AtMost, 30, static_cast<int>(ms.size()), failed);
  }
  return table.Finish("bench_login");
}
