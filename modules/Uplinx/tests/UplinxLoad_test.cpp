// The signalling module in a real core (with the real Setrix and Tickora)
// against the loopback stand-in's signalling role and real tinyproxy.
// The heartbeat runs with a period of 1 s ("C2SProxy/heartbeat"); it times
// out after 2 missed beats only in the test that waits for a time-out, and
// after 30 elsewhere, so that a stall of a loaded machine drops no link.
// The cases that count beats run Tickora in this process on a clock of
// their own instead of Tickora.so, and let its seconds pass by hand.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "LoadedBus.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "Tickora.h"
#include "Tinyproxy.h"
#include "hubrix/MessageIds.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

using namespace std::chrono_literals;
using standin::json::Object;
using testbus::Event;
using testbus::LoadedBus;

constexpr int kPatientMisses = 30;
constexpr int kQuickMisses = 2;
constexpr char kNoProxy[] = "<Proxy><type>0</type></Proxy>";

std::string Config(int port, const std::string& proxy = kNoProxy, int misses = kPatientMisses) {
  return "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" + std::to_string(port) +
         "\"/><heartbeat period=\"1\" misses=\"" + std::to_string(misses) + "\"/></C2SProxy>" + proxy + "\n";
}

std::string ProxyConfig(int port, const std::string& user, const std::string& password) {
  return "<Proxy><type>1</type><http><ip>127.0.0.1</ip><port>" + std::to_string(port) + "</port><username>" +
         user + "</username><pwd>" + password + "</pwd><domain></domain></http></Proxy>";
}

const std::vector<std::pair<int, char>> kSubscriptions = {
    {hubrix::msg::kOnImConnectResult, 'i'}, {hubrix::msg::kOnImDisconnected, 'n'},
    {hubrix::msg::kProxyTestResult, 'i'},   {hubrix::msg::kOnImLogout, 'i'},
    {hubrix::msg::kRecvQuarvMessage, 'e'},  {hubrix::msg::kUseProxy, 'p'}};

std::vector<QuarvMessage> Envelopes(standin::StandinProcess& server, int id) {
  std::vector<QuarvMessage> out;
  for (const standin::ReceivedFrame& frame : server.Received(id)) {
    QuarvMessage envelope;
    if (palvo::proto::Parse(frame.data, envelope)) out.push_back(envelope);
  }
  return out;
}

int CountType(const std::vector<QuarvMessage>& envelopes, EMESSAGETYPE type) {
  int n = 0;
  for (const QuarvMessage& e : envelopes) n += e.etype() == type;
  return n;
}

std::vector<int> Values(testbus::Recorder& recorder, int id) {
  std::vector<int> out;
  for (const Event& e : recorder.Of(id)) out.push_back(e.value);
  return out;
}

std::string ReadLog() {
  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Connect(LoadedBus& bus) { bus.Bus().Post(hubrix::msg::kConnectC2S, "", false, 0); }

void PostEnvelope(LoadedBus& bus, const QuarvMessage& envelope) {
  const std::string bytes = envelope.SerializePartialAsString();
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  bus.Bus().Post(hubrix::msg::kSendQuarvMessage, list.ToString(), false, 0);
}

// A login of a user of the stand-in's built-in dataset with its password,
// "<account>-pw", which no log may show.
QuarvMessage LoginRequest(const std::string& account) {
  return standin::LoginEnvelope(account, account + "-pw");
}

struct Fixture {
  explicit Fixture(const std::vector<std::string>& roles = {"signalling"}) : server(roles) {}
  ~Fixture() {
    if (testTimeTickora) testTimeTickora->Uninitialize();
  }
  void Start(const std::string& cfg) {
    bus = std::make_unique<LoadedBus>(std::vector<std::string>{"Tickora", "Uplinx"}, cfg);
    ASSERT_TRUE(bus->Start(kSubscriptions));
  }
  // Tickora built here on the test's clock, in place of Tickora.so.
  void StartOnTestTime(const std::string& cfg) {
    bus = std::make_unique<LoadedBus>(std::vector<std::string>{"Uplinx"}, cfg);
    ASSERT_TRUE(bus->Start(kSubscriptions));
    testTimeTickora = std::make_unique<CTickora>(tickora::TimeBase{clock, ticks});
    ASSERT_TRUE(testTimeTickora->Initialize(&bus->Bus()));
  }
  bool WaitOnline(std::size_t n = 1) {
    return bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, n) &&
           Values(bus->Events(), hubrix::msg::kOnImConnectResult).back() == 0;
  }
  // Once online: the heartbeat start, posted to pool 0 before the result,
  // has reached Tickora.
  void WaitHeartBeatStarted() { testbus::Drain(bus->Bus(), hubrix::pool::kCore); }
  // Whole seconds on the test's clock, one tick each; what each tick sent
  // has been handled before the next second starts.
  void PassSeconds(int count) {
    for (int i = 0; i < count; ++i) {
      clock->Advance(std::chrono::seconds(1));
      ticks->Advance(1);
      testTimeTickora->WaitIdle();
      testbus::Drain(bus->Bus(), hubrix::pool::kCore);
    }
  }
  int HeartBeatsOn(int id) { return CountType(Envelopes(server, id), EMESSAGETYPE_HEARTBEAT); }
  standin::StandinProcess server;
  std::unique_ptr<LoadedBus> bus;
  std::shared_ptr<tickora::ManualClock> clock = std::make_shared<tickora::ManualClock>();
  std::shared_ptr<Fundara::ManualTicks> ticks = std::make_shared<Fundara::ManualTicks>();
  std::unique_ptr<CTickora> testTimeTickora;  // after the bus: goes first
};

TEST(UplinxLoad, ConnectHandshakeHeartbeatAndTraffic) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  f.StartOnTestTime(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  EXPECT_EQ(Values(f.bus->Events(), hubrix::msg::kUseProxy), std::vector<int>{0});

  auto connections = f.server.Connections("signalling");
  ASSERT_EQ(connections.size(), 1u);
  const int id = connections[0].id;
  std::vector<QuarvMessage> sent = Envelopes(f.server, id);
  ASSERT_FALSE(sent.empty());
  const QuarvMessage& handshake = sent[0];
  EXPECT_EQ(handshake.etype(), EMESSAGETYPE_PROTOCOL);
  EXPECT_EQ(handshake.ebusinesstype(), BT_IM);
  EXPECT_EQ(handshake.mprotocolmsg().sidentify().size(), 36u);
  EXPECT_TRUE(std::regex_match(handshake.mprotocolmsg().ssecret(), std::regex("[0-9A-F]{32}")));
  EXPECT_TRUE(handshake.mprotocolmsg().has_sversion());
  EXPECT_EQ(handshake.mprotocolmsg().sversion(), "Test_4.0.0.548");
  EXPECT_EQ(handshake.mprotocolmsg().sserverip(), "127.0.0.1");

  // The heartbeat runs and the stand-in's answers keep it alive.
  f.WaitHeartBeatStarted();
  for (int beats = 1; beats <= 2; ++beats) {
    f.PassSeconds(1);
    ASSERT_TRUE(
        f.server.WaitConnections("signalling", [&](const auto&) { return f.HeartBeatsOn(id) >= beats; }));
  }
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kOnImDisconnected).empty());

  // Envelopes both ways: the login answer and the media configuration come
  // back as 102; the handshake reply and heartbeats never do.
  PostEnvelope(*f.bus, LoginRequest("alice"));
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 2));
  std::this_thread::sleep_for(100ms);
  const auto received = f.bus->Events().Of(hubrix::msg::kRecvQuarvMessage);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].envelopeType, EMESSAGETYPE_LOGIN);
  EXPECT_EQ(received[1].envelopeType, EMESSAGETYPE_GETMEDIACONFIG);
  // The login went out and was traced, but its password never reaches the log.
  const std::string log = ReadLog();
  EXPECT_NE(log.find("TO C2S"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t-login"), std::string::npos);

  // A second connect request on the open connection re-handshakes on it.
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline(2));
  EXPECT_EQ(f.server.Connections("signalling").size(), 1u);
  EXPECT_EQ(CountType(Envelopes(f.server, id), EMESSAGETYPE_PROTOCOL), 2);
}

// Without "C2SProxy/heartbeat" the signalling heartbeat runs at its product
// pace: a beat every 10 s, dead after 5 missed beats.
TEST(UplinxLoad, DefaultHeartbeatIsTenSecondsAndFiveMisses) {
  standin::StandinProcess server({"signalling"});
  ASSERT_TRUE(server.Ready());
  LoadedBus bus({"Uplinx"}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                                std::to_string(server.Port("signalling")) + "\"/></C2SProxy>\n");
  ASSERT_TRUE(bus.Start({{hubrix::msg::kOnImConnectResult, 'i'}, {hubrix::msg::kHeartBeatStart, 'h'}}));
  Connect(bus);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kHeartBeatStart, 1));
  const Event start = bus.Events().Of(hubrix::msg::kHeartBeatStart)[0];
  EXPECT_EQ(start.value, EMEDIATYPE_GWSESSION);
  EXPECT_EQ(start.bytes, "10/5");
}

// A connect request after the server moved to another port closes the old
// connection and opens one to the new port, which completes its handshake.
TEST(UplinxLoad, ConnectRequestAfterAPortChangeMovesTheConnection) {
  Fixture f;
  standin::StandinProcess moved({"signalling"});
  ASSERT_TRUE(f.server.Ready());
  ASSERT_TRUE(moved.Ready());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  ParamXml port;
  port.AddInt(moved.Port("signalling"));
  ASSERT_EQ(f.bus->Bus().Invoke(hubrix::msg::kSetServerPort, port.ToString()), 1);
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline(2));
  EXPECT_TRUE(f.server.WaitConnections("signalling", [](const auto& list) { return !list[0].open; }));
  const auto connections = moved.Connections("signalling");
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections[0].open);
  EXPECT_EQ(CountType(Envelopes(moved, connections[0].id), EMESSAGETYPE_PROTOCOL), 1);
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kOnImDisconnected).empty());
}

TEST(UplinxLoad, RefusedHandshakeGives300AndClosesWithoutDisconnect) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  ASSERT_TRUE(
      f.server.Command({{"cmd", "set"}, {"role", "signalling"}, {"handshake_result", 5}})["ok"].Bool());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  EXPECT_EQ(Values(f.bus->Events(), hubrix::msg::kOnImConnectResult), std::vector<int>{300});
  EXPECT_TRUE(f.server.WaitConnections("signalling",
                                       [](const auto& list) { return list.size() == 1 && !list[0].open; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kOnImDisconnected).empty());
  EXPECT_EQ(f.server.Connections("signalling").size(), 1u);
}

TEST(UplinxLoad, ClosedPortGives301) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  f.Start(Config(standin::FreeLoopbackPort()));
  Connect(*f.bus);
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  EXPECT_EQ(Values(f.bus->Events(), hubrix::msg::kOnImConnectResult), std::vector<int>{301});
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kOnImDisconnected).empty());

  // An envelope with no connection to carry it is logged (masked) and dropped.
  PostEnvelope(*f.bus, LoginRequest("frank"));
  std::string log;
  for (int i = 0; i < 100 && log.find("TO C2S failure") == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    log = ReadLog();
  }
  EXPECT_NE(log.find("TO C2S failure"), std::string::npos);
  EXPECT_NE(log.find("frank"), std::string::npos);
  EXPECT_EQ(log.find("frank-pw"), std::string::npos);
}

TEST(UplinxLoad, ServerCloseGivesDisconnectAndANewHandshake) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  ASSERT_TRUE(f.server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(f.WaitOnline(2));
  ASSERT_TRUE(f.server.WaitConnections("signalling", [](const auto& list) { return !list[0].open; }));
  auto connections = f.server.Connections("signalling");
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_FALSE(connections[0].open);
  EXPECT_TRUE(connections[1].open);
  EXPECT_EQ(CountType(Envelopes(f.server, connections[1].id), EMESSAGETYPE_PROTOCOL), 1);
}

// A connect request on the open connection (a login asked for again) leaves
// it a connection that is re-created when the server drops it.
TEST(UplinxLoad, ServerCloseAfterASecondConnectRequestStillReconnects) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline(2));
  ASSERT_TRUE(f.server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(f.WaitOnline(3));
  EXPECT_EQ(f.server.Connections("signalling").size(), 2u);
}

TEST(UplinxLoad, HeartbeatTimeOutClosesAndReconnects) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  ASSERT_TRUE(
      f.server.Command({{"cmd", "set"}, {"role", "signalling"}, {"answer_heartbeats", false}})["ok"].Bool());
  f.StartOnTestTime(Config(f.server.Port("signalling"), kNoProxy, kQuickMisses));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  const int first = f.server.Connections("signalling").at(0).id;
  f.WaitHeartBeatStarted();
  // The first beat reaches the server before the time-out drops the link.
  f.PassSeconds(1);
  ASSERT_TRUE(
      f.server.WaitConnections("signalling", [&](const auto&) { return f.HeartBeatsOn(first) >= 1; }));
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kOnImDisconnected).empty());
  f.PassSeconds(kQuickMisses - 1);
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(f.WaitOnline(2));
  ASSERT_TRUE(f.server.WaitConnections("signalling", [](const auto& list) { return !list[0].open; }));
  auto connections = f.server.Connections("signalling");
  ASSERT_GE(connections.size(), 2u);
  EXPECT_FALSE(connections[0].open);
  EXPECT_EQ(connections[0].id, first);
  // The heartbeat ran before its time-out.
  EXPECT_GE(f.HeartBeatsOn(connections[0].id), 1);
  EXPECT_EQ(CountType(Envelopes(f.server, connections[1].id), EMESSAGETYPE_PROTOCOL), 1);
}

// A logout closes the connection and reports 20001 then 20004 (6). Ending a
// session the IM module cannot use closes it the same way without the 20004:
// the GUI keeps the login failure it was given. Neither reconnects.
TEST(UplinxLoad, LogoutAndEndSessionCloseWithoutReconnecting) {
  constexpr int kGone = hubrix::msg::kOnImDisconnected;
  constexpr int kDone = hubrix::msg::kOnImLogout;
  const struct {
    const char* what;
    std::vector<int> posts;
    std::vector<int> order;  // of 20001 and 20004 up to the first 20004
  } cases[] = {
      {"logout", {hubrix::msg::kImLogout}, {kGone, kDone}},
      {"end of session, then a logout",
       {hubrix::msg::kEndSession, hubrix::msg::kImLogout},
       {kGone, kGone, kDone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ASSERT_TRUE(f.server.Ready());
    f.Start(Config(f.server.Port("signalling")));
    Connect(*f.bus);
    ASSERT_TRUE(f.WaitOnline());
    for (int id : c.posts) f.bus->Bus().Post(id, "", false, 0);
    ASSERT_TRUE(f.bus->Events().WaitCount(kDone, 1));
    std::vector<int> order;
    for (const Event& e : f.bus->Events().Events()) {
      if (e.id == kGone || e.id == kDone) order.push_back(e.id);
      if (e.id == kDone) break;
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(Values(f.bus->Events(), kDone), std::vector<int>{6});
    EXPECT_TRUE(f.server.WaitConnections("signalling", [](const auto& list) { return !list[0].open; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(f.server.Connections("signalling").size(), 1u);
  }
}

// A refused login stops re-creation until the next connect request.
TEST(UplinxLoad, RefusedLoginStopsReconnectUntilTheNextConnectRequest) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  PostEnvelope(*f.bus, standin::LoginEnvelope("bob", "not-bobs-password"));
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 1));
  ASSERT_TRUE(f.server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(f.server.Connections("signalling").size(), 1u);

  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline(2));
  ASSERT_TRUE(f.server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 2));
  EXPECT_TRUE(f.WaitOnline(3));  // re-created: the refusal no longer holds
}

// Two clients of one account: the server logs the first out, and that
// client does not come back by itself after its connection drops.
TEST(UplinxLoad, ServerLogoutOnSecondLogin) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  const std::string cfg = Config(f.server.Port("signalling"));
  f.Start(cfg);
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  PostEnvelope(*f.bus, LoginRequest("carol"));
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 2));

  LoadedBus second({"Tickora", "Uplinx"}, cfg);
  ASSERT_TRUE(second.Start(kSubscriptions));
  Connect(second);
  ASSERT_TRUE(second.Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  PostEnvelope(second, LoginRequest("carol"));
  ASSERT_TRUE(second.Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 2));

  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 3));
  QuarvMessage logout;
  ASSERT_TRUE(palvo::proto::Parse(f.bus->Events().Of(hubrix::msg::kRecvQuarvMessage)[2].bytes, logout));
  EXPECT_EQ(logout.etype(), EMESSAGETYPE_LOGIN);
  EXPECT_EQ(logout.mloginmsg().eloginopertype(), ELOGINOPERTYPE_LOGOUT);

  // Logged out by the server: a later drop of its connection is not repaired.
  const int first = f.server.Connections("signalling")[0].id;
  ASSERT_TRUE(f.server.Command({{"cmd", "close"}, {"id", first}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(f.bus->Events().Of(hubrix::msg::kOnImConnectResult).size(), 1u);
  EXPECT_EQ(f.server.Connections("signalling").size(), 2u);
}

TEST(UplinxLoad, TunnelThroughTinyproxyAndTheProxyTest) {
  if (!standin::TinyproxyProcess::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  standin::TinyproxyProcess::Options options;
  options.password = "pr0xy-s3cret";
  standin::TinyproxyProcess proxy(options);
  ASSERT_TRUE(proxy.Ready());
  f.Start(Config(f.server.Port("signalling"), ProxyConfig(proxy.Port(), "user", "pr0xy-s3cret")));
  Connect(*f.bus);
  ASSERT_TRUE(f.WaitOnline());
  EXPECT_EQ(Values(f.bus->Events(), hubrix::msg::kUseProxy), std::vector<int>{1});
  PostEnvelope(*f.bus, LoginRequest("dave"));
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kRecvQuarvMessage, 2));

  auto test = [&](const char* password) {
    ParamXml list;
    list.AddInt(1)
        .AddString("127.0.0.1")
        .AddInt(proxy.Port())
        .AddString("user")
        .AddString(password)
        .AddString("");
    const std::size_t before = f.bus->Events().Of(hubrix::msg::kProxyTestResult).size();
    f.bus->Bus().Post(hubrix::msg::kTestProxyConnect, list.ToString(), false, 0);
    EXPECT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kProxyTestResult, before + 1));
    return Values(f.bus->Events(), hubrix::msg::kProxyTestResult).back();
  };
  EXPECT_EQ(test("wrong"), 401);  // the status of tinyproxy's refusal
  EXPECT_EQ(test("pr0xy-s3cret"), 0);
  EXPECT_EQ(ReadLog().find("pr0xy-s3cret"), std::string::npos);
}

// A connect that fails while a proxy test still waits on its proxy is the
// connect's failure (301); the test stays with its own channel.
TEST(UplinxLoad, ConnectFailureDuringAProxyTestIsNotTheTestsResult) {
  // A proxy that takes the connection and never answers the tunnel request.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int proxyPort = ntohs(address.sin_port);

  LoadedBus bus({"Tickora", "Uplinx"}, Config(standin::FreeLoopbackPort()));
  ASSERT_TRUE(bus.Start(kSubscriptions));
  ParamXml list;
  list.AddInt(1).AddString("127.0.0.1").AddInt(proxyPort).AddString("").AddString("").AddString("");
  bus.Bus().Post(hubrix::msg::kTestProxyConnect, list.ToString(), false, 0);
  pollfd waiting{silent, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 60000), 1) << "the test channel never reached its proxy";

  Connect(bus);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  EXPECT_EQ(Values(bus.Events(), hubrix::msg::kOnImConnectResult), std::vector<int>{301});
  EXPECT_TRUE(bus.Events().Of(hubrix::msg::kProxyTestResult).empty());
  ::close(silent);
}

// Heartbeats and bytes that do not parse, arriving while the handshake
// reply is awaited, leave it awaited: the real reply still decides.
TEST(UplinxLoad, HeartbeatsAndGarbageBeforeTheHandshakeReplyAreDropped) {
  Fixture f;
  ASSERT_TRUE(f.server.Ready());
  ASSERT_TRUE(f.server.Command({{"cmd", "set"}, {"role", "signalling"}, {"hold_ms", 500}})["ok"].Bool());
  f.Start(Config(f.server.Port("signalling")));
  Connect(*f.bus);
  ASSERT_TRUE(f.server.WaitConnections("signalling", [](const auto& list) { return list.size() == 1; }));
  const int id = f.server.Connections("signalling")[0].id;
  ASSERT_TRUE(f.server.Command({{"cmd", "send"}, {"id", id}, {"hex", "0803"}})["ok"].Bool());
  ASSERT_TRUE(f.server.Command({{"cmd", "send"}, {"id", id}, {"hex", "ffffff"}})["ok"].Bool());
  ASSERT_TRUE(f.bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  EXPECT_EQ(Values(f.bus->Events(), hubrix::msg::kOnImConnectResult), std::vector<int>{0});
  EXPECT_TRUE(f.bus->Events().Of(hubrix::msg::kRecvQuarvMessage).empty());
}

// Only the first character of "Proxy/type" counts; every connect request
// tells the other modules (107) whether to tunnel.
TEST(UplinxLoad, ProxyTypeDecidesTheProxySettingsOfEveryModule) {
  const int closed = standin::FreeLoopbackPort();
  const std::string proxy = "<http><ip>127.0.0.1</ip><port>" + std::to_string(closed) + "</port></http>";
  const struct {
    std::string section;
    int type;
  } cases[] = {
      {"<Proxy><type>12</type>" + proxy + "</Proxy>", 1},
      {"<Proxy><type>1</type>" + proxy + "</Proxy>", 1},
      {"<Proxy><type>0</type>" + proxy + "</Proxy>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    LoadedBus bus({"Tickora", "Uplinx"}, Config(closed, c.section));
    ASSERT_TRUE(bus.Start(kSubscriptions));
    Connect(bus);
    ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
    EXPECT_EQ(Values(bus.Events(), hubrix::msg::kUseProxy), std::vector<int>{c.type});
    EXPECT_EQ(Values(bus.Events(), hubrix::msg::kOnImConnectResult), std::vector<int>{301});
  }
}

}  // namespace
