// Channels started, stopped and deleted from one thread while their capture
// threads encode at 30 frames a second: once Lumo_StopSend or
// Lumo_DeleteChannel returned, the transport hears nothing more of that
// channel, also when the stop comes from inside its own SendPacket.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "LumoraTestSupport.h"

namespace {

using namespace lumora::test;

class GuardedTransport : public Quarv_Transport {
 public:
  int SendPacket(int channel, IMediaSampleEx* sample, int, std::uint32_t, int) override {
    EXPECT_GT(sample->GetActualDataLength(), 0);
    std::function<void(int)> inside;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopped.count(channel)) ++m_late;
      ++m_counts[channel];
      inside = m_inside;
      m_changed.notify_all();
    }
    if (inside) inside(channel);
    return 0;
  }

  // The channel's stop returned: any packet of it from now on is late.
  void Stopped(int channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped.insert(channel);
  }
  // About to start the channel's send again.
  void Resuming(int channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped.erase(channel);
  }
  // Waits for more packets of the channel than it had.
  bool WaitMore(int channel, int more) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const int target = m_counts[channel] + more;
    return m_changed.wait_for(lock, kWaitLimit, [&] { return m_counts[channel] >= target; });
  }
  // Waits until the channel sent count packets in all.
  bool WaitCount(int channel, int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kWaitLimit, [&] { return m_counts[channel] >= count; });
  }
  int Count(int channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts[channel];
  }
  int Late() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_late;
  }
  // Runs inside every SendPacket, on the sending thread.
  void Inside(std::function<void(int)> inside) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inside = std::move(inside);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<int, int> m_counts;
  std::set<int> m_stopped;
  int m_late = 0;
  std::function<void(int)> m_inside;
};

// Runs the test clock at 30 frames a second's pace, as fast as the cameras
// deliver, until it goes.
class RunningClock {
 public:
  RunningClock()
      : m_thread([this] {
          while (!m_stop.load()) RunClock(std::chrono::microseconds(1000000 / 30));
        }) {}
  ~RunningClock() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(LumoraLifetime, NothingIsSentAfterAStopReturned) {
  // The transport outlives the engine, whose threads call it.
  GuardedTransport transport;
  TestEngine e;
  TestPatternCamera camera("Lifetime");
  RunningClock clock;
  // A channel that runs throughout: its packets show that time went on.
  const int witness = e.StartCamera(camera.Name(), 160, 120, 30, &transport, 128);
  ASSERT_GE(witness, 0);
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int channel = e.StartCamera(camera.Name(), 160, 120, 30, &transport, 128);
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(transport.WaitMore(channel, 3));
    switch (round % 3) {
      case 0:  // stop, then delete later
        ASSERT_EQ(e.base->Lumo_StopSend(channel, false), 0);
        transport.Stopped(channel);
        ASSERT_TRUE(transport.WaitMore(witness, 3));
        ASSERT_EQ(e.base->Lumo_DeleteChannel(channel), 0);
        break;
      case 1:  // delete while sending
        ASSERT_EQ(e.base->Lumo_DeleteChannel(channel), 0);
        transport.Stopped(channel);
        break;
      case 2:  // stop, send again, stop the capture, delete
        ASSERT_EQ(e.base->Lumo_StopSend(channel, false), 0);
        transport.Stopped(channel);
        ASSERT_TRUE(transport.WaitMore(witness, 3));
        transport.Resuming(channel);
        ASSERT_EQ(e.base->Lumo_StartSend(channel, false), 0);
        ASSERT_TRUE(transport.WaitMore(channel, 3));
        ASSERT_EQ(e.base->Lumo_StopDeviceCapturing(channel), 0);
        ASSERT_EQ(e.base->Lumo_DeleteChannel(channel), 0);
        transport.Stopped(channel);
        break;
    }
  }
  ASSERT_TRUE(transport.WaitMore(witness, 3));
  EXPECT_EQ(transport.Late(), 0);
}

TEST(LumoraLifetime, StopFromInsideTheTransport) {
  // What the transport's callback uses outlives the engine, whose threads call it.
  std::atomic<int> target{-1};
  std::atomic<int> deleteAnswer{0};
  std::atomic<int> stopAnswer{1};
  GuardedTransport transport;
  TestEngine e;
  TestPatternCamera camera("Inside");
  RunningClock clock;
  const int witness = e.StartCamera(camera.Name(), 160, 120, 30, &transport, 128);
  transport.Inside([&](int channel) {
    if (channel != target.load()) return;
    target = -1;
    // Deleting its own channel from its callback is refused; stopping works.
    deleteAnswer = e.base->Lumo_DeleteChannel(channel);
    stopAnswer = e.base->Lumo_StopSend(channel, false);
    transport.Stopped(channel);
  });
  const int channel = e.StartCamera(camera.Name(), 160, 120, 30);
  ASSERT_GE(channel, 0);
  target = channel;
  ASSERT_TRUE(e.StartSend(channel, &transport, 128));
  // Its first packet may be out already: it stops the channel's send.
  ASSERT_TRUE(transport.WaitCount(channel, 1));
  ASSERT_TRUE(transport.WaitMore(witness, 5));
  EXPECT_EQ(deleteAnswer.load(), -1);
  EXPECT_EQ(stopAnswer.load(), 0);
  EXPECT_EQ(transport.Count(channel), 1) << "the frame's other packets went too";
  EXPECT_EQ(transport.Late(), 0);
  EXPECT_EQ(e.base->Lumo_DeleteChannel(channel), 0);
  ASSERT_GE(witness, 0);
}

}  // namespace
