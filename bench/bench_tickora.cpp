// The timer module's one-second tick in real time: the real module on an
// in-process bus with the product's clock and ticks, and a listener that
// does what the chat module's sweep does: a one-second named timer (181),
// started again from its own expiry (183) on the timer module's pool. Each
// 183's arrival is taken on the steady clock; the periods between them
// should be one second each (goal: the median within 5 % of it), and their
// sum should not drift from the number of periods.
//
// No other program does this work, so the figures are absolute. The full run
// takes 60 s; --tiny takes three periods.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "HubrixImpl.h"
#include "PairedBench.h"
#include "Tickora.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace msg = hubrix::msg;

// The post filter of the listener's timer (the chat module's media type).
constexpr int kFilter = 6;
constexpr char kKey[] = "bench-sweep";

class Sweep {
 public:
  Sweep(CoreInterface& bus, int periods) : m_bus(bus), m_periods(periods) {}

  void Start() {
    m_arrivals.reserve(static_cast<std::size_t>(m_periods) + 1);
    Arm();
  }
  int OnTimer(const char*, void*) {
    std::lock_guard lock(m_mutex);
    m_arrivals.push_back(Clock::now());
    if (static_cast<int>(m_arrivals.size()) > m_periods) {
      m_done.notify_all();
      return 0;
    }
    Arm();
    return 0;
  }
  std::vector<Clock::time_point> Wait() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return static_cast<int>(m_arrivals.size()) > m_periods; });
    return m_arrivals;
  }

 private:
  void Arm() {
    ParamXml params;
    params.AddInt(kFilter).AddString(kKey).AddInt(1).AddPointer(this);
    m_bus.Invoke(msg::kTimerStart, params.ToString());
  }

  CoreInterface& m_bus;
  const int m_periods;
  std::mutex m_mutex;
  std::condition_variable m_done;
  std::vector<Clock::time_point> m_arrivals;
};

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  const int periods = static_cast<int>(palvo::bench::Count(options, 60, 3));
  hubrix::HubrixImpl bus;
  if (!bus.CreateThreadPool(hubrix::pool::kCore, 1) || !bus.CreateThreadPool(hubrix::pool::kGui, 1)) return 1;
  CTickora tickora;
  if (!tickora.Initialize(&bus)) return 1;
  Sweep sweep(bus, periods);
  bus.RegisterFiltered(msg::kTimerOverTime, kFilter, hubrix::MakeHandler<&Sweep::OnTimer>(), &sweep,
                       "Bench::OnTimer", hubrix::pool::kCore);
  sweep.Start();
  const std::vector<Clock::time_point> arrivals = sweep.Wait();
  bus.Unregister(msg::kTimerOverTime, hubrix::MakeHandler<&Sweep::OnTimer>(), &sweep);
  tickora.Uninitialize();
  bus.Uninit();

  std::vector<double> gaps;
  for (std::size_t i = 1; i < arrivals.size(); ++i) gaps.push_back(Millis(arrivals[i] - arrivals[i - 1]));
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const double median = palvo::bench::Median(gaps);
  const double drift = Millis(arrivals.back() - arrivals.front()) - 1000.0 * static_cast<double>(gaps.size());
  std::printf("%-44s %10s %10s %10s %10s\n", "a one-second timer restarted from its expiry", "median ms",
              "min ms", "max ms", "drift ms");
  std::printf("%-44s %10.1f %10.1f %10.1f %10.1f\n", (std::to_string(gaps.size()) + " periods").c_str(),
              median, sorted.front(), sorted.back(), drift);
  // The goal is on both sides of a second: the row gives the median's
  // distance from it. A period lost or doubled fails the row.
  palvo::bench::Table table(options);
  table.Figure("one-second timer: median period off 1 s", "%", std::abs(median - 1000.0) / 10.0,
               palvo::bench::Goal::AtMost, 5.0, static_cast<int>(gaps.size()),
               static_cast<int>(gaps.size()) != periods || sorted.front() <= 0);
  return table.Finish("bench_tickora");
}
