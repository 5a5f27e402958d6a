#pragma once

#include <cstdint>

namespace pacelo {

// Estimate of the rate a connection achieves, in bytes per second, written
// only to the trace. Not locked: the connection's thread calls OnSendStart and
// OnSendDone one at a time. Time spent with nothing to send (from a write's
// completion to the next send) does not count against the rate.
class CSendRateCalc {
 public:
  // Both the last rate and the average start here (128 KiB/s).
  static constexpr float kInitialRate = 131072.0f;
  // A completion later than this after the previous one starts a new window.
  static constexpr std::uint32_t kMaxGapMs = 5000;
  // A rate is computed once a window spans at least this long.
  static constexpr std::uint32_t kMinWindowMs = 1000;
  // The average never falls below this (8 KB/s) ...
  static constexpr float kMinAverage = 8000.0f;
  // ... and is raised by this factor, to probe for a little more room.
  static constexpr float kHeadroom = 1.1f;

  void OnSendStart(std::uint32_t now);
  void OnSendDone(int bytes, std::uint32_t now);

  float Average() const { return m_average; }
  float LastRate() const { return m_lastRate; }
  std::int64_t WindowBytes() const { return m_windowBytes; }
  std::uint32_t WindowStart() const { return m_windowStart; }
  std::uint32_t IdleTime() const { return m_idleTime; }

 private:
  void RestartWindow(std::int64_t bytes, std::uint32_t now);

  bool m_idle = false;
  std::uint32_t m_idleStart = 0;
  std::uint32_t m_idleTime = 0;
  float m_lastRate = kInitialRate;
  float m_average = kInitialRate;
  bool m_averageSet = false;
  std::int64_t m_windowBytes = 0;
  bool m_windowRunning = false;
  std::uint32_t m_windowStart = 0;
  bool m_completionSet = false;
  std::uint32_t m_lastCompletion = 0;
};

}  // namespace pacelo
