// The chat module's sweep paced by the real timer module on its injectable
// clock and ticks: a text that never gets its receipt fails with 600 between
// 2 and 3 seconds after it was queued, wherever in the second that was.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "BabbroTestSupport.h"
#include "Tickora.h"

namespace babbrotest {
namespace {

using namespace std::chrono_literals;
namespace msg = hubrix::msg;

// How long after its tick a sweep runs.
constexpr auto kSweepLag = 300ms;

class BabbroSweep : public ::testing::Test {
 protected:
  struct Late {
    tickora::ManualClock* clock;
    int OnTimer(const char*, void*) {
      clock->Advance(kSweepLag);
      return 0;
    }
  };

  void SetUp() override {
    ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kGui, 1));
    tickora = std::make_unique<CTickora>(tickora::TimeBase{clock, ticks});
    ASSERT_TRUE(tickora->Initialize(&bus));
    tap = std::make_unique<testrec::BusTap>(bus,
                                            "OnChatSendTextMesasgeResult=illlsi;GetProperty=ssb!127.0.0.1");
    // Registered before the module's: each sweep runs, and starts the next,
    // a little after its tick, as it does on a real machine.
    bus.RegisterFiltered(msg::kTimerOverTime, babbro::kMediaType, hubrix::MakeHandler<&Late::OnTimer>(),
                         &late, "Test::Late", hubrix::pool::kCore);
    babbro.LogInAs(kAlice, kRegistered);
    ASSERT_TRUE(babbro.Initialize(&bus));
  }
  void TearDown() override {
    babbro.Uninitialize();
    bus.Unregister(msg::kTimerOverTime, hubrix::MakeHandler<&Late::OnTimer>(), &late);
    tickora->Uninitialize();
    bus.Uninit();
  }

  // One tick after the clock moved by `by`; the sweep it brought has run.
  void TickAfter(std::chrono::steady_clock::duration by) {
    clock->Advance(by);
    ticks->Advance(1);
    tickora->WaitIdle();
    testbus::Drain(bus, tickora->ThreadIndex());
    testbus::Drain(bus, hubrix::pool::kCore);
  }
  // 159 for a conversation whose channel never opens: no receipt can come.
  void Queue(const std::string& seqId) {
    const std::string text = "hello";
    ParamXml list;
    list.AddInt(0).AddLongLong(0).AddInt(1).AddString("nowhere").AddLongLong(kAlice).AddLongLong(kBob);
    list.AddString(seqId).AddBytes(text.data(), static_cast<int>(text.size()));
    bus.Post(msg::kSendChatData, list.ToString(), false, 0);
    testbus::Drain(bus, hubrix::pool::kCore);
  }

  hubrix::HubrixImpl bus;
  std::shared_ptr<tickora::ManualClock> clock = std::make_shared<tickora::ManualClock>();
  std::shared_ptr<Fundara::ManualTicks> ticks = std::make_shared<Fundara::ManualTicks>();
  std::unique_ptr<CTickora> tickora;
  std::unique_ptr<testrec::BusTap> tap;
  Late late{clock.get()};
  TestBabbro babbro;
};

TEST_F(BabbroSweep, ATextWithoutItsReceiptFailsTwoToThreeSecondsAfterItWasQueued) {
  // The clock stands kSweepLag after a tick whenever a tick's sweep has run.
  TickAfter(1s);
  int index = 0;
  for (const auto into : {400ms, 700ms, 999ms}) {
    SCOPED_TRACE(std::to_string(into.count()) + " ms into the second");
    const std::string seqId = "t-" + std::to_string(++index);
    clock->Advance(into - kSweepLag);
    const tickora::TimePoint queued = clock->Now();
    Queue(seqId);
    TickAfter(1s - into);
    while (tap->Of(msg::kOnChatSendTextMesasgeResult).size() < static_cast<std::size_t>(index)) {
      ASSERT_LE(clock->Now() - queued, 3s + kSweepLag) << "no 600 within 3 s";
      TickAfter(1s - kSweepLag);
    }
    const auto failed = tap->Of(msg::kOnChatSendTextMesasgeResult).back();
    EXPECT_EQ(failed.Str(4), seqId);
    EXPECT_EQ(failed.Int(5), babbro::kResultNoReceipt);
    // Measured at the tick that brought it.
    const auto after = clock->Now() - kSweepLag - queued;
    EXPECT_GE(after, 2s);
    EXPECT_LE(after, 3s);
  }
  EXPECT_EQ(babbro.PendingCount(), 0u);
}

}  // namespace
}  // namespace babbrotest
