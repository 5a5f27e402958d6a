#pragma once

// A timer whose time comes from the services object: real time in the
// product, a manual clock in tests (TManualGuiClock), so that delays that
// the user sees (a card that closes after the pointer left, a repaint
// after showing) are tested without waiting.
//
// GUI thread only.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace quarv {

class TManualGuiClock;

class TGuiTimer : public QObject {
  Q_OBJECT

 public:
  explicit TGuiTimer(QObject* parent = nullptr);
  ~TGuiTimer() override;

  int Interval() const { return m_interval; }
  void SetInterval(int milliseconds) { m_interval = milliseconds; }
  bool SingleShot() const { return m_singleShot; }
  void SetSingleShot(bool value) { m_singleShot = value; }
  // (Re)starts the countdown from now.
  void Start();
  void Start(int milliseconds);
  void Stop();
  bool IsActive() const { return m_active; }

 Q_SIGNALS:
  void Timeout();

 private:
  friend class TManualGuiClock;
  void Fire();

  int m_interval = 0;
  bool m_singleShot = false;
  bool m_active = false;
  // Real time; unused while a manual clock runs the timer.
  QTimer m_timer;
  // The manual clock that runs the timer now, and when it is due there.
  TManualGuiClock* m_clock = nullptr;
  int64_t m_dueMs = 0;
};

// Time that moves only when a test advances it. Install it in the services
// object (GuiServices().ManualClock) before the timers start.
class TManualGuiClock {
 public:
  TManualGuiClock() = default;
  ~TManualGuiClock();
  TManualGuiClock(const TManualGuiClock&) = delete;
  TManualGuiClock& operator=(const TManualGuiClock&) = delete;

  int64_t NowMs() const { return m_nowMs; }
  // Moves time forward, firing every timer that falls due, in due order.
  void Advance(int milliseconds);
  int PendingCount() const { return static_cast<int>(m_timers.size()); }

 private:
  friend class TGuiTimer;
  void Schedule(TGuiTimer* timer);
  void Cancel(TGuiTimer* timer);

  int64_t m_nowMs = 0;
  std::vector<TGuiTimer*> m_timers;
};

}  // namespace quarv
