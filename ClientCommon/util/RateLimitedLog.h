#pragma once

// Limits how often one kind of log line is written, e.g. for bad input that a
// peer may send in a flood. Any thread.

#include <chrono>
#include <mutex>

namespace palvo::util {

class RateLimitedLog {
 public:
  explicit RateLimitedLog(std::chrono::milliseconds interval) : m_interval(interval) {}

  // True when a line may be written now; suppressed receives the count of
  // lines dropped since the last one written.
  bool Allow(int& suppressed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_last != std::chrono::steady_clock::time_point{} && now - m_last < m_interval) {
      ++m_suppressed;
      return false;
    }
    m_last = now;
    suppressed = m_suppressed;
    m_suppressed = 0;
    return true;
  }

 private:
  std::mutex m_mutex;
  std::chrono::milliseconds m_interval;
  std::chrono::steady_clock::time_point m_last{};
  int m_suppressed = 0;
};

}  // namespace palvo::util
