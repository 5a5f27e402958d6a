// Moterra.so in a real core: it loads, registers its table, and gets the
// server's conference envelopes but never those of the IM business type; a
// reminder goes from its notice through the timer's tick (on a pool of its
// own, as the timer module posts it) to the invitation; channel notices and
// timer ticks run beside GUI requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfCmdSerializer.h"
#include "LoadedBus.h"
#include "LoopbackListener.h"
#include "PoolDrain.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

// A data operation of the audio medium while no conference is current: the
// module drops it with its log line when it gets it.
QuarvMessage AudioDataOper(EBUSINESSTYPE business) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, business);
  envelope.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  envelope.mutable_mdataopermsg()->set_emediatype(EMEDIATYPE_AUDIO);
  return envelope;
}

std::size_t ClosedLines() {
  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  std::size_t n = 0;
  for (std::size_t at = log.find("m_nGroupID == 0 conf is closed"); at != std::string::npos;
       at = log.find("m_nGroupID == 0 conf is closed", at + 1))
    ++n;
  return n;
}

TEST(MoterraBus, LoadsRegistersAndGetsOnlyConferenceEnvelopes) {
  testbus::LoadedBus bus({"Moterra"}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n");
  ASSERT_TRUE(bus.Start({}));
  const std::vector<std::string> handlers = bus.Bus().RegisteredHandlers();
  for (const char* handler :
       {"102 CMoterra::OnRecvMessage", "10101 CMoterra::EnterConf", "183 CMoterra::NotifyOverTime",
        "102 CGlobalController::OnRecvMessageLogin", "107 CMediaController::OnUseProxy"})
    EXPECT_NE(std::find(handlers.begin(), handlers.end(), handler), handlers.end()) << handler;

  testbus::PostReceivedEnvelope(bus.Bus(), AudioDataOper(BT_IM));
  testbus::Drain(bus.Bus(), hubrix::pool::kCore);
  EXPECT_EQ(ClosedLines(), 0u);
  testbus::PostReceivedEnvelope(bus.Bus(), AudioDataOper(BT_CONF));
  testbus::Drain(bus.Bus(), hubrix::pool::kCore);
  EXPECT_EQ(ClosedLines(), 1u);

  bus.Bus().UninitModules();
  EXPECT_EQ(bus.Bus().RegisteredHandlers(), std::vector<std::string>{});
}

// What the module posts to the GUI and the timer module, as text.
class Lines {
 public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
    m_changed.notify_all();
  }
  // Waits until a line starts with prefix; a minute for a busy sanitizer
  // build.
  bool Wait(const std::string& prefix) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::any_of(m_lines.begin(), m_lines.end(),
                         [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    });
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
  }
  std::size_t Count(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(
        m_lines.begin(), m_lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

struct LineSink {
  Lines* lines;
  int OnNotify(const char* conf, const char* user) {
    lines->Add(std::string("20105 ") + conf + " " + user);
    return 0;
  }
  int OnInvite(std::int32_t type, const char* conf, const char* user, const char* reason) {
    lines->Add("21011 " + std::to_string(type) + " " + conf + " " + user + " [" + reason + "]");
    return 0;
  }
  int OnTimer(std::int32_t filter, const char* key, std::int32_t period, void*) {
    lines->Add("181 " + std::to_string(filter) + " " + key + " " + std::to_string(period));
    return 0;
  }
  int OnMuted() {
    lines->Add("20108");
    return 0;
  }
};

std::string NoticeParams(const MConfNotifyMessage& notice, std::string& keep) {
  keep = palvo::proto::SerializePartial(notice);
  ParamXml list;
  list.AddBytes(keep.data(), static_cast<int>(keep.size()));
  return list.ToString();
}

MConfNotifyMessage Scheduled(std::int64_t id, std::int64_t delay) {
  MConfNotifyMessage notice;
  notice.set_econfnotifytype(ECONFNOTIFYTYPE_NOTIFY);
  MConfDescMessage* desc = notice.mutable_mconfdescmsg();
  desc->set_ngroupid(id);
  desc->set_nserverid(3);
  desc->set_ssubject("Plan");
  desc->set_nstarttime(1767600000);
  desc->set_ndelaytime(delay);
  desc->mutable_ncreateuserbasemsg()->set_nuserid(5000000101);
  desc->mutable_ncreateuserbasemsg()->set_snickname("Alice");
  return notice;
}

class MoterraReminders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(m_listener.Port(), 0);
    ASSERT_TRUE(m_bus.Start({}));
    hubrix::HubrixImpl& core = m_bus.Bus();
    core.Register(hubrix::msg::kOnConfNotify, hubrix::MakeHandler<&LineSink::OnNotify>(), &m_sink, "test", 1);
    core.Register(hubrix::msg::kOnGroupUserInvite, hubrix::MakeHandler<&LineSink::OnInvite>(), &m_sink,
                  "test", 1);
    core.Register(hubrix::msg::kTimerStart, hubrix::MakeHandler<&LineSink::OnTimer>(), &m_sink, "test", 1);
    core.Register(hubrix::msg::kOnConfMuted, hubrix::MakeHandler<&LineSink::OnMuted>(), &m_sink, "test", 1);
    // The timer module's own pool, which its ticks are forced onto.
    ASSERT_TRUE(core.CreateThreadPool(hubrix::pool::kTimer, 1));
    testbus::PostReceivedEnvelope(core, testbus::SuccessfulLogin(9));
    testbus::PostReceivedEnvelope(core, testbus::LoopbackMediaConfig({{11, m_listener.Port()}}));
  }
  // 183 as the timer module posts it: filter 11, on its own pool.
  void Tick(const std::string& key) {
    ParamXml list;
    list.AddString(key).AddPointer(nullptr);
    m_bus.Bus().Dispatch(hubrix::msg::kTimerOverTime, 11, list.ToString().c_str(), true,
                         hubrix::pool::kTimer);
  }
  void Drain() {
    hubrix::HubrixImpl* core = &m_bus.Bus();
    testbus::DrainUntilStable(
        {{core, hubrix::pool::kTimer}, {core, hubrix::pool::kCore}, {core, hubrix::pool::kGui}},
        [&] { return m_lines.Size(); });
  }

  moterra::test::Listener m_listener;
  testbus::LoadedBus m_bus{{"Moterra"}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n"};
  Lines m_lines;
  LineSink m_sink{&m_lines};
};

const std::string kConf42 =
    "<conf createuserid='5000000101' createusernickname='Alice' id='42' starttime='1767600000' "
    "subject='Plan'/>";

TEST_F(MoterraReminders, ANoticeIsShownAndInvitesWhenItsTimerFires) {
  std::string keep;
  m_bus.Bus().Post(hubrix::msg::kNotifyConf, NoticeParams(Scheduled(42, 600), keep), false, 0);
  ASSERT_TRUE(m_lines.Wait("181 "));
  EXPECT_TRUE(m_lines.Wait("20105 " + kConf42 + " <user id='5000000101' nickname='Alice'/>"));
  EXPECT_EQ(m_lines.Count("181 11 42 600"), 1u);
  EXPECT_EQ(m_lines.Count("21011 "), 0u);
  Tick("42");
  EXPECT_TRUE(m_lines.Wait("21011 4 " + kConf42 + " <user id='5000000101' nickname='Alice'/> []"));
  // A tick for a conference not stored does nothing.
  Tick("43");
  Drain();
  EXPECT_EQ(m_lines.Count("21011 "), 1u);
}

// Channel notices (115), timer ticks and GUI requests from several threads
// at once; run under ThreadSanitizer too.
TEST_F(MoterraReminders, NoticesTicksAndRequestsAtTheSameTime) {
  constexpr int kRounds = 50;
  std::vector<std::string> kept(kRounds);
  for (int i = 0; i < kRounds; ++i)
    m_bus.Bus().Post(hubrix::msg::kNotifyConf, NoticeParams(Scheduled(100 + i, 60), kept[i]), false, 0);
  std::thread ticks([&] {
    for (int i = 0; i < kRounds; ++i) Tick(std::to_string(100 + i));
  });
  std::thread channel([&] {
    for (int i = 0; i < kRounds; ++i) {
      MConfTransMessage join;
      join.set_econftype(CONFMSGTYPE_MEMBER);
      join.set_ngroupid(100 + i);
      join.mutable_mconfmembermsg()->set_econfopertype(ECONFOPERTYPE_MEMBERJOIN);
      join.mutable_mconfmembermsg()->mutable_mconfdescmsg()->set_ngroupid(100 + i);
      join.mutable_mconfmembermsg()->add_mdstmeetusermsglist()->mutable_muserbasemsg()->set_nuserid(77);
      const std::string bytes = palvo::proto::SerializePartial(join);
      ParamXml list;
      list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
      m_bus.Bus().Post(hubrix::msg::kRecvConfMediaMsg, list.ToString(), false, 0);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ParamXml group;
    group.AddLongLong(100 + i);
    m_bus.Bus().Post(hubrix::msg::kConfEnumMembers, group.ToString(), false, 0);
    m_bus.Bus().Post(hubrix::msg::kConfMute, "", false, 0);
  }
  ticks.join();
  channel.join();
  Drain();
  EXPECT_EQ(m_lines.Count("20105 "), static_cast<std::size_t>(kRounds));
  EXPECT_EQ(m_lines.Count("20108"), static_cast<std::size_t>(kRounds));
  // A tick that ran before its notice finds nothing stored: at most one
  // invitation per conference.
  EXPECT_LE(m_lines.Count("21011 "), static_cast<std::size_t>(kRounds));
}

}  // namespace
