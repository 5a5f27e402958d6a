#pragma once

// What paces a Timer's passes. The product sleeps a fixed tick between passes
// (SleepTicks); tests drive the passes by hand (ManualTicks) so that what runs
// in seconds in the product runs in milliseconds and in a known order.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Fundara {

class TickSource {
 public:
  virtual ~TickSource() = default;

  // Timer thread. Blocks until the next pass is due; false once Stop was called.
  virtual bool WaitNextTick() = 0;
  // Any thread. Ends a wait in progress and every later one.
  virtual void Stop() = 0;
};

// Passes one period apart on the steady clock, from the first wait on: the
// n-th pass is due n periods after it, whatever the passes themselves take,
// so the ticks do not drift. A pass that comes late (a busy machine) runs at
// once; passes missed by a stall longer than a period are dropped, not
// caught up, and the phase stays. Stop cuts a wait short.
class SleepTicks : public TickSource {
 public:
  explicit SleepTicks(std::chrono::milliseconds period);

  bool WaitNextTick() override;
  void Stop() override;

 private:
  const std::chrono::milliseconds m_period;
  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_wake;
  bool m_stopped = false;
  bool m_started = false;
  std::chrono::steady_clock::time_point m_next;  // when the next pass is due
};

// Passes run only when a test asks for them.
class ManualTicks : public TickSource {
 public:
  // Test thread. Lets that many passes run and returns once the timer has
  // finished them (it posted their work) or was stopped.
  void Advance(int passes = 1);
  // Passes finished so far.
  std::uint64_t Finished();

  bool WaitNextTick() override;
  void Stop() override;

 private:
  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_changed;
  std::uint64_t m_granted = 0;
  std::uint64_t m_started = 0;
  std::uint64_t m_finished = 0;
  bool m_stopped = false;
};

}  // namespace Fundara
