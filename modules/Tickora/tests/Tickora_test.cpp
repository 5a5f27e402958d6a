#include "Tickora.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace tickora::test {
namespace {

using namespace std::chrono_literals;
namespace msg = hubrix::msg;

// What the modules' handlers received, as "<second> <id>/<their filter> <key>".
class Recorder {
 public:
  void Add(std::string line, void* context) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(std::move(line));
    m_contexts.push_back(context);
    m_threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(m_mutex);
    m_contexts.clear();
    m_threads.clear();
    return std::exchange(m_lines, {});
  }
  std::vector<void*> Contexts() {
    std::lock_guard lock(m_mutex);
    return m_contexts;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::vector<void*> m_contexts;
  std::vector<std::thread::id> m_threads;
};

// One module's registration for one message and business filter.
struct Listener {
  Recorder* recorder;
  const std::atomic<int>* second;
  int id;
  int filter;

  std::string Head() const {
    return std::to_string(*second) + " " + std::to_string(id) + "/" + std::to_string(filter);
  }
  int OnTimer(const char* key, void* context) {
    recorder->Add(Head() + " " + (key ? key : "(null)"), context);
    return 0;
  }
  int OnBeat(const char* key) {
    recorder->Add(Head() + " " + (key ? key : "(null)"), nullptr);
    return 0;
  }
};

class TickoraTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(false); }

  void Build(bool poolTwentyTaken) {
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    if (poolTwentyTaken) {
      ASSERT_TRUE(m_bus.CreateThreadPool(20, 1));
    }
    m_tickora = std::make_unique<CTickora>(TimeBase{m_clock, m_ticks});
    ASSERT_TRUE(m_tickora->Initialize(&m_bus));
    for (int filter : {11, 3}) m_listeners.push_back({&m_recorder, &m_second, msg::kTimerOverTime, filter});
    for (int id : {msg::kHeartBeatSend, msg::kHeartBeatOverTime}) {
      for (int filter : {22, 8}) m_listeners.push_back({&m_recorder, &m_second, id, filter});
    }
    for (Listener& l : m_listeners) {
      if (l.id == msg::kTimerOverTime) {
        m_bus.RegisterFiltered(l.id, l.filter, hubrix::MakeHandler<&Listener::OnTimer>(), &l, "Test::OnTimer",
                               0);
      } else {
        m_bus.RegisterFiltered(l.id, l.filter, hubrix::MakeHandler<&Listener::OnBeat>(), &l, "Test::OnBeat",
                               0);
      }
    }
  }

  void TearDown() override {
    m_tickora->Uninitialize();
    m_bus.Uninit();
    m_tickora.reset();
  }

  // The thread of a core pool, once everything queued there before has run.
  std::thread::id Drain(int pool) { return testbus::Drain(m_bus, pool); }

  // Lets whole seconds pass, one tick each; what each tick sent is
  // delivered before the next second starts.
  void Seconds(int count) {
    for (int i = 0; i < count; ++i) TickAfter(1s);
  }

  // One tick after the clock moved by `by`; what it sent is delivered.
  void TickAfter(std::chrono::steady_clock::duration by) {
    m_clock->Advance(by);
    ++m_second;
    m_ticks->Advance(1);
    m_tickora->WaitIdle();
    Drain(hubrix::pool::kCore);
    Drain(m_tickora->ThreadIndex());
  }

  int StartTimer(int filter, const char* key, int period, void* context) {
    ParamXml params;
    params.AddInt(filter).AddCString(key).AddInt(period).AddPointer(context);
    return m_bus.Invoke(msg::kTimerStart, params.ToString());
  }
  int StartHeartBeat(int mediaType, int period, int misses, const char* key) {
    ParamXml params;
    params.AddInt(mediaType).AddInt(period).AddInt(misses).AddCString(key);
    return m_bus.Invoke(msg::kHeartBeatStart, params.ToString());
  }
  int Key(int id, const char* key) {
    ParamXml params;
    params.AddString(key);
    return m_bus.Invoke(id, params.ToString());
  }

  static std::vector<std::string> Beats(std::initializer_list<int> seconds, const char* key,
                                        int filter = 22) {
    std::vector<std::string> out;
    for (int s : seconds) out.push_back(std::to_string(s) + " 185/" + std::to_string(filter) + " " + key);
    return out;
  }

  hubrix::HubrixImpl m_bus;
  std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
  std::shared_ptr<Fundara::ManualTicks> m_ticks = std::make_shared<Fundara::ManualTicks>();
  std::unique_ptr<CTickora> m_tickora;
  Recorder m_recorder;
  std::atomic<int> m_second{0};
  std::vector<Listener> m_listeners;
};

TEST_F(TickoraTest, NamedTimerFiresOnceAfterItsFullPeriod) {
  Seconds(1);  // the tick counter is under way: no early firing on its phase
  int owner = 0;
  EXPECT_EQ(StartTimer(11, "k", 3, &owner), CTickora::kStarted);
  EXPECT_EQ(StartTimer(11, "k", 1, nullptr), CTickora::kKeyInUse);  // ignored
  Seconds(2);
  EXPECT_TRUE(m_recorder.Take().empty());
  Seconds(1);
  EXPECT_EQ(m_recorder.Contexts(), std::vector<void*>{&owner});
  EXPECT_EQ(m_recorder.Threads(), std::vector<std::thread::id>{Drain(m_tickora->ThreadIndex())});
  EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"4 183/11 k"});
  Seconds(5);
  EXPECT_TRUE(m_recorder.Take().empty());

  // Free again after its expiry; a null key gets a new UUID text.
  EXPECT_EQ(StartTimer(11, "k", 1, nullptr), CTickora::kStarted);
  EXPECT_EQ(StartTimer(3, nullptr, 2, nullptr), CTickora::kStarted);
  Seconds(2);
  std::vector<std::string> lines = m_recorder.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "10 183/11 k");
  ASSERT_EQ(lines[1].rfind("11 183/3 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].size() - std::string("11 183/3 ").size(), 36u);
}

// A named timer counts ticks: its 183 comes with the P-th tick after its
// start, wherever in the second it was started, so between P - 1 and P
// seconds after it on the module's clock.
TEST_F(TickoraTest, NamedTimersComeWithThePthTickAfterTheirStart) {
  Seconds(1);
  const struct {
    std::chrono::milliseconds into;  // how far into the second it starts
    int period;
  } cases[] = {{0ms, 1}, {500ms, 1}, {999ms, 1}, {0ms, 3}, {500ms, 3}, {999ms, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.into.count()) + " ms, " + std::to_string(c.period) + " s");
    m_clock->Advance(c.into);
    const TimePoint started = m_clock->Now();
    ASSERT_EQ(StartTimer(11, "p", c.period, nullptr), CTickora::kStarted);
    // The rest of this second, then whole ones.
    TickAfter(1s - c.into);
    for (int tick = 2; tick <= c.period; ++tick) {
      EXPECT_TRUE(m_recorder.Take().empty()) << "before tick " << tick;
      TickAfter(1s);
    }
    EXPECT_EQ(m_recorder.Take().size(), 1u);
    const auto after = m_clock->Now() - started;
    EXPECT_GT(after, std::chrono::seconds(c.period - 1));
    EXPECT_LE(after, std::chrono::seconds(c.period));
  }
}

// The chat module's sweep: a one-second timer started again from its own
// 183, which runs a little after the tick, comes with every tick, a second
// apart on the clock; it never skips a tick.
TEST_F(TickoraTest, AOneSecondTimerRestartedFromItsExpiryComesEverySecond) {
  Seconds(1);
  ASSERT_EQ(StartTimer(11, "sweep", 1, nullptr), CTickora::kStarted);
  std::vector<TimePoint> fired;
  for (int tick = 0; tick < 10; ++tick) {
    TickAfter(tick == 0 ? 1s : 700ms);
    ASSERT_EQ(m_recorder.Take().size(), 1u) << "tick " << tick;
    fired.push_back(m_clock->Now());
    // The handler runs 300 ms after the tick and starts the next sweep.
    m_clock->Advance(300ms);
    ASSERT_EQ(StartTimer(11, "sweep", 1, nullptr), CTickora::kStarted);
  }
  for (std::size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], 1s);
}

TEST_F(TickoraTest, StopTimerCancels) {
  EXPECT_EQ(StartTimer(11, "s", 2, nullptr), CTickora::kStarted);
  Seconds(1);
  EXPECT_EQ(Key(msg::kTimerStop, "s"), 1);
  EXPECT_EQ(Key(msg::kTimerStop, "s"), 0);
  EXPECT_EQ(Key(msg::kTimerStop, "unknown"), 0);
  Seconds(5);
  EXPECT_TRUE(m_recorder.Take().empty());
}

// Stops racing the tick that expires the timers: a stop that returns 1 means
// no 183 ever; one that returns 0 finds the 183 already queued on Tickora's
// pool, so a drain of that pool right after it has delivered it.
TEST_F(TickoraTest, StopRacingTheExpiryEitherCancelsOrFindsTheMessageQueued) {
  constexpr int kTimers = 300;
  std::vector<std::string> keys;
  for (int i = 0; i < kTimers; ++i) {
    keys.push_back("race-" + std::to_string(i));
    ASSERT_EQ(StartTimer(11, keys.back().c_str(), 1, nullptr), CTickora::kStarted);
  }
  const int pool = m_tickora->ThreadIndex();
  auto heard = [&](const std::string& key) {
    int count = 0;
    for (const std::string& line : m_recorder.Lines()) count += line == "1 183/11 " + key;
    return count;
  };
  std::vector<int> stopped(kTimers, -1);
  std::vector<int> heardAtReturn(kTimers, 0);
  std::atomic<bool> go{false};
  std::thread stopper([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kTimers; ++i) {
      stopped[i] = Key(msg::kTimerStop, keys[i].c_str());
      if (stopped[i] == 0) {
        Drain(pool);
        heardAtReturn[i] = heard(keys[i]);
      }
    }
  });
  m_clock->Advance(1s);
  ++m_second;
  go = true;
  m_ticks->Advance(1);
  stopper.join();
  m_tickora->WaitIdle();
  Drain(pool);
  for (int i = 0; i < kTimers; ++i) {
    ASSERT_NE(stopped[i], -1);
    if (stopped[i] == 1) {
      EXPECT_EQ(heard(keys[i]), 0) << keys[i];
    } else {
      EXPECT_EQ(heardAtReturn[i], 1) << keys[i];
      EXPECT_EQ(heard(keys[i]), 1) << keys[i];
    }
  }
}

TEST_F(TickoraTest, HeartBeatTimesOutAfterTheAllowedMisses) {
  ParamXml params;
  params.AddInt(22).AddInt(10).AddInt(5).AddCString(nullptr);
  m_bus.Post(msg::kHeartBeatStart, params.ToString(), false, 0);  // as the signalling module does
  Drain(hubrix::pool::kCore);
  Seconds(9);
  EXPECT_TRUE(m_recorder.Take().empty());
  Seconds(51);
  std::vector<std::string> expected = Beats({10, 20, 30, 40, 50}, "EMEDIATYPE_GWSESSION");
  expected.push_back("50 186/22 EMEDIATYPE_GWSESSION");
  EXPECT_EQ(m_recorder.Take(), expected);
  Seconds(100);
  EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(TickoraTest, AnswersKeepTheHeartBeatAliveAndTimeOutsRunFromTheLastOne) {
  EXPECT_EQ(StartHeartBeat(22, 10, 5, nullptr), CTickora::kStarted);
  for (int i = 0; i < 30; ++i) {
    Seconds(10);
    EXPECT_EQ(Key(msg::kHeartBeatRecv, "EMEDIATYPE_GWSESSION"), 1);
  }
  std::vector<std::string> lines = m_recorder.Take();
  EXPECT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.back(), "300 185/22 EMEDIATYPE_GWSESSION");

  // The last answer comes 2 s after a request: five periods of silence
  // from then, not five requests, end the heartbeat.
  Seconds(2);
  EXPECT_EQ(Key(msg::kHeartBeatRecv, "EMEDIATYPE_GWSESSION"), 1);
  Seconds(60);
  std::vector<std::string> expected = Beats({310, 320, 330, 340, 350}, "EMEDIATYPE_GWSESSION");
  expected.push_back("352 186/22 EMEDIATYPE_GWSESSION");
  EXPECT_EQ(m_recorder.Take(), expected);
  EXPECT_EQ(Key(msg::kHeartBeatRecv, "EMEDIATYPE_GWSESSION"), 0);  // not running any more
}

TEST_F(TickoraTest, ZeroAllowedMissesNeverTimesOutAndStopEndsIt) {
  EXPECT_EQ(StartHeartBeat(8, 1, 0, "im"), CTickora::kStarted);
  Seconds(200);
  std::vector<std::string> lines = m_recorder.Take();
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines.front(), "1 185/8 im");
  EXPECT_EQ(lines.back(), "200 185/8 im");
  EXPECT_EQ(Key(msg::kHeartBeatStop, "im"), 1);
  Seconds(5);
  EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(TickoraTest, KeysInUseAreIgnoredAcrossTimersAndHeartBeats) {
  EXPECT_EQ(StartHeartBeat(22, 10, 5, nullptr), CTickora::kStarted);
  EXPECT_EQ(StartTimer(11, "k", 100, nullptr), CTickora::kStarted);
  Seconds(25);
  // The running heartbeat keeps its period and its count.
  EXPECT_EQ(StartHeartBeat(22, 1, 1, nullptr), CTickora::kKeyInUse);
  EXPECT_EQ(StartTimer(11, "EMEDIATYPE_GWSESSION", 1, nullptr), CTickora::kKeyInUse);
  EXPECT_EQ(StartHeartBeat(8, 1, 1, "k"), CTickora::kKeyInUse);
  Seconds(30);
  std::vector<std::string> expected = Beats({10, 20, 30, 40, 50}, "EMEDIATYPE_GWSESSION");
  expected.push_back("50 186/22 EMEDIATYPE_GWSESSION");
  EXPECT_EQ(m_recorder.Take(), expected);
}

TEST_F(TickoraTest, OutOfRangeStartsAreRefused) {
  struct Case {
    int period;
    int misses;
    int result;
  };
  for (const Case& c :
       {Case{10, 50, CTickora::kRefused}, Case{10, 99, CTickora::kRefused}, Case{10, -1, CTickora::kRefused},
        Case{0, 5, CTickora::kRefused}, Case{-3, 5, CTickora::kRefused},
        Case{kMaxPeriodSeconds + 1, 5, CTickora::kRefused}, Case{10, 49, CTickora::kStarted}}) {
    EXPECT_EQ(StartHeartBeat(8, c.period, c.misses, "hb"), c.result) << c.period << " " << c.misses;
  }
  EXPECT_EQ(Key(msg::kHeartBeatStop, "hb"), 1);
  for (int period : {0, -1, kMaxPeriodSeconds + 1}) {
    EXPECT_EQ(StartTimer(11, "t", period, nullptr), CTickora::kRefused) << period;
  }
  Seconds(20);
  EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(TickoraTest, UninitializeStopsEverything) {
  EXPECT_EQ(StartHeartBeat(22, 1, 0, nullptr), CTickora::kStarted);
  EXPECT_EQ(StartTimer(11, "k", 2, nullptr), CTickora::kStarted);
  m_tickora->Uninitialize();
  EXPECT_EQ(StartTimer(11, "x", 1, nullptr), -1);  // no handler any more
  EXPECT_EQ(m_tickora->StartTimer(11, "x", 1, nullptr), CTickora::kRefused);
  m_clock->Advance(5s);
  Drain(hubrix::pool::kCore);
  EXPECT_TRUE(m_recorder.Take().empty());
}

class TickoraPoolTest : public TickoraTest {
 protected:
  void SetUp() override { Build(true); }
};

TEST_F(TickoraPoolTest, TakesTheNextFreePoolIndex) {
  EXPECT_EQ(m_tickora->ThreadIndex(), 21);
  int owner = 0;
  EXPECT_EQ(StartTimer(3, "k", 1, &owner), CTickora::kStarted);
  Seconds(1);
  EXPECT_EQ(m_recorder.Threads(), std::vector<std::thread::id>{Drain(21)});
  EXPECT_EQ(m_recorder.Take(), std::vector<std::string>{"1 183/3 k"});
}

}  // namespace
}  // namespace tickora::test
