// Messages per second and round-trip latency through a media proxy on
// loopback, to the stand-in's echoing media server: directly, and through a
// real tinyproxy tunnel.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "MediaController.h"
#include "StandinClient.h"
#include "Tinyproxy.h"

namespace {

// Long enough for a loaded machine; only runs out when something is broken.
constexpr auto kPatience = std::chrono::seconds(10);
// Messages in flight in the throughput runs.
constexpr int kWindow = 256;

class BenchController : public CMediaController {
 public:
  // Once this returns no connection calls back.
  ~BenchController() override { CloseAllConnections(); }
  void vGetConnectData(const std::string&, std::string&) override {}
  void vOnOpenOK(const std::string&, CMediaProxy*) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  void vOnCloseConnect(CMediaProxy*) override {}
  void vOnRecvNetData(CMediaProxy*, const char*, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_received;
    m_changed.notify_all();
  }
  bool WaitOpen() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_open; });
  }
  bool WaitReceived(long count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_received >= count; });
  }
  void Send(const std::string& payload) {
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> lock(LockMediaProxy("bench", proxy));
    if (proxy) proxy->vSendData(payload.data(), static_cast<int>(payload.size()));
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
  long m_received = 0;
};

// A stand-in, optionally tinyproxy, and one open channel.
struct Rig {
  explicit Rig(bool viaProxy) {
    if (!server.Ready()) return;
    const int port = server.Port("media");
    if (viaProxy) {
      proxy = std::make_unique<standin::TinyproxyProcess>(
          standin::TinyproxyProcess::Options{"user", "pass", {port}});
      if (!proxy->Ready()) return;
      controller.OnUseProxy(1, "127.0.0.1", proxy->Port(), "user", "pass", "");
    }
    ready = controller.createMediaChannelLocked("bench", "127.0.0.1", port) && controller.WaitOpen();
  }

  standin::StandinProcess server{{"media"}};
  std::unique_ptr<standin::TinyproxyProcess> proxy;
  BenchController controller;
  bool ready = false;
};

void RoundTrip(benchmark::State& state, bool viaProxy) {
  if (viaProxy && !standin::TinyproxyProcess::Available()) {
    state.SkipWithError("tinyproxy is not installed");
    return;
  }
  Rig rig(viaProxy);
  if (!rig.ready) {
    state.SkipWithError("no channel");
    return;
  }
  const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
  long sent = 0;
  for (auto _ : state) {
    rig.controller.Send(payload);
    if (!rig.controller.WaitReceived(++sent)) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  state.SetItemsProcessed(sent);
  state.SetBytesProcessed(sent * state.range(0) * 2);
}

void Throughput(benchmark::State& state, bool viaProxy) {
  if (viaProxy && !standin::TinyproxyProcess::Available()) {
    state.SkipWithError("tinyproxy is not installed");
    return;
  }
  Rig rig(viaProxy);
  if (!rig.ready) {
    state.SkipWithError("no channel");
    return;
  }
  const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
  long sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWindow; ++i) rig.controller.Send(payload);
    sent += kWindow;
    if (!rig.controller.WaitReceived(sent)) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  state.SetItemsProcessed(sent);
  state.SetBytesProcessed(sent * state.range(0) * 2);
}

}  // namespace

// Time per iteration is the round-trip latency of one message.
BENCHMARK_CAPTURE(RoundTrip, direct, false)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK_CAPTURE(RoundTrip, tinyproxy, true)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();
// items_per_second is messages per second, each sent and echoed back.
BENCHMARK_CAPTURE(Throughput, direct, false)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK_CAPTURE(Throughput, tinyproxy, true)->Arg(64)->Arg(4096)->UseRealTime();

BENCHMARK_MAIN();
