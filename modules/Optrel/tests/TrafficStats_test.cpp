// The traffic statistics on a clock of the test's: the rate of a view's
// samples and how each rate call trims them.

#include "TrafficStats.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using optrel::TrafficStats;

TEST(OptrelTrafficStats, RatesAndTrimming) {
  struct Case {
    const char* what;
    int samples;  // of 1000 bytes, one every step ms from 0 on
    int step;
    int callAt;     // the clock at the rate call
    unsigned rate;  // kbit/s
    int left;       // samples after the call
  };
  const Case cases[] = {
      // 10000 bytes over one second: 80000 / 1024 = 78, x 1000 / 1000.
      {"ten samples over a second", 10, 100, 1000, 78, 9},
      {"forty samples lose three", 40, 10, 1000, 312, 37},
      {"all within 150 ms", 10, 10, 150, 0, 9},
      // Full: the span ends at the newest sample, 59 x 10 ms after the oldest
      // left; 60000 bytes give 468 x 1000 / 590.
      {"the 61st sample pushes the oldest out", 61, 10, 5000, 793, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<std::int64_t> now{0};
    TrafficStats stats([&] { return now.load(); });
    for (int i = 0; i < c.samples; ++i) {
      now = static_cast<std::int64_t>(i) * c.step;
      stats.AddSample(7, 1000);
    }
    now = c.callAt;
    EXPECT_EQ(stats.GetRate(7), c.rate);
    EXPECT_EQ(stats.SampleCount(7), static_cast<std::size_t>(c.left));
  }
  TrafficStats stats([] { return std::int64_t{0}; });
  EXPECT_EQ(stats.GetRate(1), 0u) << "an unknown view";
  stats.AddSample(1, 500);
  stats.RemoveSamples(1);
  EXPECT_TRUE(stats.CollectRates().empty());
}

}  // namespace
