#pragma once

// The traffic statistics: per view (the GUI's custom data id of a video
// view), the sizes and times of its last packets, turned into the bit rate
// that the video thread reports once a second (20513). Samples come from the
// send and receive paths.
//
// Any thread: one lock, taken per call; CollectRates computes the rates
// without it, so samples may arrive in between.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace optrel {

class TrafficStats {
 public:
  // A view keeps at most this many samples: the oldest goes first.
  static constexpr std::size_t kMaxSamples = 60;
  // From this many samples on, a rate call trims the list by 3.
  static constexpr std::size_t kTrimFrom = 30;
  static constexpr std::size_t kTrimBy = 3;
  // Samples closer together than this give no rate.
  static constexpr std::uint32_t kMinSpanMs = 200;

  // The clock in milliseconds; the process's steady clock unless a test
  // gives one.
  using Clock = std::function<std::int64_t()>;
  explicit TrafficStats(Clock clock = {});

  void AddSample(std::uint32_t view, std::int32_t bytes);
  void RemoveSamples(std::uint32_t view);
  // kbit/s over the view's samples; trims its list as it reads it.
  std::uint32_t GetRate(std::uint32_t view);
  // (view, kbit/s) for every view, in view order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> CollectRates();
  // The samples a view holds now.
  std::size_t SampleCount(std::uint32_t view);

 private:
  struct Sample {
    std::int32_t bytes;
    std::int64_t time;
  };
  std::int64_t Now() const;

  Clock m_clock;
  std::mutex m_mutex;  // guards m_samples
  std::map<std::uint32_t, std::deque<Sample>> m_samples;
};

}  // namespace optrel
