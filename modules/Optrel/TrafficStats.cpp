/*
 * Estimates the data rate of each view from a bounded queue of byte counts with their arrival
 * times in milliseconds. AddSample appends, GetRate sums the queue and then trims it, and
 * CollectRates asks GetRate for every view, so reading a rate also changes what the next reading
 * sees. One mutex guards the map.
 */
#include "TrafficStats.h"

#include <algorithm>
#include <chrono>

#include "OptrelLog.h"

namespace optrel {

TrafficStats::TrafficStats(Clock clock) : m_clock(std::move(clock)) {}

std::int64_t TrafficStats::Now() const {
  // A supplied clock is held at zero or above; without one the steady clock is used, which changes
  // to the wall time do not move.
  if (m_clock) return std::max<std::int64_t>(m_clock(), 0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TrafficStats::AddSample(std::uint32_t view, std::int32_t bytes) {
  const std::int64_t time = Now();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<Sample>& samples = m_samples[view];
    samples.push_back(Sample{bytes, time});
    if (samples.size() > kMaxSamples) samples.pop_front();
  }
  OPTREL_TRACE("%i %i", static_cast<int>(bytes), static_cast<int>(time));
}

void TrafficStats::RemoveSamples(std::uint32_t view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_samples.erase(view);
}

std::uint32_t TrafficStats::GetRate(std::uint32_t view) {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::uint32_t sum = 0;
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_samples.find(view);
    if (it == m_samples.end() || it->second.empty()) return 0;
    std::deque<Sample>& samples = it->second;
    first = samples.front().time;
    // A full queue is measured from its first to its last sample. One that is not full is measured
    // up to now, so its rate falls while nothing arrives.
    full = samples.size() >= kMaxSamples;
    if (full) last = samples.back().time;
    for (const Sample& sample : samples) sum += static_cast<std::uint32_t>(sample.bytes);
    // At least one sample goes at each call; the empty case has returned already, so size() - 1
    // cannot wrap.
    const std::size_t keep = samples.size() >= kTrimFrom ? samples.size() - kTrimBy : samples.size() - 1;
    while (samples.size() > keep) samples.pop_front();
  }
  if (!full) last = Now();
  // Unsigned 32-bit arithmetic, as the rate has always been reported.
  const auto span = static_cast<std::uint32_t>(last - first);
  // The samples are trimmed by now even when the answer is 0.
  if (span < kMinSpanMs) return 0;
  // Kilobits a second: 128000 bytes in 2000 ms give 1000 * 1000 / 2000 = 500. Dividing by 1024
  // first keeps the product with 1000 within 32 bits.
  return (sum * 8u / 1024u) * 1000u / span;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> TrafficStats::CollectRates() {
  std::vector<std::uint32_t> views;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [view, samples] : m_samples) views.push_back(view);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rates;
  // The lock is released by now because GetRate takes it itself; a view removed in between reports
  // 0.
  for (std::uint32_t view : views) rates.emplace_back(view, GetRate(view));
  return rates;
}

std::size_t TrafficStats::SampleCount(std::uint32_t view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_samples.find(view);
  return it == m_samples.end() ? 0 : it->second.size();
}

}  // namespace optrel
