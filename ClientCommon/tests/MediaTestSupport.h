#pragma once

// A media controller for tests: records every hook it gets, reopens closed
// channels when asked to, and counts proxies from creation to release so
// that a test can wait until every connection has ended (and catch a
// proxy released twice).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MediaController.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"

namespace media_test {

inline constexpr auto kPatience = std::chrono::seconds(10);

class TestController : public CMediaController {
 public:
  TestController() {
    m_ticks = std::make_shared<Fundara::ManualTicks>();
    SetReconnectTickSource(m_ticks);
  }
  // Ends every connection, so none calls back into a controller that is
  // gone; every proxy it made has then been released. A class derived from
  // this one calls CloseAllConnections in its own destructor: an event may
  // call its overrides until then, and the object must still be whole.
  ~TestController() override {
    CloseAllConnections();
    EXPECT_EQ(LiveProxies(), 0u) << "proxies still alive";
  }

  // What the hooks do.
  bool reopen = true;  // reCreateMediaChannel opens the channel again
  bool reopenNewConnection = false;
  std::string connectPrefix = "apply:";  // connect data: prefix + media id ("" sends none)
  std::string releasePrefix = "release:";

  void vGetConnectData(const std::string& id, std::string& out) override {
    if (!connectPrefix.empty()) out = connectPrefix + id;
  }
  void vGetReleaseData(const std::string& id, std::string& out) override {
    if (!releasePrefix.empty()) out = releasePrefix + id;
  }
  void reCreateMediaChannel(const std::string& id, const std::string& ip, int port) override {
    Log("recreate:" + id + "@" + ip + ":" + std::to_string(port));
    if (reopen) createMediaChannelLocked(id, ip, port, true, reopenNewConnection);
  }
  void vOnOpenOK(const std::string& id, CMediaProxy*) override { Log("open:" + id); }
  void vOnUsingRelayProxy(CMediaProxy*) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_firstData;
  }
  int FirstDataCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstData;
  }
  void vOnOpenFailure(const std::vector<std::string>&) override {
    Log("fail:" + std::to_string(GetProxyStatus()));
  }
  void vOnCloseConnect(CMediaProxy*) override { Log("close"); }
  void vOnRecvNetData(CMediaProxy*, const char* data, int length) override {
    Received(1, std::string(data, static_cast<std::size_t>(length)));
  }
  void vOnRecvNetMsgData(CMediaProxy*, const char* data, int length) override {
    Received(2, std::string(data, static_cast<std::size_t>(length)));
  }
  void vOnWriteDataOK(CMediaProxy*, const char*, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written.push_back(length);
  }
  void vReleaseConnection(CMediaProxy* proxy) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_live.erase(proxy)) ++m_badReleases;
    ++m_releases;
    m_log.push_back("release");
    m_changed.notify_all();
  }
  CMediaProxy* CreateMediaProxy(bool useFilter) override {
    CMediaProxy* proxy = CMediaController::CreateMediaProxy(useFilter);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.insert(proxy);
    ++m_created;
    return proxy;
  }

  // Test side.
  // pred runs without the recorder's lock, so it may use the accessors below.
  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }
  bool WaitLog(const std::string& entry, int count = 1) {
    return WaitUntil([&] { return CountLog(entry) >= count; });
  }
  bool WaitReceived(std::size_t count) {
    return WaitUntil([&] { return ReceivedData().size() >= count; });
  }
  std::size_t LiveProxies() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.size();
  }
  std::vector<std::string> LogEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
  }
  int CountLog(const std::string& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count(m_log.begin(), m_log.end(), entry));
  }
  std::vector<std::pair<int, std::string>> ReceivedData() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }
  std::vector<int> Written() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
  }
  int Created() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_created;
  }
  int Releases() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_releases;
  }
  int BadReleases() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badReleases;
  }
  std::size_t MapSize() {
    CMutexProxy hold(m_MediaProxyMutex);
    return m_MediaProxyMap.size();
  }
  std::vector<std::string> MappedIds() {
    CMutexProxy hold(m_MediaProxyMutex);
    std::vector<std::string> ids;
    for (const auto& entry : m_MediaProxyMap) ids.push_back(entry.first);
    return ids;
  }
  CMutex& MapMutex() { return m_MediaProxyMutex; }
  std::string ProxyUser() {
    CMutexProxy hold(m_MediaProxyMutex);
    return m_sProxyUser;
  }

  // Lets the reconnect timer make passes and waits until the work they
  // posted has run on the global worker.
  void Tick(int passes = 1) {
    for (int i = 0; i < passes; ++i) {
      m_ticks->Advance(1);
      FlushGlobalWorker();
    }
  }
  static void FlushGlobalWorker() {
    auto done = std::make_shared<std::promise<void>>();
    auto ran = done->get_future();
    struct Probe : Fundara::callback::Functor {
      std::shared_ptr<std::promise<void>> done;
      void operator()() override { done->set_value(); }
    };
    auto* probe = new Probe;
    probe->done = done;
    Fundara::GlobalWorkerPool().Post(probe, 0, true);
    ASSERT_EQ(ran.wait_for(kPatience), std::future_status::ready);
  }

 private:
  // Notified under the lock: a waiter that sees the change may end the
  // controller as soon as it gets the lock.
  void Log(std::string entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(std::move(entry));
    m_changed.notify_all();
  }
  void Received(int path, std::string data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.emplace_back(path, std::move(data));
    m_changed.notify_all();
  }

  std::shared_ptr<Fundara::ManualTicks> m_ticks;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_log;
  std::vector<std::pair<int, std::string>> m_received;
  std::vector<int> m_written;
  std::set<CMediaProxy*> m_live;
  int m_created = 0;
  int m_releases = 0;
  int m_badReleases = 0;
  int m_firstData = 0;
};

}  // namespace media_test
