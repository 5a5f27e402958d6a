// The update module's checks in a real in-process core against real peers
// on loopback: nginx serving Version.xml and setup files (each case in a
// folder of its own, logging the address, port and path of every request),
// nginx on port 80 of an address of its own, tinyproxy with Basic
// authorisation, and the stand-in's raw role behind nginx for a setup file
// that stops coming or whose connection ends early. The configuration
// module is played by the test; the module's timer runs on ManualTicks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "Nginx.h"
#include "PoolDrain.h"
#include "Renvolt.h"
#include "StandinClient.h"
#include "Tinyproxy.h"
#include "base/TickSource.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"
#include "util/Base64.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;
namespace json = standin::json;
using namespace std::chrono_literals;
using renvolt::Version;

// Ten times what a loaded two-core machine needs for a check on loopback.
constexpr auto kPatience = 60s;
const Version kRunning{{4, 0, 0, 548}};
const char kUser[] = "updater";
const char kPassword[] = "s3cret-proxy-pw";
const std::vector<std::string> kUnchecked = {"(not looked at)"};

// What nginx logs of each request.
const char kRequestLog[] = "log_format requests '$server_addr:$server_port $uri $status';";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "palvo-renvolt-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 7u;
  for (char& byte : bytes) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string VersionXml(const std::string& version, const std::string& setup, const std::string& readme = {}) {
  std::string parts[4];
  std::istringstream in(version);
  for (std::string& part : parts) std::getline(in, part, '.');
  std::string xml = "<Version major=\"" + parts[0] + "\" minor=\"" + parts[1] + "\" release=\"" + parts[2] +
                    "\" build=\"" + parts[3] + "\" setup=\"" + setup + "\"";
  if (!readme.empty()) xml += " readme=\"" + readme + "\"";
  return xml + "/>\n";
}

// What the module posted to the GUI, in order: "begin <size>", "progress"
// (a run folded into one), "end <result>", "found <setup>|<notes>" with the
// paths relative to the update folder.
class Reports {
 public:
  explicit Reports(std::string folder) : m_folder(std::move(folder)) {}

  int Found(const char* setup, const char* notes) {
    Add("found " + Relative(setup) + "|" + Relative(notes));
    return 0;
  }
  int Begin(std::int64_t size) {
    Add("begin " + std::to_string(size));
    return 0;
  }
  int Progress(std::int64_t done) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastProgress = done;
    if (m_events.empty() || m_events.back() != "progress") m_events.push_back("progress");
    m_changed.notify_all();
    return 0;
  }
  int End(std::int32_t result) {
    Add("end " + std::to_string(result));
    return 0;
  }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  std::int64_t LastProgress() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastProgress;
  }
  bool WaitProgress(std::int64_t done) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_lastProgress >= done; });
  }

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
  }
  std::string Relative(const char* path) const {
    const std::string text = path ? path : "";
    return text.rfind(m_folder, 0) == 0 ? text.substr(m_folder.size()) : text;
  }

  const std::string m_folder;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
  std::int64_t m_lastProgress = -1;
};

// The configuration module's answers: element texts by path.
struct Settings {
  std::map<std::string, std::string> values;

  int GetProperty(const char* path, const char* attribute, hubrix::Bytes buffer) {
    if (path == nullptr || attribute != nullptr || buffer.size <= 0) return 0;
    const auto it = values.find(path);
    const std::string value = it == values.end() ? std::string() : it->second;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    const std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(buffer.size) - 1);
    std::copy(value.begin(), value.begin() + static_cast<long>(n), out);
    out[n] = 0;
    return static_cast<int>(n);
  }
};

// One client's update module on its own bus and work folder.
class Side {
 public:
  Side(Settings settings, Version running)
      : m_settings(std::move(settings)),
        reports(m_work.Path() + "/" + renvolt::kUpdateFolder),
        ctrl(ticks, running) {
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kGui, 1));
    bus.SetBaseDir(m_work.Path().c_str());
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    bus.Register(msg::kGetProperty, MakeHandler<&Settings::GetProperty>(), &m_settings, "Test::Config", 0);
    bus.Register(msg::kOnUpdateNewVersionFound, MakeHandler<&Reports::Found>(), &reports, "Test::Found", gui);
    bus.Register(msg::kOnUpdateDownloadBegin, MakeHandler<&Reports::Begin>(), &reports, "Test::Begin", gui);
    bus.Register(msg::kOnUpdateDownloadProgress, MakeHandler<&Reports::Progress>(), &reports,
                 "Test::Progress", gui);
    bus.Register(msg::kOnUpdateDownloadEnd, MakeHandler<&Reports::End>(), &reports, "Test::End", gui);
    EXPECT_TRUE(ctrl.Initialize(&bus));
  }
  ~Side() {
    ctrl.Uninitialize();
    bus.Uninit();
  }

  void Post(int id) { bus.Post(id, "", false, 0); }
  // Posts 10012 and returns once the check it starts has begun its first
  // download (the handler ran on pool 0, then the check on the worker).
  void StartAndSettle() {
    Post(msg::kUpdateStartCheck);
    testbus::Drain(bus, hubrix::pool::kCore);
    ctrl.WaitIdle();
  }
  bool WaitChecks(std::uint64_t ended) {
    return ctrl.WaitUntil([&](int, std::uint64_t checks) { return checks >= ended; }, kPatience);
  }
  bool WaitState(int state) {
    return ctrl.WaitUntil([&](int now, std::uint64_t) { return now == state; }, kPatience);
  }
  // Lets ticks pass and returns once the worker has run what they brought,
  // and the GUI pool what that posted.
  void Tick(int ticksToPass) {
    ticks->Advance(ticksToPass);
    ctrl.WaitIdle();
    testbus::Drain(bus, hubrix::pool::kGui);
  }
  fs::path WorkDir() const { return m_work.Path(); }
  fs::path UpdateDir() const { return WorkDir() / "update"; }

 private:
  TempDir m_work;
  Settings m_settings;

 public:
  Reports reports;
  hubrix::HubrixImpl bus;
  std::shared_ptr<Fundara::ManualTicks> ticks = std::make_shared<Fundara::ManualTicks>();
  CRenvolt ctrl;
};

// How a case reaches the server.
enum class Route { kDirect, kPort80, kProxy, kProxyRefused };
// What a case does.
enum class Script {
  kCheck,             // 10012, one check to its end
  kRecheck,           // 10012, the check, then the next one kRecheckTicks later
  kTwice,             // 10012 twice: one check
  kStopThenStart,     // 10012, the check, 10013, 10012: a second check
  kStall,             // the setup file stops coming: the no-progress limit ends the check
  kStopWhileStalled,  // 10013 while the setup file stalls: no event follows, no re-check
  kCut,               // the setup file's connection ends early: the check ends at once
  kNoAnswer,          // nothing reported at all: the connect limit ends the check
};

struct Case {
  const char* name;
  const char* folder;                          // on the server, and "http/addr" "/<folder>/"
  std::string versionXml;                      // served as Version.xml; empty: none (404)
  std::map<std::string, std::string> served;   // more files of the folder
  std::map<std::string, std::string> present;  // in the update folder before ("<name>/": a folder)
  std::vector<std::string> events;             // what the GUI gets, in order
  // The update folder afterwards: every entry but Version.xml, with its content.
  std::map<std::string, std::string> after;
  // The folder's requests that nginx logged, "<uri> <status>" in order, or
  // kUnchecked for a request that the module breaks off (nginx logs it
  // whenever it notices).
  std::vector<std::string> requests;
  Version running = kRunning;
  Route route = Route::kDirect;
  Script script = Script::kCheck;
};

class RenvoltCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_logDir = fs::temp_directory_path() / ("palvo-renvolt-log-" + std::to_string(::getpid()));
    fs::create_directories(s_logDir);
    std::ofstream(s_logDir / "log_options.xml") << "<log_options><level>5</level></log_options>";
    ASSERT_TRUE(CLogController::getInstance()->Initialize((s_logDir / "log_options.xml").string(),
                                                          (s_logDir / "data").string()));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(s_logDir, ignored);
  }

  void SetUp() override {
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(m_raw.Ready());
    ASSERT_FALSE(m_www.Path().empty());
    const std::string raw = "http://127.0.0.1:" + std::to_string(m_raw.Port("raw"));
    // The raw role stands behind /raw/ (its Version.xml served from the
    // folder); nginx hands on what it gets as it gets it.
    m_nginx = std::make_unique<standin::NginxProcess>(
        standin::NginxProcess::Options{m_www.Path(),
                                       "access_log @DIR@/requests.log requests;\n"
                                       "location = /raw/Version.xml { }\n"
                                       "location /raw/ { proxy_pass " +
                                           raw + "; proxy_buffering off; proxy_read_timeout 1h; }\n",
                                       kRequestLog});
    ASSERT_TRUE(m_nginx->Ready()) << m_nginx->ErrorLog();
  }

  // nginx on port 80 of an address of its own in 127.0.0.0/8, so that no
  // other program's port 80 is in the way; null where this process may not
  // listen below 1024.
  std::unique_ptr<standin::NginxProcess> StartPort80(std::string& address) {
    std::ifstream start("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int first = 1024;
    start >> first;
    if (::geteuid() != 0 && first > 80) return nullptr;
    std::random_device seed;
    std::uniform_int_distribution<int> byte(1, 254);
    address = "127." + std::to_string(byte(seed)) + "." + std::to_string(byte(seed)) + "." +
              std::to_string(byte(seed));
    return std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{
        m_www.Path(), "listen " + address + ":80;\naccess_log @DIR@/requests.log requests;\n", kRequestLog});
  }

  // The raw role's answer to each request: a head announcing 5000 bytes and
  // 1000 of them; then it holds the connection, or closes it.
  const std::string m_rawReply = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(1000, 'x');
  bool SetRaw(const std::string& reply, bool close) {
    return m_raw
        .Command({{"cmd", "set"},
                  {"role", "raw"},
                  {"reply_parts", json::Array{json::ToHex(reply)}},
                  {"close_after_reply", close}})["ok"]
        .Bool();
  }

  // The requests for the folder that a server logged: "<addr>:<port> <uri>
  // <status>". nginx logs a request once it has sent the answer, which may
  // be after the module has read it: waits for count of them.
  static std::vector<std::string> Requests(const standin::NginxProcess& nginx, const std::string& folder,
                                           std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::ifstream in(nginx.Dir() + "/requests.log");
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line);)
        if (line.find(" /" + folder + "/") != std::string::npos) lines.push_back(line);
      if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
      std::this_thread::sleep_for(10ms);
    }
  }

  static std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name == renvolt::kVersionFileName) continue;
      entries[entry.is_directory() ? name + "/" : name] = entry.is_directory() ? "" : ReadFile(entry.path());
    }
    return entries;
  }

  static std::string LogText() { return ReadFile(CLogController::getInstance()->GetLogFilePath()); }

  void Run(const Case& c);

  static inline fs::path s_logDir;
  TempDir m_www;
  standin::StandinProcess m_raw{{"raw"}};
  std::unique_ptr<standin::NginxProcess> m_nginx;
};

void RenvoltCheck::Run(const Case& c) {
  SCOPED_TRACE(c.name);
  const fs::path site = fs::path(m_www.Path()) / c.folder;
  fs::create_directories(site);
  if (!c.versionXml.empty()) WriteFile(site / renvolt::kVersionFileName, c.versionXml);
  for (const auto& [name, content] : c.served) WriteFile(site / name, content);

  Settings settings;
  settings.values = {{"http/ip", "127.0.0.1"},
                     {"http/port", std::to_string(m_nginx->Port())},
                     {"http/addr", std::string("/") + c.folder + "/"},
                     {"Proxy/type", "0"}};
  std::unique_ptr<standin::NginxProcess> port80;
  std::unique_ptr<standin::TinyproxyProcess> proxy;
  const standin::NginxProcess* server = m_nginx.get();
  std::string address = "127.0.0.1";
  if (c.route == Route::kPort80) {
    port80 = StartPort80(address);
    if (!port80) {
      std::cout << "[ SKIPPED ] " << c.name << ": this process may not listen on port 80\n";
      return;
    }
    ASSERT_TRUE(port80->Ready()) << port80->ErrorLog();
    server = port80.get();
    settings.values["http/ip"] = address;
    settings.values["http/port"] = "";
  } else if (c.route == Route::kProxy || c.route == Route::kProxyRefused) {
    if (!standin::TinyproxyProcess::Available()) {
      std::cout << "[ SKIPPED ] " << c.name << ": tinyproxy is not installed\n";
      return;
    }
    proxy = std::make_unique<standin::TinyproxyProcess>(
        standin::TinyproxyProcess::Options{kUser, kPassword, {m_nginx->Port()}});
    ASSERT_TRUE(proxy->Ready());
    settings.values["Proxy/type"] = "1";
    settings.values["Proxy/http/ip"] = "127.0.0.1";
    settings.values["Proxy/http/port"] = std::to_string(proxy->Port());
    settings.values["Proxy/http/username"] = kUser;
    settings.values["Proxy/http/pwd"] = c.route == Route::kProxy ? kPassword : "not-the-password";
  }

  Side side(settings, c.running);
  fs::create_directories(side.UpdateDir());
  for (const auto& [name, content] : c.present) {
    if (name.back() == '/') {
      WriteFile(side.UpdateDir() / name / "kept", content);
    } else {
      WriteFile(side.UpdateDir() / name, content);
    }
  }

  switch (c.script) {
    case Script::kCheck:
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(1));
      break;
    case Script::kRecheck:
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(1));
      side.Tick(renvolt::kRecheckTicks - 1);
      EXPECT_EQ(side.ctrl.ChecksEnded(), 1u);
      side.Tick(1);
      ASSERT_TRUE(side.WaitChecks(2));
      break;
    case Script::kTwice:
      side.Post(msg::kUpdateStartCheck);
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(1));
      break;
    case Script::kStopThenStart:
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(1));
      side.Post(msg::kUpdateStopCheck);
      ASSERT_TRUE(side.WaitState(renvolt::kStopped));
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(2));
      break;
    case Script::kStall:
    case Script::kStopWhileStalled:
      side.Post(msg::kUpdateStartCheck);
      // All that comes of the file, then nothing.
      ASSERT_TRUE(side.reports.WaitProgress(1000));
      EXPECT_TRUE(fs::exists(side.UpdateDir() / "Setup.bin.bk"));
      // The first tick still sees that progress.
      side.Tick(1);
      if (c.script == Script::kStopWhileStalled) {
        side.Post(msg::kUpdateStopCheck);
        ASSERT_TRUE(side.WaitState(renvolt::kStopped));
        ASSERT_TRUE(side.WaitChecks(1));
        // Neither the limit nor a re-check brings anything more.
        side.Tick(renvolt::kNoProgressLimitTicks + renvolt::kRecheckTicks);
        EXPECT_EQ(side.ctrl.ChecksEnded(), 1u);
        break;
      }
      side.Tick(renvolt::kNoProgressLimitTicks - 1);
      EXPECT_EQ(side.ctrl.ChecksEnded(), 0u);
      side.Tick(1);
      ASSERT_TRUE(side.WaitChecks(1));
      break;
    case Script::kCut:
      ASSERT_TRUE(SetRaw(m_rawReply, true));
      side.Post(msg::kUpdateStartCheck);
      ASSERT_TRUE(side.WaitChecks(1));
      ASSERT_TRUE(SetRaw(m_rawReply, false));
      break;
    case Script::kNoAnswer:
      side.StartAndSettle();
      side.Tick(renvolt::kConnectLimitTicks - 1);
      EXPECT_EQ(side.ctrl.ChecksEnded(), 0u);
      side.Tick(1);
      ASSERT_TRUE(side.WaitChecks(1));
      break;
  }
  side.ctrl.WaitIdle();
  testbus::Drain(side.bus, hubrix::pool::kGui);

  EXPECT_EQ(side.reports.Events(), c.events);
  // A download that ended well reported its whole size last.
  const auto begin = std::find_if(c.events.begin(), c.events.end(),
                                  [](const std::string& e) { return e.rfind("begin ", 0) == 0; });
  if (begin != c.events.end() && std::count(c.events.begin(), c.events.end(), "end 0") == 2)
    EXPECT_EQ(std::to_string(side.reports.LastProgress()), begin->substr(6));
  EXPECT_EQ(Listing(side.UpdateDir()), c.after);
  // Nothing outside the update folder.
  for (const auto& entry : fs::directory_iterator(side.WorkDir()))
    EXPECT_EQ(entry.path().filename(), "update") << entry.path();
  if (c.requests == kUnchecked) return;
  const std::string prefix =
      address + ":" + std::to_string(server == port80.get() ? 80 : m_nginx->Port()) + " ";
  std::vector<std::string> requests;
  for (const std::string& line : Requests(*server, c.folder, c.requests.size())) {
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    requests.push_back(line.substr(prefix.size()));
  }
  EXPECT_EQ(requests, c.requests);
}

TEST_F(RenvoltCheck, ChecksDownloadsAndEndsAsTheServerAnswers) {
  const std::string setup = Pattern(300000, 1);
  const std::string older = Pattern(5000, 2);
  const std::string notes = "What is new in 4.0.0.549.\n";
  const std::string record549 = "4.0.0.549\n";
  const std::vector<std::string> downloaded = {"end 0", "begin 300000", "progress", "end 0",
                                               "found Setup.bin|"};
  const std::vector<Case> cases = {
      {"the announced version runs already: Version.xml alone, again a minute later",
       "same",
       VersionXml("4.0.0.548", "Setup.bin"),
       {{"Setup.bin", setup}},
       {},
       {"end 0", "end 0"},
       {},
       {"/same/Version.xml 206", "/same/Version.xml 206"},
       kRunning,
       Route::kDirect,
       Script::kRecheck},
      {"a lower version: Setup.bin through Setup.bin.bk at the configured address and port",
       "upd",
       VersionXml("4.0.0.547", "Setup.bin"),
       {{"Setup.bin", setup}},
       {},
       downloaded,
       {{"Setup.bin", setup}, {"Setup.bin.version", "4.0.0.547\n"}},
       {"/upd/Version.xml 206", "/upd/Setup.bin 206"}},
      {"4.0.10.5 against a running 4.0.1.5",
       "ten",
       VersionXml("4.0.10.5", "Setup.bin"),
       {{"Setup.bin", setup}},
       {},
       downloaded,
       {{"Setup.bin", setup}, {"Setup.bin.version", "4.0.10.5\n"}},
       {"/ten/Version.xml 206", "/ten/Setup.bin 206"},
       Version{{4, 0, 1, 5}}},
      {"4.0.11.5 against a running 4.0.1.15: four numbers, so an update",
       "eleven",
       VersionXml("4.0.11.5", "Setup.bin"),
       {{"Setup.bin", setup}},
       {},
       downloaded,
       {{"Setup.bin", setup}, {"Setup.bin.version", "4.0.11.5\n"}},
       {"/eleven/Version.xml 206", "/eleven/Setup.bin 206"},
       Version{{4, 0, 1, 15}}},
      {"an empty http/port is port 80",
       "p80",
       VersionXml("4.0.0.548", "Setup.bin"),
       {},
       {},
       {"end 0"},
       {},
       {"/p80/Version.xml 206"},
       kRunning,
       Route::kPort80},
      {"with notes: both files, then both paths",
       "notes",
       VersionXml("4.0.0.549", "Setup.bin", "Notes.txt"),
       {{"Setup.bin", setup}, {"Notes.txt", notes}},
       {},
       {"end 0", "begin 300000", "progress", "end 0", "found Setup.bin|Notes.txt"},
       {{"Setup.bin", setup}, {"Setup.bin.version", record549}, {"Notes.txt", notes}},
       {"/notes/Version.xml 206", "/notes/Setup.bin 206", "/notes/Notes.txt 206"}},
      {"the announced setup file is there with its record: found at once",
       "there",
       VersionXml("4.0.0.549", "Setup.bin"),
       {{"Setup.bin", setup}},
       {{"Setup.bin", older}, {"Setup.bin.version", record549}},
       {"end 0", "found Setup.bin|"},
       {{"Setup.bin", older}, {"Setup.bin.version", record549}},
       {"/there/Version.xml 206"}},
      {"an older setup file with the record of another version is replaced",
       "replaced",
       VersionXml("4.0.0.549", "Setup.bin"),
       {{"Setup.bin", setup}},
       {{"Setup.bin", older}, {"Setup.bin.version", "4.0.0.547\n"}},
       downloaded,
       {{"Setup.bin", setup}, {"Setup.bin.version", record549}},
       {"/replaced/Version.xml 206", "/replaced/Setup.bin 206"}},
      {"the setup file is missing on the server: 404, no partial file",
       "missing",
       VersionXml("4.0.0.549", "Setup.bin"),
       {},
       {},
       {"end 0", "end 404"},
       {},
       {"/missing/Version.xml 206", "/missing/Setup.bin 404"}},
      {"no Version.xml: 404", "none", "", {}, {}, {"end 404"}, {}, {"/none/Version.xml 404"}},
      {"setup \"../x\" is x of the update folder",
       "climb",
       VersionXml("4.0.0.549", "../x"),
       {{"x", older}},
       {},
       {"end 0", "begin 5000", "progress", "end 0", "found x|"},
       {{"x", older}, {"x.version", record549}},
       {"/climb/Version.xml 206", "/climb/x 206"}},
      {"setup \"..\" is refused: nothing downloaded",
       "dots",
       VersionXml("4.0.0.549", ".."),
       {},
       {},
       {"end 0"},
       {},
       {"/dots/Version.xml 206"}},
      {"a setup name that cannot be renamed over: no found, no partial file",
       "blocked",
       VersionXml("4.0.0.549", "Setup.bin"),
       {{"Setup.bin", setup}},
       {{"Setup.bin/", "in the way"}},
       {"end 0", "begin 300000", "progress", "end 0"},
       {{"Setup.bin/", ""}},
       {"/blocked/Version.xml 206", "/blocked/Setup.bin 206"}},
      {"a second 10012 while checking is ignored",
       "twice",
       VersionXml("4.0.0.548", "Setup.bin"),
       {},
       {},
       {"end 0"},
       {},
       {"/twice/Version.xml 206"},
       kRunning,
       Route::kDirect,
       Script::kTwice},
      {"10013 then 10012 checks again",
       "again",
       VersionXml("4.0.0.548", "Setup.bin"),
       {},
       {},
       {"end 0", "end 0"},
       {},
       {"/again/Version.xml 206", "/again/Version.xml 206"},
       kRunning,
       Route::kDirect,
       Script::kStopThenStart},
      {"through tinyproxy with Basic authorisation",
       "proxied",
       VersionXml("4.0.0.549", "Setup.bin"),
       {{"Setup.bin", setup}},
       {},
       downloaded,
       {{"Setup.bin", setup}, {"Setup.bin.version", record549}},
       {"/proxied/Version.xml 206", "/proxied/Setup.bin 206"},
       kRunning,
       Route::kProxy},
      {"tinyproxy refuses the password: the connect limit ends the check",
       "refused",
       VersionXml("4.0.0.549", "Setup.bin"),
       {},
       {},
       {},
       {},
       {},
       kRunning,
       Route::kProxyRefused,
       Script::kNoAnswer},
      {"the setup file stops coming: the no-progress limit ends the check",
       "raw",
       VersionXml("4.0.0.549", "Setup.bin"),
       {},
       {},
       {"end 0", "begin 5000", "progress"},
       {},
       kUnchecked,
       kRunning,
       Route::kDirect,
       Script::kStall},
      {"10013 while the setup file stalls",
       "raw",
       VersionXml("4.0.0.549", "Setup.bin"),
       {},
       {},
       {"end 0", "begin 5000", "progress"},
       {},
       kUnchecked,
       kRunning,
       Route::kDirect,
       Script::kStopWhileStalled},
      {"the setup file's connection ends before the file",
       "raw",
       VersionXml("4.0.0.549", "Setup.bin"),
       {},
       {},
       {"end 0", "begin 5000", "progress"},
       {},
       kUnchecked,
       kRunning,
       Route::kDirect,
       Script::kCut},
  };
  ASSERT_TRUE(SetRaw(m_rawReply, false));
  for (const Case& c : cases) Run(c);
  // The proxy's password reached no log line, clear or encoded.
  const std::string log = LogText();
  ASSERT_FALSE(log.empty());
  for (const std::string& secret : {std::string(kPassword), std::string("not-the-password"),
                                    palvo::util::Base64Encode(std::string(kUser) + ":" + kPassword)})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
