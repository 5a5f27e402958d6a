#include "VideoClock.h"

namespace mediolo {

std::optional<int64_t> ElapsedMs(int64_t timeMs, int64_t startMs) {
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(timeMs, startMs, &elapsed)) return std::nullopt;
  if (elapsed > kMaxElapsedMs || elapsed < -kMaxElapsedMs) return std::nullopt;
  return elapsed;
}

std::optional<int64_t> VideoClock::Admit(int64_t elapsedMs) {
  // On whole milliseconds the rounding rule (delta = t - next + 1, drop at
  // delta <= -0.6, jump at delta > 0.6) comes down to three cases.
  if (elapsedMs >= m_next) {
    m_next = elapsedMs;
  } else if (elapsedMs < m_next - 1) {
    return std::nullopt;
  }
  // elapsedMs == m_next - 1: the frame takes the next free timestamp.
  const int64_t pts = m_next;
  ++m_next;
  return pts;
}

}  // namespace mediolo
