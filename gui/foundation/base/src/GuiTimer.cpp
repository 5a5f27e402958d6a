/*
 * Runs a timer either on Qt's event loop or on a clock advanced by hand, chosen at each Start from
 * GuiServices().ManualClock. In manual mode the timer registers itself with a due time, and
 * Advance steps from one due time to the next, calling Fire as the Qt timer would. Timer and clock
 * point at each other, so the destructor of either unties the link.
 */
#include "quarv/GuiTimer.h"

#include <algorithm>
#include <limits>

#include "quarv/GuiServices.h"

namespace quarv {

TGuiTimer::TGuiTimer(QObject* parent) : QObject(parent) {
  connect(&m_timer, &QTimer::timeout, this, &TGuiTimer::Fire);
}

TGuiTimer::~TGuiTimer() { Stop(); }

void TGuiTimer::Start(int milliseconds) {
  m_interval = milliseconds;
  Start();
}

void TGuiTimer::Start() {
  Stop();
  m_active = true;
  if (TManualGuiClock* clock = GuiServices().ManualClock) {
    m_clock = clock;
    m_dueMs = clock->NowMs() + std::max(0, m_interval);
    clock->Schedule(this);
    return;
  }
  m_timer.setSingleShot(m_singleShot);
  m_timer.start(std::max(0, m_interval));
}

void TGuiTimer::Stop() {
  m_active = false;
  m_timer.stop();
  if (m_clock) m_clock->Cancel(this);
  m_clock = nullptr;
}

void TGuiTimer::Fire() {
  // A single-shot timer stops before the signal goes out, so a handler may call Start again
  // without losing it.
  if (m_singleShot) {
    Stop();
  } else if (m_clock) {
    // The next due time counts from the last one. The step is at least 1, because a repeating
    // interval of 0 would keep Advance at the same moment for ever.
    m_dueMs += std::max(1, m_interval);
    m_clock->Schedule(this);
  }
  Q_EMIT Timeout();
}

// Stop calls Cancel, which changes m_timers, so the loop runs over a copy.
TManualGuiClock::~TManualGuiClock() {
  // Timers that outlive the clock fall back to stopped.
  for (TGuiTimer* timer : std::vector<TGuiTimer*>(m_timers)) timer->Stop();
}

void TManualGuiClock::Schedule(TGuiTimer* timer) {
  if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end()) m_timers.push_back(timer);
}

void TManualGuiClock::Cancel(TGuiTimer* timer) {
  m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

// From 0 with a repeating timer of 30, Advance(100) fires at 30, 60 and 90 and leaves the clock at
// 100.
void TManualGuiClock::Advance(int milliseconds) {
  const int64_t target = m_nowMs + std::max(0, milliseconds);
  for (;;) {
    // The earliest due timer; a timer a handler starts or stops is seen at once.
    TGuiTimer* next = nullptr;
    int64_t due = std::numeric_limits<int64_t>::max();
    for (TGuiTimer* timer : m_timers) {
      if (timer->m_dueMs < due) {
        due = timer->m_dueMs;
        next = timer;
      }
    }
    if (!next || due > target) break;
    m_nowMs = std::max(m_nowMs, due);
    Cancel(next);
    next->Fire();
  }
  m_nowMs = target;
}

}  // namespace quarv
