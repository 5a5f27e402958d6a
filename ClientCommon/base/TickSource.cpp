/*
 * Blocks a timer thread until its next pass is due, by the steady clock or by passes a test
 * grants. Stop sets its flag under the mutex the waiter holds while testing it, so the wakeup
 * cannot be missed. In the manual variant Advance and WaitNextTick wake one another through one
 * condition variable.
 */
#include "base/TickSource.h"

namespace Fundara {

SleepTicks::SleepTicks(std::chrono::milliseconds period) : m_period(period) {}

bool SleepTicks::WaitNextTick() {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto now = std::chrono::steady_clock::now();
  if (!m_started) {
    m_started = true;
    m_next = now + m_period;
  } else {
    m_next += m_period;
  }
  // With a 10 ms period, m_next at 20 and now at 47, m_next becomes 40, and the next call waits
  // for 50.
  if (m_next <= now) {
    // Late: this pass runs now; those a longer stall missed are dropped.
    m_next += ((now - m_next) / m_period) * m_period;
    return !m_stopped;
  }
  m_wake.wait_until(lock, m_next, [this] { return m_stopped; });
  return !m_stopped;
}

void SleepTicks::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  m_wake.notify_all();
}

void ManualTicks::Advance(int passes) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A negative count grants nothing but still waits for passes granted earlier.
  m_granted += passes < 0 ? 0 : static_cast<std::uint64_t>(passes);
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return m_stopped || m_finished >= m_granted; });
}

std::uint64_t ManualTicks::Finished() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_finished;
}

bool ManualTicks::WaitNextTick() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Coming back for the next pass means the previous one is done.
  m_finished = m_started;
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return m_stopped || m_granted > m_started; });
  if (m_stopped) return false;
  ++m_started;
  return true;
}

void ManualTicks::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  m_changed.notify_all();
}

}  // namespace Fundara
