// The IM status channels of ImUser on the real in-process bus against the
// stand-in's media role on loopback: the openings after the media
// configuration, the route-table applies and what ImContacters learns of
// them, a notice read before its apply's write report, the reopening after a
// server close (the status announced again with its text) or a heartbeat
// time-out, and the close at 20001.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "StandinMediaRole.h"
#include "StandinSocket.h"
#include "TestImUser.h"
#include "hubrix/MessageIds.h"

namespace {

using imtest::kOwnId;
using imtest::WaitUntil;
constexpr std::int64_t kPeerId = 77;

// The heartbeat requests to the timer module.
struct Fakes {
  std::mutex mutex;
  std::vector<std::vector<int>> starts;
  int stops = 0;
  int OnStart(std::int32_t type, std::int32_t period, std::int32_t misses, void*) {
    std::lock_guard<std::mutex> lock(mutex);
    starts.push_back({type, period, misses});
    return 0;
  }
  int OnStop(const char*) {
    std::lock_guard<std::mutex> lock(mutex);
    ++stops;
    return 0;
  }
  std::size_t StartCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return starts.size();
  }
};

class ImStatusChannels : protected imtest::MediaRole, public imtest::ImUserTest {
 protected:
  void SetUp() override {
    StartMediaRole();
    if (HasFatalFailure()) return;
    ImUserTest::SetUp();
  }
  void RegisterReceivers() override {
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&imtest::LoopbackConfig::GetProperty>(), &m_config,
                   "config", gui);
    m_bus.Register(hubrix::msg::kHeartBeatStart, MakeHandler<&Fakes::OnStart>(), &m_fakes, "timer", gui);
    m_bus.Register(hubrix::msg::kHeartBeatStop, MakeHandler<&Fakes::OnStop>(), &m_fakes, "timer", gui);
  }

  // The server's media configuration with the status server on the media role.
  void ReceiveMediaConfig() {
    QuarvMessage config = MediaConfig(parlix::kMediaTypeIMStatus);
    m_user.OnRecvMessageGetMediaConfig(&config);
  }

  void Post114(std::int64_t userId) {
    ParamXml list;
    list.AddLongLong(userId);
    m_bus.Post(hubrix::msg::kCreateIMChannel, list.ToString(), false, hubrix::pool::kCore);
    testbus::Drain(m_bus, hubrix::pool::kCore);
  }

  bool Applied(std::int64_t userId) { return m_user.GetContacters().IsStatusChannelApplied(userId); }

  // The status announcements the client sent on a connection.
  std::vector<MIMTransMessage> StatusFrames(int id) {
    std::vector<MIMTransMessage> out;
    for (const auto& frame : m_server.Received(id)) {
      MIMTransMessage message;
      if (message.ParseFromString(frame.data) && message.eimtype() == IMDATATYPE_STATUS)
        out.push_back(message);
    }
    return out;
  }

  // Opens the own and the peer's channel and waits for both applies.
  void OpenBoth() {
    ReceiveMediaConfig();
    Post114(kOwnId);
    Post114(kPeerId);
    Post114(kPeerId);  // again: changes nothing
    const std::set<std::string> ids{std::to_string(kOwnId), std::to_string(kPeerId)};
    ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith(ids); }));
    ASSERT_TRUE(WaitUntil([&] { return Applied(kOwnId) && Applied(kPeerId); }));
  }

  imtest::LoopbackConfig m_config;
  Fakes m_fakes;
};

TEST_F(ImStatusChannels, NothingOpensWithoutTheConfigurationOrALogin) {
  Post114(kPeerId);  // no media configuration of type 8 yet
  ReceiveMediaConfig();
  m_user.CreateMediaChannels(parlix::kMediaTypeIMStatus, {});
  m_user.LogInAs(0);
  Post114(kPeerId);  // not logged in
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(m_server.Connections("media").empty());
  EXPECT_FALSE(Applied(kPeerId));
}

TEST_F(ImStatusChannels, ChannelsShareOneConnectionAndTheirAppliesReachTheContacters) {
  OpenBoth();
  EXPECT_FALSE(Applied(88));
  ASSERT_TRUE(WaitUntil([&] { return m_fakes.StartCount() >= 1; }));
  std::lock_guard<std::mutex> lock(m_fakes.mutex);
  EXPECT_EQ(m_fakes.starts[0], (std::vector<int>{parlix::kMediaTypeIMStatus, 10, 5}));
}

TEST_F(ImStatusChannels, ServerCloseReopensTheChannelAndAppliesAgain) {
  OpenBoth();
  const auto open = Open();
  ASSERT_EQ(open.size(), 1u);
  const int first = open[0].id;
  const std::size_t starts = m_fakes.StartCount();
  ASSERT_TRUE(m_server.Command({{"cmd", "close_all"}, {"role", "media"}})["ok"].Bool());
  const std::set<std::string> ids{std::to_string(kOwnId), std::to_string(kPeerId)};
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith(ids, first); }));
  ASSERT_TRUE(WaitUntil([&] { return Applied(kOwnId) && Applied(kPeerId); }));
  // Every new connection starts the heartbeat again.
  EXPECT_TRUE(WaitUntil([&] { return m_fakes.StartCount() > starts; }));
}

// The user's own status text goes out again with the status on the new
// connection, not an empty one.
TEST_F(ImStatusChannels, ReconnectionAnnouncesTheStatusWithItsText) {
  OpenBoth();
  ParamXml status;
  status.AddInt(3).AddString("at lunch");
  m_bus.Post(hubrix::msg::kImChangeMyStatus, status.ToString(), false, hubrix::pool::kCore);
  testbus::Drain(m_bus, hubrix::pool::kCore);
  const int first = Open().at(0).id;
  const auto announced = [&](int id) {
    for (const MIMTransMessage& m : StatusFrames(id)) {
      if (m.mimstatusdesc().nstatus() == 3 && m.mimstatusdesc().sstatusdesc() == "at lunch") return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return announced(first); }));

  ASSERT_TRUE(m_server.Command({{"cmd", "close_all"}, {"role", "media"}})["ok"].Bool());
  const std::set<std::string> ids{std::to_string(kOwnId), std::to_string(kPeerId)};
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith(ids, first); }));
  const int second = Open().at(0).id;
  ASSERT_TRUE(WaitUntil([&] { return !StatusFrames(second).empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return announced(second); }));
  for (const MIMTransMessage& m : StatusFrames(second)) {
    EXPECT_EQ(m.mimstatusdesc().sstatusdesc(), "at lunch") << "status " << m.mimstatusdesc().nstatus();
  }
}

TEST_F(ImStatusChannels, HeartBeatTimeOutStopsTheBeatAndReopensTheConnection) {
  OpenBoth();
  const auto open = Open();
  ASSERT_EQ(open.size(), 1u);
  const int first = open[0].id;
  ParamXml key;
  key.AddCString(parlix::kHeartBeatKey);
  m_bus.Dispatch(hubrix::msg::kHeartBeatOverTime, parlix::kMediaTypeIMStatus, key.ToString().c_str(), false,
                 0);
  const std::set<std::string> ids{std::to_string(kOwnId), std::to_string(kPeerId)};
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith(ids, first); }));
  std::lock_guard<std::mutex> lock(m_fakes.mutex);
  EXPECT_GE(m_fakes.stops, 1);
}

TEST_F(ImStatusChannels, SignallingLossClosesTheChannelsForGood) {
  OpenBoth();
  m_bus.Post(hubrix::msg::kOnImDisconnected, static_cast<const char*>(nullptr), false, 0);
  ASSERT_TRUE(WaitUntil([&] { return Open().empty(); }));
  // The server can see the connection close before the module has heard of
  // it and released its users.
  EXPECT_TRUE(WaitUntil([&] { return !Applied(kOwnId) && !Applied(kPeerId); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Open().empty());  // no reconnection after 20001
}

TEST_F(ImStatusChannels, ServerNamedAddressOpensOnlyOnSuccess) {
  QuarvMessage answer;
  answer.set_etype(EMESSAGETYPE_DATAOPER);
  answer.set_ebusinesstype(BT_IM);
  MDataOperMessage* oper = answer.mutable_mdataopermsg();
  oper->set_emediatype(static_cast<EMEDIATYPE>(parlix::kMediaTypeIMStatus));
  oper->add_smediaidlist("42");
  MIpAddrMessage* addr = oper->add_mipaddrmsglist();
  addr->set_sip("127.0.0.1");
  addr->set_nport(m_server.Port("media"));
  answer.set_eresult(ERESULTCODE_FAILURE_PROTOCOL);
  m_user.OnRecvMessage(&answer);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(m_server.Connections("media").empty());
  // Without a media configuration: the server's own address still counts.
  answer.set_eresult(QUARV_SUCCESS);  // present: an absent result is no acceptance
  m_user.OnRecvMessage(&answer);
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({"42"}); }));
  EXPECT_TRUE(WaitUntil([&] { return Applied(42); }));
}

// An ImUser whose network thread reports the writes of route-table applies
// late: each report is held until the test releases it. The server may
// answer an apply before its write report is handed over; this forces that
// order on a real connection.
class LateWriteReportImUser : public TestImUser {
 public:
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override {
    MIMTransMessage message;
    if (length >= 0 && palvo::proto::Parse(data, static_cast<std::size_t>(length), message) &&
        message.has_mroutertablemsg()) {
      std::lock_guard<std::mutex> lock(m_heldMutex);
      m_held.emplace_back(data, static_cast<std::size_t>(length));
      return;
    }
    TestImUser::vOnWriteDataOK(pProxy, data, length);
  }
  std::size_t HeldCount() {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    return m_held.size();
  }
  void ReleaseHeld() {
    std::vector<std::string> held;
    {
      std::lock_guard<std::mutex> lock(m_heldMutex);
      held.swap(m_held);
    }
    for (const std::string& bytes : held)
      TestImUser::vOnWriteDataOK(nullptr, bytes.data(), static_cast<int>(bytes.size()));
  }

 private:
  std::mutex m_heldMutex;
  std::vector<std::string> m_held;
};

struct StatusSeen {
  std::int64_t userId;
  int ueType;
  int status;
  std::string text;
};

struct StatusSink : imtest::EventLog<StatusSeen> {
  int OnStatus(std::int64_t userId, std::int32_t ue, std::int32_t status, const char* text) {
    Add({userId, ue, status, text ? text : ""});
    return 0;
  }
};

class StatusNoticeBeforeWriteReport : protected imtest::MediaRole, public imtest::BusTest {
 protected:
  void SetUp() override {
    StartMediaRole();
    if (HasFatalFailure()) return;
    BusTest::SetUp();
    if (HasFatalFailure()) return;
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&imtest::LoopbackConfig::GetProperty>(), &m_config,
                   "config", gui);
    m_bus.Register(hubrix::msg::kOnImUserStatusReport, MakeHandler<&StatusSink::OnStatus>(), &m_sink, "sink",
                   gui);
    ASSERT_TRUE(m_user.Initialize(&m_bus));
    m_user.LogInAs(kOwnId);
  }
  void TearDown() override {
    m_user.Uninitialize();
    BusTest::TearDown();
  }

  // A frame from the server on the one open connection.
  void ServerSends(const MIMTransMessage& message) {
    const auto open = Open();
    ASSERT_EQ(open.size(), 1u);
    const std::string hex = standin::json::ToHex(message.SerializeAsString());
    ASSERT_TRUE(
        m_server.Command({{"cmd", "send"}, {"id", open[0].id}, {"kind", 1}, {"hex", hex}})["ok"].Bool());
  }

  static MIMTransMessage StatusNotice(std::int64_t userId, int status, const std::string& text) {
    MIMTransMessage notice;
    notice.set_eimtype(IMDATATYPE_STATUS);
    notice.set_nuserid(userId);
    notice.set_euetype(EUETYPE_PC);
    notice.set_nserverid(3);
    notice.mutable_mimstatusdesc()->set_nstatus(status);
    notice.mutable_mimstatusdesc()->set_sstatusdesc(text);
    return notice;
  }

  imtest::LoopbackConfig m_config;
  StatusSink m_sink;
  LateWriteReportImUser m_user;
};

// The server reports a watched user who is already online as soon as the
// apply reaches it; that notice may be read before the apply's write report.
// It must count, while a user never applied for stays ignored.
TEST_F(StatusNoticeBeforeWriteReport, NoticeOnAnAppliedChannelIsTakenBeforeTheWriteReport) {
  QuarvMessage config = MediaConfig(parlix::kMediaTypeIMStatus);
  m_user.OnRecvMessageGetMediaConfig(&config);
  m_user.CreateMediaChannel(parlix::kMediaTypeIMStatus, kPeerId);
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({std::to_string(kPeerId)}); }));
  ASSERT_TRUE(WaitUntil([&] { return m_user.HeldCount() == 1; }));

  ServerSends(StatusNotice(88, 1, "spoof"));
  ServerSends(StatusNotice(kPeerId, 1, "here"));
  const auto seen = m_sink.Wait(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].userId, kPeerId);
  EXPECT_EQ(seen[0].ueType, EUETYPE_PC);
  EXPECT_EQ(seen[0].status, 1);
  EXPECT_EQ(seen[0].text, "here");
  EXPECT_FALSE(m_user.GetContacters().IsStatusChannelApplied(88));

  // The late report changes nothing.
  m_user.ReleaseHeld();
  EXPECT_TRUE(m_user.GetContacters().IsStatusChannelApplied(kPeerId));
  EXPECT_TRUE(m_sink.Wait(0).empty());
}

// The own video devices reach the other users: the own apply on the wire
// asks the video module (10501), its report (20501) waits on Tickora's named
// timer (181), and the expiry (183), which Tickora sends on its own pool,
// puts the report on the status channel; a watching user's GUI gets 20502.
// The test plays the video module and Tickora; the stand-in's IM status
// server relays between two users, each with a bus of its own, whose
// sessions the test holds on the signalling role.
TEST(StatusChannelVideoDevices, ReportGoesOutThroughTheTimerAndReachesAWatchingUsersGui) {
  constexpr std::int64_t kAlice = 5000000101;
  constexpr std::int64_t kBob = 5000000102;
  const std::string devices = "<videos><video id='0' name='Front camera'/></videos>";
  standin::StandinProcess server{{"signalling", "imstatus"}};
  ASSERT_TRUE(server.Ready());
  standin::FramedSocket aliceSession(server.Port("signalling"));
  standin::FramedSocket bobSession(server.Port("signalling"));
  ASSERT_EQ(standin::Login(aliceSession, "alice", "alice-pw").eresult(), QUARV_SUCCESS);
  ASSERT_EQ(standin::Login(bobSession, "bob", "bob-pw").eresult(), QUARV_SUCCESS);
  QuarvMessage config;
  config.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
  config.set_ebusinesstype(BT_IM);
  MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
  entry->set_emediatype(static_cast<EMEDIATYPE>(parlix::kMediaTypeIMStatus));
  entry->add_mipaddrmsglist()->set_nport(server.Port("imstatus"));

  // What the stand-ins of the video module and of Tickora, and Bob's GUI, see.
  struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> timerKeys;
    std::vector<std::pair<std::int64_t, std::string>> remoteDevices;
    hubrix::HubrixImpl* aliceBus = nullptr;
    std::string devices;
    // 10501: the video module answers with its device report (20501).
    int OnGetDevices(std::int32_t requester) {
      ParamXml report;
      report.AddString(devices).AddInt(requester);
      aliceBus->Post(hubrix::msg::kOnVideoEnumDevices, report.ToString(), false, hubrix::pool::kCore);
      return 0;
    }
    int OnTimerStart(std::int32_t filter, const char* key, std::int32_t period, void*) {
      std::lock_guard<std::mutex> lock(mutex);
      if (filter == parlix::kTimerFilter && period == 1 && key != nullptr) timerKeys.emplace_back(key);
      changed.notify_all();
      return 0;
    }
    int OnRemoteDevices(std::int64_t userId, const char* text) {
      std::lock_guard<std::mutex> lock(mutex);
      remoteDevices.emplace_back(userId, text ? text : "");
      changed.notify_all();
      return 0;
    }
    bool WaitUntil(const std::function<bool()>& pred) {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, std::chrono::seconds(10), pred);
    }
  } seen;
  seen.devices = devices;

  struct User {
    hubrix::HubrixImpl bus;
    TestImUser user;
    imtest::LoopbackConfig config;
  };
  User alice, bob;
  seen.aliceBus = &alice.bus;
  using hubrix::MakeHandler;
  for (User* u : {&alice, &bob}) {
    for (int pool : {hubrix::pool::kCore, hubrix::pool::kGui, hubrix::pool::kTimer})
      ASSERT_TRUE(u->bus.CreateThreadPool(pool, 1));
    u->bus.Register(hubrix::msg::kGetProperty, MakeHandler<&imtest::LoopbackConfig::GetProperty>(),
                    &u->config, "config", hubrix::pool::kGui);
  }
  alice.bus.Register(hubrix::msg::kVideoEnumDevices, MakeHandler<&Seen::OnGetDevices>(), &seen,
                     "video module", hubrix::pool::kGui);
  alice.bus.Register(hubrix::msg::kTimerStart, MakeHandler<&Seen::OnTimerStart>(), &seen, "timer module",
                     hubrix::pool::kGui);
  bob.bus.Register(hubrix::msg::kOnVideoUserDevices, MakeHandler<&Seen::OnRemoteDevices>(), &seen, "gui",
                   hubrix::pool::kGui);
  for (auto [u, id] : {std::pair{&alice, kAlice}, std::pair{&bob, kBob}}) {
    ASSERT_TRUE(u->user.Initialize(&u->bus));
    u->user.LogInAs(id);
    u->user.OnRecvMessageGetMediaConfig(&config);
  }
  auto openStatusChannel = [](User& u, std::int64_t of) {
    ParamXml list;
    list.AddLongLong(of);
    u.bus.Post(hubrix::msg::kCreateIMChannel, list.ToString(), false, hubrix::pool::kCore);
  };
  // Bob watches Alice first, so that he is there when her report goes out.
  openStatusChannel(bob, kAlice);
  ASSERT_TRUE(imtest::WaitUntil([&] { return bob.user.GetContacters().IsStatusChannelApplied(kAlice); }));
  ASSERT_TRUE(server.WaitConnections("imstatus", [&](const std::vector<standin::ConnectionInfo>& all) {
    for (const auto& c : all)
      if (c.open && server.MediaIds(c.id) == std::vector<std::string>{std::to_string(kAlice)}) return true;
    return false;
  }));
  openStatusChannel(alice, kAlice);
  ASSERT_TRUE(seen.WaitUntil([&] { return !seen.timerKeys.empty(); }));
  std::string key;
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_EQ(seen.timerKeys.size(), 1u);
    key = seen.timerKeys[0];
    EXPECT_TRUE(seen.remoteDevices.empty());  // nothing before the timer
  }
  // The timer's expiry, as Tickora sends it: filtered, forced onto its pool.
  ParamXml expiry;
  expiry.AddString(key).AddPointer(nullptr);
  alice.bus.Dispatch(hubrix::msg::kTimerOverTime, parlix::kTimerFilter, expiry.ToString().c_str(), true,
                     hubrix::pool::kTimer);
  ASSERT_TRUE(seen.WaitUntil([&] { return !seen.remoteDevices.empty(); }));
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_EQ(seen.remoteDevices[0], std::make_pair(kAlice, devices));
  }
  for (User* u : {&alice, &bob}) {
    u->user.Uninitialize();
    u->bus.Uninit();
  }
}

TEST(StatusChannelMediaId, OnlyWholeDecimalNumbersNameAUser) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t id;
  };
  const Case cases[] = {{"77", true, 77},  {"5000000001", true, 5000000001},
                        {"", false, 0},    {"-5", false, 0},
                        {"+5", false, 0},  {"12a", false, 0},
                        {" 12", false, 0}, {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    std::int64_t id = 0;
    EXPECT_EQ(parlix::ParseUserMediaID(c.text, id), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

}  // namespace
