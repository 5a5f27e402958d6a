/*
 * Checks the two steps that turn frame times into timestamps: ElapsedMs subtracts the start time
 * within limits, and VideoClock admits a frame with a growing timestamp or drops it. The clock is
 * tested with a table of push sequences, the subtraction with values at the edges of its range.
 */
#include "VideoClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace mediolo {
namespace {

// Stands for an empty answer in the tables; the timestamps expected there are never negative.
constexpr int64_t kDropped = -1;

struct ClockCase {
  const char* name;
  std::vector<int64_t> pushes;    // elapsed ms of each frame
  std::vector<int64_t> expected;  // its timestamp, or kDropped
};

TEST(MedioloVideoClock, TimestampsFollowThePushTimesAndOnlyGrow) {
  // A frame whose time equals the last timestamp gets the next millisecond; an earlier one is
  // dropped and leaves the clock alone. The start behaves as if the last timestamp were -1: a
  // first frame at -1 gets 0, one at -2 is dropped.
  const std::vector<ClockCase> cases = {
      {"frames keep their own times", {0, 33, 66, 100}, {0, 33, 66, 100}},
      {"a second frame at the same time takes the next millisecond", {50, 50}, {50, 51}},
      {"a third frame at that time is too early and dropped", {50, 50, 50}, {50, 51, kDropped}},
      {"one millisecond early moves after the previous frame", {50, 50, 51}, {50, 51, 52}},
      {"a frame 200 ms after the previous moves the clock there", {0, 33, 233, 234}, {0, 33, 233, 234}},
      {"frames from before the start are dropped", {-5, -2, 0}, {kDropped, kDropped, 0}},
      {"a frame just before the start takes timestamp 0", {-1, 0}, {0, 1}},
      {"a late frame after a gap is not squeezed in", {100, 40, 101}, {100, kDropped, 101}},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new clock, since the answers depend on the frames before.
    VideoClock clock;
    for (std::size_t i = 0; i < c.pushes.size(); ++i) {
      const std::optional<int64_t> pts = clock.Admit(c.pushes[i]);
      EXPECT_EQ(pts.value_or(kDropped), c.expected[i]) << "frame " << i;
    }
  }
}

TEST(MedioloVideoClock, ElapsedTimeRefusesTimesThatWouldOverflow) {
  EXPECT_EQ(ElapsedMs(1500, 1000), 500);
  EXPECT_EQ(ElapsedMs(900, 1000), -100);
  // Here the difference would fall below the smallest 64-bit value, and in the next check it would
  // exceed the largest.
  EXPECT_FALSE(ElapsedMs(std::numeric_limits<int64_t>::min(), 1000).has_value());
  EXPECT_FALSE(ElapsedMs(std::numeric_limits<int64_t>::max(), -1000).has_value());
  // The limit itself is still accepted, one millisecond more is not.
  EXPECT_FALSE(ElapsedMs(kMaxElapsedMs + 1, 0).has_value());
  EXPECT_EQ(ElapsedMs(kMaxElapsedMs, 0), kMaxElapsedMs);
}

}  // namespace
}  // namespace mediolo
