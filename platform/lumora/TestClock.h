#pragma once

// The clock that paces the test-pattern cameras: the monotonic clock, or the
// manual clock of the tests (LumoraTestHooks.h). Process-wide; any thread.

#include <atomic>
#include <cstdint>

#include "lumora/Lumora.h"

namespace lumora {

inline constexpr std::int64_t kTicksPerSecond = kLumoTicksPerSecond;

class TestClock {
 public:
  static TestClock& Instance();

  std::int64_t Now();
  // Waits until the clock reaches time or *stop is set (true then); every
  // change of a stop flag is followed by Wake.
  bool WaitUntil(std::int64_t time, const std::atomic<bool>& stop);
  void Wake();

  void UseManual();
  void UseReal();
  void Advance(std::int64_t ticks);

  // The frames a capture still owes: registered while it runs, with the time
  // its next frame falls due.
  void Register(const void* capture, std::int64_t nextDue);
  void Unregister(const void* capture);
  // true once every registered capture's next frame lies beyond the clock's
  // time; false after timeoutMs of real time.
  bool WaitForCaptures(std::int64_t timeoutMs);

 private:
  TestClock() = default;
};

}  // namespace lumora
