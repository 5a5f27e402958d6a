// The chat module's one-second sweep over its pending messages: a chat
// module on an in-process bus holds N unconfirmed messages and one sweep
// (183) ages them all. No other program does this work, so the figures are
// absolute: the median time of one sweep against the goal of 1 ms for 1,000
// pending messages.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Babbro.h"
#include "HubrixImpl.h"
#include "PairedBench.h"
#include "hubrix/MessageIds.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  hubrix::HubrixImpl bus;
  if (!bus.CreateThreadPool(hubrix::pool::kCore, 1) || !bus.CreateThreadPool(hubrix::pool::kGui, 1)) return 1;
  bool ok = true;
  {
    CBabbro babbro;
    if (!babbro.Initialize(&bus)) return 1;
    const std::vector<int> sizes = options.tiny ? std::vector<int>{100} : std::vector<int>{1000, 10000};
    const int runs = options.tiny ? 1 : 9;
    std::printf("%-44s %14s %10s\n", "one sweep over the pending chat messages", "median us", "goal us");
    for (const int size : sizes) {
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) times.push_back(SweepMicros(babbro, size));
      std::sort(times.begin(), times.end());
      const double median = times[times.size() / 2];
      // The goal is set for 1,000 pending messages.
      std::printf("%-44s %14.1f %10s\n", (std::to_string(size) + " pending").c_str(), median,
                  size == 1000 ? "1000" : "-");
      if (babbro.PendingCount() != 0) ok = false;
    }
    babbro.Uninitialize();
  }
  bus.Uninit();
  return ok ? 0 : 1;
}
