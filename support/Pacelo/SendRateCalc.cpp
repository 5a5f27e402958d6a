/*
 * Measures throughput over windows that open and close on write completions, leaving out the time
 * between a completion and the next send. A window gathers bytes and idle time until it spans a
 * second, then yields a rate, updates the average and starts again.
 */
#include "SendRateCalc.h"

#include <algorithm>
#include <cmath>

#include "Trace.h"

namespace pacelo {
namespace {

// A real span this close to zero gives no rate.
constexpr float kSpanEpsilon = 1.0f / 8388608.0f;  // 2^-23

}  // namespace

void CSendRateCalc::OnSendStart(std::uint32_t now) {
  if (m_idle) {
    m_idleTime += now - m_idleStart;
    m_idle = false;
  }
  if (!m_completionSet) {
    m_completionSet = true;
    m_lastCompletion = now;
  }
}

void CSendRateCalc::OnSendDone(int bytes, std::uint32_t now) {
  if (!m_idle) {
    m_idle = true;
    m_idleStart = now;
  }
  if (!m_windowRunning || now - m_lastCompletion > kMaxGapMs) {
    m_completionSet = true;
    m_lastCompletion = now;
    RestartWindow(bytes, now);
    return;
  }

  m_windowBytes += bytes;
  m_lastCompletion = now;
  const std::uint32_t span = now - m_windowStart;
  if (span < kMinWindowMs) return;
  // Idle time may reach back before the window began: the span can go negative.
  const float realSpan = static_cast<float>(span) - static_cast<float>(m_idleTime);
  // Avoids dividing by zero; the window stays open and the next completion tries again.
  if (std::fabs(realSpan) < kSpanEpsilon) return;

  // 200000 bytes over 1000 ms, 500 of them idle, give 400000 bytes per second.
  float rate = static_cast<float>(m_windowBytes) * 1000.0f / realSpan;
  if (rate <= 0.0f) rate = m_average;
  // The mean is taken with the previous rate, not with the raised average: 400000 then 200000
  // gives 300000, raised to 330000.
  m_average = m_averageSet ? (m_lastRate + rate) / 2.0f : rate;
  m_averageSet = true;
  m_average = std::max(m_average, kMinAverage) * kHeadroom;
  m_lastRate = rate;
  Trace("(this=%p)  ave=%.1f Calc=%.1f TotalSent=%u fRealSpan=%.0f nStatTimeSpan=%d\n",
        static_cast<void*>(this), static_cast<double>(m_average), static_cast<double>(rate),
        static_cast<unsigned>(m_windowBytes), static_cast<double>(realSpan), static_cast<int>(span));
  RestartWindow(0, now);
}

void CSendRateCalc::RestartWindow(std::int64_t bytes, std::uint32_t now) {
  m_windowRunning = true;
  m_windowBytes = bytes;
  m_windowStart = now;
  m_idleTime = 0;
}

}  // namespace pacelo
