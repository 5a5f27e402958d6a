#pragma once

// Two file-transfer modules on two real in-process buses, each with its own
// controller, recording what they report; the loopback stand-in's "file"
// role is the relay and the file store.

#include <gtest/gtest.h>
#include <unistd.h>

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
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileController.h"
#include "HubrixImpl.h"
#include "P2PNetController.h"
#include "PoolDrain.h"
#include "StandinClient.h"
#include "base/TickSource.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace ferrix::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace msg = hubrix::msg;

// An upper limit, not a delay: WaitFor returns as soon as its condition holds, so a passing test
// does not spend this time.
inline constexpr auto kPatience = 60s;
// GetProperty hands this key and IV to every Side made with a key, so what one side encrypts
// another can decrypt.
inline const std::string kKeyHex = "8f0e1d2c3b4a59687766554433221100ffeeddccbbaa99887766554433221100";
inline const std::string kIVHex = "00112233445566778899aabbccddeeff";

// One report of the module, in the order the bus delivered it.
struct Event {
  // Stays 0 in a default-made Event, which is what First returns when nothing matched.
  int id = 0;
  std::string file;         // the file id (the media id for 152 of a channel)
  std::int64_t number = 0;  // size or bytes done
  // The transfer type moves between fields: OnProgress(file, 65507, 1) is stored as number 65507,
  // code 1, trans 0, while OnFailure(file, 409, 1) is stored as code 409, trans 1.
  int code = 0;             // trans type of 21104..21106 and 153; error code of 21108
  int trans = 0;            // trans type of 21108
  // Path and url are filled by the two end handlers only, where a null argument becomes an empty
  // string.
  std::string path;
  std::string url;
};

// Handlers add from bus threads while the test reads from its own, so the queries copy the
// matching events under the mutex and return a snapshot that later reports do not change.
class Reports {
 public:
  void Add(Event event) {
    // The sink is copied under the lock but called after it is released: the mutex is not
    // recursive, so a sink that queries Reports would otherwise deadlock. The copy also keeps the
    // callable alive if SetSink replaces it meanwhile.
    std::function<void(const Event&)> sink;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_events.push_back(event);
      sink = m_sink;
    }
    m_changed.notify_all();
    if (sink) sink(event);
  }
  // Called with every report from now on (a child process prints them).
  void SetSink(std::function<void(const Event&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An Add that has already copied the previous sink may still call that one after this returns.
    m_sink = std::move(sink);
  }
  std::vector<Event> Of(const std::string& file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Event> out;
    for (const Event& e : m_events)
      if (e.file == file) out.push_back(e);
    return out;
  }
  // The posted reports of the file in their order, runs of 21105 folded
  // into one; 152, which is sent on the sender's thread, is counted apart,
  // and the test's timer starts (181) are left out.
  std::vector<int> Ids(const std::string& file) {
    std::vector<int> ids;
    for (const Event& e : Of(file)) {
      if (e.id == msg::kSendCancelNotifyMsg || e.id == msg::kTimerStart) continue;
      // Begin, progress, progress, end becomes begin, progress, end. Only neighbours fold, so
      // progress on both sides of another kept report stays twice; a skipped id between two
      // progress reports does not split the run.
      if (!(e.id == msg::kOnFileTransProgress && !ids.empty() && ids.back() == e.id)) ids.push_back(e.id);
    }
    return ids;
  }
  // The first report of that id for the file.
  Event First(const std::string& file, int id) {
    for (const Event& e : Of(file))
      if (e.id == id) return e;
    // Check that the report exists before comparing its fields: a missing one reads as code 0,
    // trans 0 and number 0.
    return Event{};
  }
  int Count(const std::string& file, int id) {
    int n = 0;
    for (const Event& e : Of(file)) n += e.id == id;
    return n;
  }
  // Tests the condition at least once, even with a zero limit. The condition runs on the calling
  // thread, and its own running time is not cut short by the limit.
  bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = kPatience) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      // The condition usually calls Count or Of, which take this same mutex, so it has to run
      // unlocked.
      lock.unlock();
      const bool done = pred();
      lock.lock();
      if (done) return true;
      // Waits in slices of at most 20 ms instead of relying on the notification. An Add that falls
      // between the test of the condition and this wait is picked up by the next slice, and so are
      // changes that notify nobody, such as ListenPort, ChannelCount or Beats.
      if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 20ms)) ==
              std::cv_status::timeout &&
          std::chrono::steady_clock::now() > deadline)
        return false;
    }
  }
  bool WaitEvent(const std::string& file, int id, std::chrono::milliseconds limit = kPatience) {
    // Counts reports from the start of the log, so it returns at once if the event came before the
    // call; to wait for a second one, test Count with WaitFor.
    return WaitFor([&] { return Count(file, id) > 0; }, limit);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
  std::function<void(const Event&)> m_sink;
};

// One client's module on its own bus.
class Side {
 public:
  // connectWait: the text of the "FileTrans/P2P" connectwait setting,
  // maxBytes that of "FileTrans/HttpDownload" maxBytes; none when empty.
  explicit Side(bool withKey = true, std::string connectWait = {}, std::string maxBytes = {})
      : m_withKey(withKey), m_connectWait(std::move(connectWait)), m_maxBytes(std::move(maxBytes)) {
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kGui, 1));
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kNat, 1));
    using hubrix::MakeHandler;
    // Registered before Initialize, because the controller reads its settings while starting. The
    // answer goes into the caller's buffer, not into Reports.
    bus.Register(msg::kGetProperty, MakeHandler<&Side::GetProperty>(), this, "Test::GetProperty", 0);
    const int gui = hubrix::pool::kGui;
    bus.Register(msg::kOnFileTransBegin, MakeHandler<&Side::OnBegin>(), this, "Test::Begin", gui);
    bus.Register(msg::kOnFileTransProgress, MakeHandler<&Side::OnProgress>(), this, "Test::Progress", gui);
    bus.Register(msg::kOnFileTransEnd, MakeHandler<&Side::OnEnd>(), this, "Test::End", gui);
    bus.Register(msg::kOnFileTransCanceled, MakeHandler<&Side::OnCanceled>(), this, "Test::Canceled", gui);
    bus.Register(msg::kOnFileTransFailure, MakeHandler<&Side::OnFailure>(), this, "Test::Failure", gui);
    bus.Register(msg::kEndTransFile, MakeHandler<&Side::OnEndTrans>(), this, "Test::EndTrans", gui);
    bus.Register(msg::kSendCancelNotifyMsg, MakeHandler<&Side::OnCancelNotify>(), this, "Test::Cancel", gui);
    // Tickora's side of the heartbeat, played by the test.
    bus.Register(msg::kHeartBeatStart, MakeHandler<&Side::OnHeartBeatStart>(), this, "Test::HBStart", gui);
    bus.Register(msg::kHeartBeatRecv, MakeHandler<&Side::OnHeartBeatRecv>(), this, "Test::HBRecv", gui);
    bus.Register(msg::kTimerStop, MakeHandler<&Side::OnTimerStop>(), this, "Test::TimerStop", gui);
    // Tickora's one-shot timers: the test fires their 183 itself.
    bus.Register(msg::kTimerStart, MakeHandler<&Side::OnTimerStart>(), this, "Test::TimerStart", gui);
    // Set before Initialize so that the controller starts on the manual ticks and its time-outs
    // pass only when a test advances them.
    ctrl.SetTickSource(ticks);
    EXPECT_TRUE(ctrl.Initialize(&bus));
  }
  ~Side() {
    // The controller goes first, while the bus it was given still works.
    ctrl.Uninitialize();
    // Shut down here and not left to the member destructors: bus is declared first and so
    // destroyed last, after the reports, mutexes and timer map that its handlers use.
    bus.Uninit();
  }

  void CreateChannel(const std::string& mediaId, const CONNECTIONINFO& info) {
    ParamXml params;
    // The message carries only an address and may be handled after the caller's info is gone,
    // hence a heap copy. It goes with the message; Side keeps no pointer to it.
    params.AddString(mediaId).AddPointer(new CONNECTIONINFO(info));
    bus.Post(msg::kCreateFileChannel, params.ToString(), false, 0);
  }
  void RelayChannel(const std::string& mediaId, int relayPort) {
    std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo("127.0.0.1", relayPort, IO_SERVICE_TCP));
    CreateChannel(mediaId, *info);
  }
  void SendFile(const std::string& mediaId, const std::string& fileId, const std::string& path,
                bool encrypted, std::int64_t dst = 7, int fileType = 1) {
    ParamXml params;
    // The values are matched by position, so their order is part of the message: media id, file
    // id, path, file type, destination.
    params.AddString(mediaId).AddString(fileId).AddString(path).AddInt(fileType).AddLongLong(dst);
    // Encryption is asked for by a non-null pointer, and null means plain. kAes is static, so its
    // address stays valid after this call returns.
    params.AddPointer(encrypted ? &kAes : nullptr).AddPointer(nullptr);
    bus.Post(msg::kSendFile, params.ToString(), false, 0);
  }
  void Accept(const std::string& mediaId, const std::string& fileId, const std::string& savePath) {
    ParamXml params;
    params.AddString(mediaId).AddString(fileId).AddString(savePath);
    bus.Post(msg::kAcceptFile, params.ToString(), false, 0);
  }
  void PostText(int id, const std::string& text, int filter = 0) {
    ParamXml params;
    params.AddString(text);
    // Without a filter the message is posted; a non-zero one, such as the 3 used with
    // kHeartBeatSend, goes through Dispatch, as in FireTimer.
    if (filter == 0) {
      bus.Post(id, params.ToString(), false, 0);
    } else {
      bus.Dispatch(id, filter, params.ToString().c_str(), false, 0);
    }
  }
  // As Duplet answers: 192 on pool 11; listens on port.
  void Listen(int port) {
    ParamXml params;
    // The port to listen on belongs to the second address pair; the first pair carries port 0.
    params.AddString("127.0.0.1").AddInt(0).AddString("127.0.0.1").AddInt(port);
    bus.Post(msg::kNatAddrResult, params.ToString(), true, hubrix::pool::kNat);
  }
  int ListenPort() { return ctrl.Net().GetListenPort(); }
  // Listens on a port that was free a moment ago, on another when some
  // other process took it meanwhile (the module then keeps waiting for a
  // new answer); the port, 0 when no try worked.
  int ListenOnFreePort() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Listen(standin::FreeLoopbackPort());
      // Ten seconds a try keeps five failed tries to 50 seconds; the default patience would make
      // them five minutes.
      if (reports.WaitFor([&] { return ListenPort() > 0; }, std::chrono::seconds(10))) return ListenPort();
    }
    return 0;
  }

  hubrix::HubrixImpl bus;
  CFileController ctrl;
  std::shared_ptr<Fundara::ManualTicks> ticks = std::make_shared<Fundara::ManualTicks>();
  Reports reports;
  // Guarded by m_beatMutex, so read it through Beats while the bus runs. It also holds "181
  // <filter> <key> <period>", and a 184 entry lists type, period and misses before the key, as in
  // "184 3 10 5 paused".
  std::vector<std::string> heartBeats;  // "184 <key>", "188 <key>", "182 <key>"

  static inline int kAes = 2;

 private:
  int GetProperty(const char* path, const char* attribute, hubrix::Bytes buffer) {
    const std::string key = path ? path : "";
    const std::string name = attribute ? attribute : "";
    // Only these two settings come from the constructor. An empty one is still answered, with an
    // empty string.
    const std::string* setting = key == "FileTrans/P2P" && name == "connectwait"         ? &m_connectWait
                                 : key == "FileTrans/HttpDownload" && name == "maxBytes" ? &m_maxBytes
                                                                                         : nullptr;
    if (setting) {
      auto* out = const_cast<std::uint8_t*>(buffer.data);
      // Keeps one byte for the closing zero, so the buffer must hold at least one: "60000" into a
      // buffer of 4 gives n = 3 and the text "600".
      const std::size_t n = std::min<std::size_t>(setting->size(), static_cast<std::size_t>(buffer.size) - 1);
      std::copy(setting->begin(), setting->begin() + static_cast<long>(n), out);
      out[n] = 0;
      return 0;
    }
    const bool server = key == "C2SProxy/ipv4";
    // The proxy address is answered with or without a key. Any other unknown path, and the AES
    // path on a Side without a key, leaves the buffer as the caller filled it.
    if (!server && (!m_withKey || key != "FileTrans/AES" || !attribute)) return 0;
    const std::string value = server                            ? std::string("127.0.0.1")
                              : std::string(attribute) == "key" ? kKeyHex
                                                                : kIVHex;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    const std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(buffer.size) - 1);
    std::copy(value.begin(), value.begin() + static_cast<long>(n), out);
    out[n] = 0;
    return 0;
  }
  int OnBegin(const char* file, std::int32_t trans, std::int64_t size) {
    reports.Add({msg::kOnFileTransBegin, file, size, trans, 0, {}, {}});
    return 0;
  }
  int OnProgress(const char* file, std::int64_t done, std::int32_t trans) {
    reports.Add({msg::kOnFileTransProgress, file, done, trans, 0, {}, {}});
    return 0;
  }
  int OnEnd(const char* file, const char* path, std::int64_t size, std::int32_t trans, const char* url) {
    // Path and url may be null, but file may not: it initialises a std::string directly.
    reports.Add({msg::kOnFileTransEnd, file, size, trans, 0, path ? path : "", url ? url : ""});
    return 0;
  }
  int OnEndTrans(const char* file, const char* path, std::int64_t size, std::int32_t trans, const char* url,
                 std::int32_t, void*) {
    // Recorded under its own id, apart from kOnFileTransEnd, so a test can wait for either; the
    // last two arguments are not kept.
    reports.Add({msg::kEndTransFile, file, size, trans, 0, path ? path : "", url ? url : ""});
    return 0;
  }
  int OnCanceled(const char* file) {
    reports.Add({msg::kOnFileTransCanceled, file, 0, 0, 0, {}, {}});
    return 0;
  }
  int OnFailure(const char* file, std::int32_t code, std::int32_t trans) {
    reports.Add({msg::kOnFileTransFailure, file, 0, code, trans, {}, {}});
    return 0;
  }
  int OnCancelNotify(const char* file) {
    reports.Add({msg::kSendCancelNotifyMsg, file, 0, 0, 0, {}, {}});
    return 0;
  }
  int OnHeartBeatStart(std::int32_t type, std::int32_t period, std::int32_t misses, const char* key) {
    std::lock_guard<std::mutex> lock(m_beatMutex);
    // Kept out of Reports, so a test can still assert that a paused file has no reports while its
    // heartbeat runs.
    heartBeats.push_back("184 " + std::to_string(type) + " " + std::to_string(period) + " " +
                         std::to_string(misses) + " " + (key ? key : ""));
    return 0;
  }
  int OnHeartBeatRecv(const char* key) {
    std::lock_guard<std::mutex> lock(m_beatMutex);
    heartBeats.push_back(std::string("188 ") + (key ? key : ""));
    return 0;
  }
  int OnTimerStop(const char* key) {
    std::lock_guard<std::mutex> lock(m_beatMutex);
    heartBeats.push_back(std::string("182 ") + (key ? key : ""));
    // After this FireTimer returns false for the key; stopping a timer that does not run changes
    // nothing here.
    m_timers.erase(key ? key : "");
    return 0;
  }
  int OnTimerStart(std::int32_t filter, const char* key, std::int32_t period, void* context) {
    {
      std::lock_guard<std::mutex> lock(m_beatMutex);
      heartBeats.push_back("181 " + std::to_string(filter) + " " + (key ? key : "") + " " +
                           std::to_string(period));
      // Starting a key that already runs replaces its context, so one timer per key remains and it
      // fires with the latest context.
      m_timers[key ? key : ""] = context;
      ++m_timerStarts;
    }
    // Reported after the map holds the timer, so a waiter woken by it finds Running true, and
    // outside the lock, so a sink may call Running or FireTimer.
    reports.Add({msg::kTimerStart, key ? key : "", 0, 0, 0, {}, {}});
    return 0;
  }

 public:
  std::vector<std::string> Beats() {
    std::lock_guard<std::mutex> lock(m_beatMutex);
    return heartBeats;
  }
  // As Tickora when the running timer of key expires: 183 with its context,
  // post filter 3. False when no timer of key runs.
  bool FireTimer(const std::string& key) {
    void* context = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_beatMutex);
      auto it = m_timers.find(key);
      if (it == m_timers.end()) return false;
      context = it->second;
      // Removed before the dispatch: the module may start the same key again while handling the
      // expiry, and a later erase would drop that new timer. The lock ends first too, since
      // OnTimerStart takes it.
      m_timers.erase(it);
    }
    ParamXml params;
    params.AddString(key).AddPointer(context);
    bus.Dispatch(msg::kTimerOverTime, 3, params.ToString().c_str(), false, 0);
    return true;
  }
  // Fires the timer of key once it runs, as often as given, each time
  // waiting for the module to start it again.
  bool FireTimerTimes(const std::string& key, int times) {
    for (int i = 0; i < times; ++i) {
      // Firing removes the timer, so from the second round on this holds only once the module has
      // started it anew. With times = 3 it waits for three starts, and does not wait for another
      // after the last firing.
      if (!reports.WaitFor([&] { return Running(key); })) return false;
      if (!FireTimer(key)) return false;
    }
    return true;
  }
  bool Running(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_beatMutex);
    return m_timers.count(key) != 0;
  }

 private:
  bool m_withKey;
  std::string m_connectWait;
  std::string m_maxBytes;
  std::mutex m_beatMutex;
  std::map<std::string, void*> m_timers;  // key -> context of a running 181 timer
  int m_timerStarts = 0;
};

// A folder of the test's own under the temporary folder.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "palvo-ferrix-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the writable buffer. On failure the path is
    // empty and operator/ would yield names in the root folder, which is why FileRelay checks Path
    // before using it.
    m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Gives the same bytes for the same size and seed, so a test can rebuild the expected content.
// Different seeds tell two files apart if their contents get mixed up.
inline std::string Pattern(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes the top byte because the low bits of such a generator repeat quickly; the lowest one
    // simply alternates. The unsigned arithmetic wraps by definition, so the bytes do not depend
    // on the platform.
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so comparing it with non-empty content
  // fails the test instead of throwing.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Describes both a direct peer and a relay on loopback, where RelayChannel gives one address only;
// fields not set here keep their defaults.
inline CONNECTIONINFO PeerInfo(int role, int peerPort, int relayPort) {
  CONNECTIONINFO info;
  info.nRole = role;
  info.sPeerLocalIP = "127.0.0.1";
  info.nPeerLocalPort = peerPort;
  info.bPeerLocal = true;
  info.sRelayIP = "127.0.0.1";
  info.nRelayport = relayPort;
  return info;
}

class FileRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so tests may rely on a ready server
    // and a usable folder.
    ASSERT_TRUE(m_server.Ready());
    ASSERT_FALSE(m_dir.Path().empty());
    ASSERT_TRUE(m_server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", m_dir.Path()},
                              {"url_base", std::string("http://127.0.0.1:8/files")}})["ok"]
                    .Bool());
  }
  int RelayPort() { return m_server.Port("file"); }

  // Two files queued from alice to bob on one relay channel, the first
  // plain, the second encrypted; each is <id>.bin and arrives as <id>-in.bin.
  void QueueTwoFiles(Side& alice, Side& bob, const std::string& media, const std::string& firstId,
                     const std::string& first, const std::string& secondId, const std::string& second) {
    WriteFile(m_dir / (firstId + ".bin"), first);
    WriteFile(m_dir / (secondId + ".bin"), second);
    // Both save paths are announced before the channels exist, so bob already knows them when the
    // first file's begin arrives.
    bob.Accept(media, firstId, m_dir / (firstId + "-in.bin"));
    bob.Accept(media, secondId, m_dir / (secondId + "-in.bin"));
    alice.RelayChannel(media, RelayPort());
    bob.RelayChannel(media, RelayPort());
    // The order of these two posts matters to callers: the first file becomes the current one and
    // the second waits behind it on the same channel.
    alice.SendFile(media, firstId, m_dir / (firstId + ".bin"), false);
    alice.SendFile(media, secondId, m_dir / (secondId + ".bin"), true);
  }

  // gtest builds a new fixture for each test, so settings such as a silent or slowed relay do not
  // carry over to the next.
  standin::StandinProcess m_server{{"file"}};
  TempDir m_dir;
};

}  // namespace ferrix::test
