#pragma once

// A clock that moves only when told to, for tests of whatever times itself
// on the message-window clock: Advance moves it and wakes the timers that
// wait on it.
//
//   auto clock = std::make_shared<palvo::msgwin::ManualClock>();
//   palvo::msgwin::SetClock(clock);
//   clock->Advance(std::chrono::seconds(2));

#include <chrono>
#include <mutex>

#include "msgwin/MsgWin.h"

namespace palvo::msgwin {

class ManualClock : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override {
    std::lock_guard lock(m_mutex);
    return m_now;
  }
  void Advance(std::chrono::steady_clock::duration d) {
    {
      std::lock_guard lock(m_mutex);
      m_now += d;
    }
    ClockChanged();
  }

 private:
  mutable std::mutex m_mutex;
  std::chrono::steady_clock::time_point m_now{};
};

}  // namespace palvo::msgwin
