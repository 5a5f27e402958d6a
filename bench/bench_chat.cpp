// The chat module's one-second sweep over its pending messages: a chat
// module on an in-process bus holds N unconfirmed messages and one sweep
// (183) ages them all. No other program does this work, so the figures are
// absolute: the median time of one sweep against the goal of 1 ms for 1,000
// pending messages (10 ms for 10,000).
//
// Then texts between two chat modules, each on its own in-process bus, at
// 1,000 a second for five seconds: alice posts 159, bob's module gets the
// record through a frame forwarder on loopback, posts 20601 and sends its
// receipt back, and alice's module posts 20603. The forwarder is a few lines
// on netio that pass each frame from one connection to the other, so the
// figures are the two modules' own: latency percentiles from the post of 159
// to bob's 20601 and to alice's 20603, against goals of our own: the sender
// keeps its 1,000 a second, half the texts are delivered within 5 ms and
// 99 in 100 within 50 ms (a chat line shows before the reader notices a
// delay), receipts likewise. A text or receipt that never arrives fails
// the rows.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Babbro.h"
#include "BabbroTestSupport.h"
#include "HubrixImpl.h"
#include "PairedBench.h"
#include "hubrix/MessageIds.h"
#include "netio/IOService.h"

namespace {

using Clock = std::chrono::steady_clock;

double SweepMicros(CBabbro& babbro, int pending) {
  const std::string text(64, 'x');
  for (int i = 0; i < pending; ++i) {
    const std::string mediaId = std::to_string(1000 + i % 50);
    babbro.vSendMediaData(3, 1000 + i % 50, 1, mediaId.c_str(), 7, 0, ("s-" + std::to_string(i)).c_str(),
                          hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(text.data()),
                                        static_cast<std::int32_t>(text.size())});
  }
  const auto start = std::chrono::steady_clock::now();
  babbro.NotifyOverTime(babbro.SweepKey().c_str(), &babbro);
  const auto took = std::chrono::steady_clock::now() - start;
  // Two more sweeps fail them all: the next run starts empty.
  babbro.NotifyOverTime(babbro.SweepKey().c_str(), &babbro);
  babbro.NotifyOverTime(babbro.SweepKey().c_str(), &babbro);
  babbro.NotifyOverTime(babbro.SweepKey().c_str(), &babbro);
  return std::chrono::duration<double, std::micro>(took).count();
}

// Passes every frame of one client connection to the other, except each
// connection's first (its route apply, which only a chat server acts on).
class FrameForwarder : public IOEvent {
 public:
  FrameForwarder() { m_listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, this); }
  ~FrameForwarder() override {
    if (m_listener) m_listener->Release();
    std::array<Link, 2> links;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      links.swap(m_links);
    }
    // Outside the lock: Close waits for a callback under way, which takes it.
    for (Link& link : links)
      if (link.handle) link.handle->Close();
  }
  int Port() const { return m_listener ? std::stoi(m_listener->GetInfo(IO_INFO_LOCAL_PORT)) : 0; }
  // Both clients are connected and have applied.
  bool WaitBoth() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30),
                              [&] { return m_links[0].frames > 0 && m_links[1].frames > 0; });
  }

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event == IO_EVENT_ACCEPT) {
      for (Link& link : m_links) {
        if (link.handle) continue;
        link.handle = handle;
        handle->Attach(this, nullptr);
        return 0;
      }
      handle->Close();  // a third client has no peer
      return 0;
    }
    const int from = m_links[0].handle == handle ? 0 : m_links[1].handle == handle ? 1 : -1;
    if (from < 0) return 0;
    if (event == IO_EVENT_CLOSED) {
      handle->Close();
      m_links[from] = {};
    } else if (event == IO_EVENT_READ_OK) {
      IOHandle* to = m_links[1 - from].handle;
      if (m_links[from].frames++ > 0 && to) to->Send(data, length, 0);
      m_changed.notify_all();
    }
    return 0;
  }

 private:
  struct Link {
    IOHandle* handle = nullptr;
    long frames = 0;
  };
  IOListener* m_listener = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::array<Link, 2> m_links{};
};

// When each numbered text ("b-<n>") reached a bus as 20601 or 20603.
class ArrivalTimes {
 public:
  explicit ArrivalTimes(std::size_t count) : m_at(count) {}
  int OnText(std::int32_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, const char* seqId,
             hubrix::Bytes) {
    Mark(seqId);
    return 0;
  }
  int OnResult(std::int32_t, std::int64_t, std::int64_t, std::int64_t, const char* seqId,
               std::int32_t result) {
    if (result == babbro::kResultOk) Mark(seqId);
    return 0;
  }
  bool WaitAll(Clock::duration limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_count == m_at.size(); });
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
  }
  Clock::time_point At(std::size_t i) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_at[i];
  }

 private:
  void Mark(const char* seqId) {
    const auto now = Clock::now();
    if (!seqId || std::strncmp(seqId, "b-", 2) != 0) return;
    const std::size_t i = std::strtoul(seqId + 2, nullptr, 10);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (i >= m_at.size() || m_at[i] != Clock::time_point{}) return;
    m_at[i] = now;
    if (++m_count == m_at.size()) m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Clock::time_point> m_at;
  std::size_t m_count = 0;
};

// Half the texts arrive within this, and 99 in 100 within the second.
constexpr double kMedianGoalUs = 5000;
constexpr double kP99GoalUs = 50000;

// The rows of one latency: its median and its 99th percentile.
void LatencyRows(palvo::bench::Table& table, const std::string& what, std::vector<double> micros,
                 bool failed) {
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) {
    return micros.empty() ? 0.0
                          : micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
  };
  if (!micros.empty())
    std::printf("%-44s p50 %.0f, p90 %.0f, p99 %.0f, max %.0f us\n", what.c_str(), at(0.5), at(0.9), at(0.99),
                micros.back());
  const int runs = static_cast<int>(micros.size());
  table.Figure(what + ", median", "us", at(0.5), palvo::bench::Goal::AtMost, kMedianGoalUs, runs, failed);
  table.Figure(what + ", 99th percentile", "us", at(0.99), palvo::bench::Goal::AtMost, kP99GoalUs, runs,
               failed);
}

// Alice sends bob `count` texts at `perSecond`; a row fails when a text or
// its receipt is missing.
void TextLatency(palvo::bench::Table& table, int count, int perSecond) {
  using namespace babbrotest;
  namespace msg = hubrix::msg;
  FrameForwarder forwarder;
  const auto fail = [&](const char* why) {
    std::printf("%s\n", why);
    LatencyRows(table, "chat text, send to delivery", {}, true);
    LatencyRows(table, "chat text, send to receipt", {}, true);
    table.Figure("chat texts sent per second", "texts/s", 0, palvo::bench::Goal::AtLeast, 0.99 * perSecond, 0,
                 true);
  };
  if (forwarder.Port() == 0) return fail("the forwarder did not listen");
  ArrivalTimes delivered(static_cast<std::size_t>(count) + 1);
  ArrivalTimes receipted(static_cast<std::size_t>(count) + 1);
  bool ok = true;
  {
    Client alice(kAlice, kRegistered);
    Client bob(kBob, kRegistered);
    bob.bus.Register(msg::kOnChatRecvTextMessage, hubrix::MakeHandler<&ArrivalTimes::OnText>(), &delivered,
                     "Bench::OnText", hubrix::pool::kGui);
    alice.bus.Register(msg::kOnChatSendTextMesasgeResult, hubrix::MakeHandler<&ArrivalTimes::OnResult>(),
                       &receipted, "Bench::OnResult", hubrix::pool::kGui);
    bob.EndOffline();
    const std::string pair = std::to_string(kBob) + "_" + std::to_string(kAlice);
    alice.Open(pair, forwarder.Port());
    bob.Open(pair, forwarder.Port());
    if (!forwarder.WaitBoth()) return fail("the two chat connections did not come up");
    const std::string text(64, 'x');
    // Text 0 warms the path up and is not counted.
    std::vector<Clock::time_point> sent(static_cast<std::size_t>(count) + 1);
    sent[0] = Clock::now();
    alice.Send(0, 0, pair, kBob, "b-0", text);
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    const auto period = std::chrono::nanoseconds(1000000000 / perSecond);
    for (int i = 1; i <= count; ++i) {
      std::this_thread::sleep_until(start + period * (i - 1));
      sent[static_cast<std::size_t>(i)] = Clock::now();
      alice.Send(0, 0, pair, kBob, "b-" + std::to_string(i), text);
    }
    const double seconds = std::chrono::duration<double>(sent.back() - sent[1]).count();
    ok = delivered.WaitAll(std::chrono::seconds(60)) && receipted.WaitAll(std::chrono::seconds(60));
    std::vector<double> toDelivery, toReceipt;
    if (ok) {
      for (int i = 1; i <= count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        toDelivery.push_back(std::chrono::duration<double, std::micro>(delivered.At(n) - sent[n]).count());
        toReceipt.push_back(std::chrono::duration<double, std::micro>(receipted.At(n) - sent[n]).count());
      }
    } else {
      std::printf("lost: %zu of %d delivered, %zu receipted\n", delivered.Count(), count + 1,
                  receipted.Count());
    }
    LatencyRows(table, "chat text, send to delivery", toDelivery, !ok);
    LatencyRows(table, "chat text, send to receipt", toReceipt, !ok);
    table.Figure("chat texts sent per second", "texts/s", count > 1 ? (count - 1) / seconds : 0.0,
                 palvo::bench::Goal::AtLeast, 0.99 * perSecond, 1, !ok);
    bob.bus.Unregister(msg::kOnChatRecvTextMessage, hubrix::MakeHandler<&ArrivalTimes::OnText>(), &delivered);
    alice.bus.Unregister(msg::kOnChatSendTextMesasgeResult, hubrix::MakeHandler<&ArrivalTimes::OnResult>(),
                         &receipted);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  hubrix::HubrixImpl bus;
  if (!bus.CreateThreadPool(hubrix::pool::kCore, 1) || !bus.CreateThreadPool(hubrix::pool::kGui, 1)) return 1;
  {
    CBabbro babbro;
    if (!babbro.Initialize(&bus)) return 1;
    const std::vector<int> sizes = options.tiny ? std::vector<int>{100} : std::vector<int>{1000, 10000};
    const int runs = options.tiny ? 1 : 9;
    for (const int size : sizes) {
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) times.push_back(SweepMicros(babbro, size));
      // The three sweeps after each measured one fail every message: none
      // may be left.
      table.Figure("chat sweep over " + std::to_string(size) + " pending", "us", times,
                   palvo::bench::Goal::AtMost, size, babbro.PendingCount() != 0);
    }
    babbro.Uninitialize();
  }
  bus.Uninit();
  // The smoke run sends 20 texts; the measured one 5,000 at 1,000 a second.
  TextLatency(table, options.tiny ? 20 : 5000, 1000);
  return table.Finish("bench_chat");
}
