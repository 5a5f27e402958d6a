// The module in a real in-process bus with the real mail library, against
// one dovecot on loopback for the suite; its ticks are driven by hand.
#include "Postlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dovecot.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "base/TickSource.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using standin::DovecotProcess;

// Events wait on the bus and on dovecot; the bound only ends a test that hangs.
constexpr auto kEventLimit = std::chrono::seconds(30);
constexpr int kInterval = 3;

// The configuration module's answer for the CA file.
struct CaConfig {
  // Set before the handler is registered and left alone afterwards, so the handler can read it on
  // the core pool without a lock.
  std::string caFile;
  // Answers with the number of bytes copied, without the terminating zero. The buffer is cleared
  // before the key is compared, so an unknown key leaves an empty string and returns 0, while an
  // unusable buffer is not touched at all.
  int GetProperty(const char* key, const char* attribute, hubrix::Bytes buffer) {
    if (key == nullptr || buffer.data == nullptr || buffer.size <= 0) return 0;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    std::memset(out, 0, static_cast<std::size_t>(buffer.size));
    if (std::string(key) != postlo::kCaFilePath || attribute == nullptr ||
        std::string(attribute) != postlo::kCaFileAttribute)
      return 0;
    // One byte is held back for the terminating zero: a 20-character path in an 8-byte buffer is
    // cut to 7 characters and 7 is returned.
    const std::size_t n = std::min(caFile.size(), static_cast<std::size_t>(buffer.size - 1));
    std::memcpy(out, caFile.data(), n);
    return static_cast<int>(n);
  }
};

// The GUI's side: every event of the four callbacks, in order.
struct Events {
  // Sinks add events on the GUI pool while the test body reads them from its own thread.
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> seen;  // id, int value or the list

  void Add(int id, std::string value) {
    std::lock_guard lock(mutex);
    seen.emplace_back(id, std::move(value));
  }
  // Returns copies made under the lock, so the result stays valid while further events arrive.
  std::vector<std::string> Of(int id) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [seenId, value] : seen)
      if (seenId == id) out.push_back(value);
    return out;
  }
};

// A callback receives only its value and not the message id, so each registered id gets a sink of
// its own that carries the id along.
struct Sink {
  Events* events;
  int id;
  int OnInt(std::int32_t value) {
    events->Add(id, std::to_string(value));
    return 0;
  }
  int OnText(const char* text) {
    // A null text is recorded as an empty string, so the event still counts.
    events->Add(id, text ? text : "");
    return 0;
  }
};

// The dovecot process is shared by the suite, while the bus, module, ticks and recorded events are
// new for each test. Requests travel over the bus to the core pool, the module's worker talks to
// dovecot, and the answers come back to the sinks on the GUI pool.
class PostloMailbox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without dovecot the pointer stays null and SetUp skips each test.
    if (DovecotProcess::Available())
      s_dovecot = new DovecotProcess({"alice", "alice-mail-pw", DovecotProcess::DemoMessages()});
  }
  static void TearDownTestSuite() {
    delete s_dovecot;
    s_dovecot = nullptr;
  }

  void SetUp() override {
    // A skip leaves SetUp here, but GoogleTest still runs TearDown, which is why that method
    // checks its pointers.
    if (!DovecotProcess::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(s_dovecot->Ready()) << s_dovecot->Log();
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_config.caFile = s_dovecot->CaFile();
    // Registered before the module is initialised, so the CA file can be answered whenever the
    // module asks for it.
    m_bus.Register(msg::kGetProperty, hubrix::MakeHandler<&CaConfig::GetProperty>(), &m_config,
                   "Test::GetProperty", hubrix::pool::kCore);
    for (int id : {msg::kOnEmailStartDetect, msg::kOnEmailStopDetect, msg::kOnEmailTestConnectResult}) {
      // The bus keeps the sink's address as context. Holding each sink by pointer keeps that
      // address fixed when the vector grows.
      m_sinks.push_back(std::make_unique<Sink>(Sink{&m_events, id}));
      m_bus.Register(id, hubrix::MakeHandler<&Sink::OnInt>(), m_sinks.back().get(), "Test::OnInt",
                     hubrix::pool::kGui);
    }
    m_sinks.push_back(std::make_unique<Sink>(Sink{&m_events, msg::kOnEmailReport}));
    m_bus.Register(msg::kOnEmailReport, hubrix::MakeHandler<&Sink::OnText>(), m_sinks.back().get(),
                   "Test::OnText", hubrix::pool::kGui);
    const char* bin = std::getenv("PALVO_BIN_DIR");
    m_postlo =
        std::make_unique<CPostlo>(m_ticks, std::string(bin ? bin : ".") + "/" + quillet::kLibraryFileName);
    ASSERT_TRUE(m_postlo->Initialize(&m_bus));
  }

  void TearDown() override {
    // Comes first because a test that ended early may have left the server paused, with a poll
    // still waiting on it. The module is then uninitialised while the bus can still take its last
    // post, and destroyed only after the bus has shut down.
    if (s_dovecot != nullptr) s_dovecot->Resume();
    if (m_postlo) m_postlo->Uninitialize();
    m_bus.Uninit();
    m_postlo.reset();
  }

  void Start(int type, const std::string& password, bool useSsl, int interval, int maximum) {
    const int port = type == 1 ? s_dovecot->Pop3Port() : s_dovecot->ImapPort();
    ParamXml list;
    // The values must follow the parameter order of StartRecvMail, because the list carries no
    // names.
    list.AddInt(type).AddString("127.0.0.1").AddInt(port).AddString("alice").AddString(password);
    list.AddBool(useSsl).AddInt(interval).AddInt(maximum);
    m_bus.Post(msg::kEmailStartDetect, list.ToString(), false, 0);
  }
  void Test(const std::string& password) {
    ParamXml list;
    list.AddInt(0).AddString("127.0.0.1").AddInt(s_dovecot->ImapPort()).AddString("alice");
    // Tests always use the IMAP port with SSL, whatever the polling in the same test uses.
    list.AddString(password).AddBool(true);
    m_bus.Post(msg::kEmailTestConnect, list.ToString(), false, 0);
  }
  void Stop() { m_bus.Post(msg::kEmailStopDetect, "", false, 0); }

  // The requests handled, the module's work done, the events delivered.
  void Settle() {
    // The order follows the path of a request: the core pool handles it and queues work, the
    // worker does the work and posts events, and the GUI pool delivers them. Draining the GUI pool
    // earlier would miss events the worker has yet to post.
    testbus::Drain(m_bus, hubrix::pool::kCore);
    m_postlo->WaitIdle();
    testbus::Drain(m_bus, hubrix::pool::kGui);
  }
  void Tick(int passes) {
    m_ticks->Advance(passes);
    Settle();
  }

  // The list the demo inbox gives: its two mails newest first, and an empty
  // element for the first index without one (attributes in name order).
  static std::string DemoList(int maximum) {
    if (maximum <= 0) return "<xml/>";
    const char* mails[] = {
        "<mail date='1700011800' fromemail='wei@example.cn' fromname='张伟' "
        "subject='会议通知：明天上午十点'/>",
        "<mail date='1699996400' fromemail='bob@example.com' fromname='Bob Müller' subject='Quarterly "
        "figures'/>",
        "<mail/>",
    };
    std::string xml = "<xml>";
    // With a maximum of 5 the loop stops at 3 elements: both mails and the empty one. A maximum of
    // 2 gives the two mails without the empty element, and 1 gives the newest alone.
    for (int i = 0; i < std::min(maximum, 3); ++i) xml += mails[i];
    return xml + "</xml>";
  }

  static inline DovecotProcess* s_dovecot = nullptr;
  hubrix::HubrixImpl m_bus;
  CaConfig m_config;
  Events m_events;
  std::vector<std::unique_ptr<Sink>> m_sinks;
  // Shared with the module, so the test can advance the same ticks the module's timer runs on.
  std::shared_ptr<Fundara::ManualTicks> m_ticks = std::make_shared<Fundara::ManualTicks>();
  std::unique_ptr<CPostlo> m_postlo;
};

TEST_F(PostloMailbox, PollsReportTheNewestHeadersThenRepeatAtTheInterval) {
  struct Case {
    int type;
    bool useSsl;
    int maximum;
  };
  for (const Case& c : {Case{0, true, 5}, Case{1, false, 5}, Case{0, false, 1}}) {
    SCOPED_TRACE(std::to_string(c.type) + (c.useSsl ? " SSL " : " ") + std::to_string(c.maximum));
    Start(c.type, "alice-mail-pw", c.useSsl, kInterval, c.maximum);
    Settle();
    EXPECT_EQ(m_events.Of(msg::kOnEmailStartDetect).back(), "0");
    ASSERT_EQ(m_events.Of(msg::kOnEmailReport).size(), 1u);
    EXPECT_EQ(m_events.Of(msg::kOnEmailReport)[0], DemoList(c.maximum));
    for (std::size_t polls = 2; polls <= 3; ++polls) {
      // Ticks move only in steps of kInterval here, so they always stand on a multiple of 3 and
      // each step reaches exactly the next one.
      Tick(kInterval);
      ASSERT_EQ(m_events.Of(msg::kOnEmailReport).size(), polls);
      EXPECT_EQ(m_events.Of(msg::kOnEmailReport).back(), DemoList(c.maximum));
    }
    Stop();
    Settle();
    // A whole interval after the stop would bring a fourth report if the scheduled poll had
    // survived.
    Tick(kInterval);
    EXPECT_EQ(m_events.Of(msg::kOnEmailReport).size(), 3u);
    // The next case counts its reports from zero again. Polling is stopped and settled at this
    // point, so no event is on its way.
    m_events.seen.clear();
  }
  // Every poll disconnected.
  const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
  // The server may notice a disconnect a little later than the client, so the session list is read
  // repeatedly until it is empty or the limit passes.
  while (!s_dovecot->Sessions().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(s_dovecot->Sessions(), std::vector<std::string>{});
}

TEST_F(PostloMailbox, AWrongPasswordReportsNothingAndPollingGoesOn) {
  Start(0, "wrong", true, kInterval, 5);
  Settle();
  // The start still answers 0, because that result covers the library and the queued poll and not
  // the login.
  EXPECT_EQ(m_events.Of(msg::kOnEmailStartDetect), std::vector<std::string>{"0"});
  EXPECT_EQ(m_postlo->PollsFinished(), 1);
  Tick(kInterval);
  // The second poll shows that a failed one still schedules its successor.
  EXPECT_EQ(m_postlo->PollsFinished(), 2);
  EXPECT_TRUE(m_events.Of(msg::kOnEmailReport).empty());
}

TEST_F(PostloMailbox, AMaximumOfZeroGivesAnEmptyList) {
  Start(0, "alice-mail-pw", false, kInterval, 0);
  Settle();
  EXPECT_EQ(m_events.Of(msg::kOnEmailReport), std::vector<std::string>{"<xml/>"});
}

TEST_F(PostloMailbox, ASecondStartLeavesOneScheduleWithTheNewInterval) {
  Start(0, "alice-mail-pw", false, kInterval, 2);
  Settle();
  Start(1, "alice-mail-pw", false, 5, 2);
  Settle();
  // One immediate poll for each start; the ticks still stand at 0, so the timer has added none.
  EXPECT_EQ(m_postlo->PollsFinished(), 2);
  EXPECT_EQ(m_events.Of(msg::kOnEmailStartDetect), (std::vector<std::string>{"0", "0"}));
  // Five passes hold one multiple of 5 and at least one of 3: a schedule
  // of the first start left behind would poll too.
  Tick(5);
  EXPECT_EQ(m_postlo->PollsFinished(), 3);
  // Goes from tick 5 to tick 10. The new interval fires once, at 10, while a leftover interval of
  // 3 would be due at 6 and 9.
  Tick(5);
  EXPECT_EQ(m_postlo->PollsFinished(), 4);
  EXPECT_EQ(m_events.Of(msg::kOnEmailReport).size(), 4u);
}

TEST_F(PostloMailbox, ATestWhilePollingAnswersOnceAndLeavesThePollingAlone) {
  Start(0, "alice-mail-pw", true, kInterval, 2);
  Settle();
  Test("alice-mail-pw");
  Settle();
  Test("wrong");
  Settle();
  EXPECT_EQ(m_events.Of(msg::kOnEmailTestConnectResult), (std::vector<std::string>{"0", "-1"}));
  Tick(kInterval);
  // One report from the start and one from the interval; the two connection tests in between add
  // none.
  EXPECT_EQ(m_events.Of(msg::kOnEmailReport).size(), 2u);
  EXPECT_EQ(m_events.Of(msg::kOnEmailStartDetect).size(), 1u);
}

TEST_F(PostloMailbox, AStopDuringASlowPollLeavesNoLaterPoll) {
  // Idle: answered all the same.
  Stop();
  Settle();
  EXPECT_EQ(m_events.Of(msg::kOnEmailStopDetect), std::vector<std::string>{"0"});

  s_dovecot->Pause();
  Start(0, "alice-mail-pw", false, kInterval, 5);
  // Makes sure the stop meets a poll already under way. Without this wait it could arrive before
  // the poll began, and the test would cover a different case.
  ASSERT_TRUE(m_postlo->WaitPollsStarted(1, kEventLimit));
  Stop();
  // Drains only the two pools instead of calling Settle, which would also wait for mail work while
  // the server is paused. The stop has to be answered without the server's help.
  testbus::Drain(m_bus, hubrix::pool::kCore);
  testbus::Drain(m_bus, hubrix::pool::kGui);
  EXPECT_EQ(m_events.Of(msg::kOnEmailStopDetect).size(), 2u);
  s_dovecot->Resume();
  Settle();
  // A poll that was cut short still counts as finished, though it reports nothing.
  EXPECT_EQ(m_postlo->PollsFinished(), 1);
  Tick(2 * kInterval);
  EXPECT_EQ(m_postlo->PollsFinished(), 1);
  EXPECT_TRUE(m_events.Of(msg::kOnEmailReport).empty());
}

TEST_F(PostloMailbox, APollThatCannotConnectInTimeIsGivenUpAndPollingGoesOn) {
  s_dovecot->Pause();
  Start(0, "alice-mail-pw", false, kInterval, 5);
  ASSERT_TRUE(m_postlo->WaitPollsStarted(1, kEventLimit));
  // Takes the ticks from 0 to 15, the point at which a poll still connecting is given up.
  m_ticks->Advance(postlo::kConnectLimitTicks);
  // Waits for the timer's key alone, since the poll may still occupy the mail key. It has to
  // happen before the server resumes, or the connection could succeed before the watch has acted
  // on the limit.
  m_postlo->WaitTimerIdle();
  s_dovecot->Resume();
  Settle();
  EXPECT_EQ(m_postlo->PollsFinished(), 1);
  EXPECT_TRUE(m_events.Of(msg::kOnEmailReport).empty());
  // From tick 15 the next multiple of 3 is 18, so one interval is enough for the following poll.
  Tick(kInterval);
  EXPECT_EQ(m_postlo->PollsFinished(), 2);
  // The single list comes from the second poll, as the first was given up.
  EXPECT_EQ(m_events.Of(msg::kOnEmailReport), std::vector<std::string>{DemoList(5)});
}

}  // namespace
