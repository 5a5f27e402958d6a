/*
 * Runs CGlobalController on a real HubrixImpl bus, with Peers answering in place of the other
 * modules. A test builds an envelope with Login or MediaConfig, and Deliver posts it as the
 * signalling module would. The controller handles it on the core pool, and Drain holds the test
 * thread back until that pool has caught up, so the getters and callback counters can then be read
 * as if the call were synchronous. Peers answers queries only in tests that call
 * AnswerSynchronousQueries; others leave it out to see what an unanswered query gives.
 */
#include "GlobalController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using hubrix::HubrixImpl;

// Counts the controller's callbacks without calling the base versions. The counters are atomic
// because callbacks can arrive on a pool thread while the test thread reads.
class CountingController : public CGlobalController {
 public:
  void onLoginSuccess() override { ++logins; }
  void onSignalDisConnect() override { ++disconnects; }
  void onGetMediaConfig() override { ++configs; }

  std::atomic<int> logins{0};
  std::atomic<int> disconnects{0};
  std::atomic<int> configs{0};
};

// Stand-ins for the configuration and IM modules' synchronous answers, and a
// recorder of what goes out on 101 and 108.
struct Peers {
  std::string serverIP = "192.0.2.10";
  // Serialised bytes of a user record. Left empty, it parses as a record with no fields set.
  std::string userRecord;
  // Guards sent, which a pool thread fills and the test thread reads.
  std::mutex mutex;
  std::vector<std::string> sent;

  int GetProperty(const char* key, const char* attribute, hubrix::Bytes buffer) {
    // Any other key or attribute returns 0 and leaves the buffer as it was.
    if (std::strcmp(key, "C2SProxy/ipv4") != 0 || std::strcmp(attribute, "value") != 0) return 0;
    // The buffer belongs to the caller and is where the answer goes; the cast is needed because
    // Bytes exposes its data as const.
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    std::memset(out, 0, static_cast<std::size_t>(buffer.size));
    std::memcpy(out, serverIP.data(), std::min<std::size_t>(serverIP.size(), buffer.size - 1));
    return static_cast<int>(serverIP.size());
  }
  int GetUser(std::string* out) {
    *out = userRecord;
    return 0;
  }
  int Status(std::int64_t userId, std::string* status, bool* found) {
    *status = "online:" + std::to_string(userId);
    *found = true;
    return 0;
  }
  int Sent(hubrix::Bytes bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    // Copied by length, not up to a zero byte, since serialised messages may contain zeros. The
    // copy also outlives the sender's buffer.
    sent.emplace_back(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
    return 0;
  }
};

class GlobalControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One worker per pool means messages run one after another, which Drain relies on to know that
    // earlier work is finished.
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_controller.Initialize(&m_bus);
  }
  void TearDown() override {
    // The controller lets go of the bus before the bus shuts down.
    m_controller.Uninitialize();
    m_bus.Uninit();
  }

  void AnswerSynchronousQueries() {
    // All three answers use m_peers as their context, so a test can change serverIP or userRecord
    // later and the next query sees it.
    m_bus.Register(hubrix::msg::kGetProperty, hubrix::MakeHandler<&Peers::GetProperty>(), &m_peers, "cfg", 0);
    m_bus.Register(hubrix::msg::kGetIMUserBaseMessage, hubrix::MakeHandler<&Peers::GetUser>(), &m_peers,
                   "user", 0);
    m_bus.Register(hubrix::msg::kGetContacterStatus, hubrix::MakeHandler<&Peers::Status>(), &m_peers,
                   "status", 0);
  }

  // Posts as the signalling module does and waits until pool 0 has run it.
  void Deliver(const QuarvMessage& envelope) {
    const std::string bytes = envelope.SerializeAsString();
    ParamXml list;
    // The length is passed because the serialised bytes can contain zeros.
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
    Drain();
  }
  void Disconnect() {
    m_bus.Post(hubrix::msg::kOnImDisconnected, "", false, 0);
    Drain();
  }
  void Drain(int pool = hubrix::pool::kCore) {
    struct Flag {
      std::promise<void> done;
      // A promise can be set only once, so this handler must get exactly one message.
      void Hit() { done.set_value(); }
    } flag;
    // The pool number is added to the id, so each pool has a drain id of its own.
    const int id = hubrix::msg::test::kFirstNumbered + pool;
    m_bus.Register(id, hubrix::MakeHandler<&Flag::Hit>(), &flag, "drain", pool);
    m_bus.Post(id, "", false, 0);
    // The time limit turns a stuck pool into a failed expectation instead of a hanging test.
    EXPECT_EQ(flag.done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The bus holds the address of flag, a local variable, so the handler must be removed before
    // this function returns.
    m_bus.Unregister(id, hubrix::MakeHandler<&Flag::Hit>(), &flag);
  }

  static QuarvMessage Login(int result, std::vector<std::string> gateways, int64_t userId = 42,
                            ELOGINOPERTYPE operation = ELOGINOPERTYPE_LOGIN, int business = BT_IM) {
    QuarvMessage m;
    m.set_etype(EMESSAGETYPE_LOGIN);
    m.set_ebusinesstype(static_cast<EBUSINESSTYPE>(business));
    // Zero means that the field is not set at all, which is how the "no result" case is built.
    if (result) m.set_eresult(static_cast<ERESULTCODE>(result));
    MLoginMessage* login = m.mutable_mloginmsg();
    login->set_eloginopertype(operation);
    MUserBaseMessage* user = login->mutable_muserbasemsg();
    user->set_nuserid(userId);
    user->set_saccount("alice");
    user->set_nserverid(7);
    user->set_euetype(EUETYPE_SIP);
    user->set_eaccounttype(EACCOUNTTYPE_PHONE);
    for (const std::string& ip : gateways) login->add_mgwipaddrmsglist()->set_sip(ip);
    return m;
  }

  struct Address {
    EIPTYPE type;
    int port;
    // False leaves the address type out of the message, so the reader gets the field's default.
    bool typed = true;
  };
  // Each pair becomes one entry, in the given order. The same media type may appear twice, which
  // the replacement test uses.
  static QuarvMessage MediaConfig(const std::vector<std::pair<int, std::vector<Address>>>& entries) {
    QuarvMessage m;
    m.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
    m.set_ebusinesstype(BT_IM);
    MGetMediaConfigMessage* config = m.mutable_mgetmediaconfigmsg();
    for (const auto& [mediaType, addresses] : entries) {
      MMediaConfigMessage* entry = config->add_mmediaconfigmsglist();
      entry->set_emediatype(static_cast<EMEDIATYPE>(mediaType));
      for (const Address& a : addresses) {
        MIpAddrMessage* ip = entry->add_mipaddrmsglist();
        ip->set_sip("203.0.113.99");  // never used: the IP is the signalling server's
        ip->set_nport(a.port);
        if (a.typed) ip->set_eiptype(a.type);
      }
    }
    return m;
  }

  // Declared ahead of the peers and the controller, so it is destroyed after both.
  HubrixImpl m_bus;
  Peers m_peers;
  CountingController m_controller;
};

TEST_F(GlobalControllerTest, LoginDisconnectAndLoginAgain) {
  Deliver(Login(QUARV_SUCCESS, {"10.0.0.1", "10.0.0.2"}));
  EXPECT_TRUE(m_controller.IsLoggedIn());
  EXPECT_EQ(m_controller.GetUserID(), 42);
  EXPECT_EQ(m_controller.GetServerID(), 7);
  EXPECT_EQ(m_controller.GetAccount(), "alice");
  EXPECT_EQ(m_controller.GetUEType(), EUETYPE_SIP);
  EXPECT_EQ(m_controller.GetAccountType(), EACCOUNTTYPE_PHONE);
  EXPECT_EQ(m_controller.GetGatewayIPs(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(m_controller.logins, 1);

  // An envelope and a media id are stored before the disconnect because they fare differently: the
  // envelope is dropped and the id survives.
  QuarvMessage kept;
  kept.set_etype(EMESSAGETYPE_DATAOPER);
  m_controller.AddQuarvMessage("media", kept);
  m_controller.AddMediaID("media", 5);

  Disconnect();
  EXPECT_FALSE(m_controller.IsLoggedIn());
  EXPECT_EQ(m_controller.GetUserID(), 0);
  EXPECT_EQ(m_controller.GetServerID(), 0);
  EXPECT_EQ(m_controller.GetAccount(), "");
  // The UE type outlasts the disconnect, while user id, server id and account go back to 0 or
  // empty.
  EXPECT_EQ(m_controller.GetUEType(), EUETYPE_SIP);
  EXPECT_EQ(m_controller.disconnects, 1);
  EXPECT_EQ(m_controller.GetQuarvMessage("media"), nullptr);
  EXPECT_TRUE(m_controller.HasMediaID("media"));

  Deliver(Login(QUARV_SUCCESS, {"10.0.0.3"}, 43));
  EXPECT_TRUE(m_controller.IsLoggedIn());
  EXPECT_EQ(m_controller.GetUserID(), 43);
  // Replaced, not appended: the gateways are the current session's.
  EXPECT_EQ(m_controller.GetGatewayIPs(), (std::vector<std::string>{"10.0.0.3"}));
  EXPECT_EQ(m_controller.logins, 2);
  EXPECT_EQ(m_controller.disconnects, 1);
}

TEST_F(GlobalControllerTest, AnswersThatAreNoSuccessfulLoginChangeNothing) {
  struct Case {
    const char* what;
    QuarvMessage envelope;
  };
  const Case cases[] = {
      {"result 4", Login(ERESULTCODE_FAILURE_IMLOGIN, {"10.0.0.9"}, 99)},
      {"no result", Login(0, {"10.0.0.9"}, 99)},
      {"logout answer", Login(QUARV_SUCCESS, {"10.0.0.9"}, 99, ELOGINOPERTYPE_LOGOUT)},
      {"not the IM business", Login(QUARV_SUCCESS, {"10.0.0.9"}, 99, ELOGINOPERTYPE_LOGIN, BT_CONF)},
  };
  for (const Case& c : cases) {
    Deliver(c.envelope);
    EXPECT_FALSE(m_controller.IsLoggedIn()) << c.what;
    EXPECT_EQ(m_controller.GetUserID(), 0) << c.what;
    EXPECT_EQ(m_controller.GetUEType(), 0) << c.what;
    EXPECT_TRUE(m_controller.GetGatewayIPs().empty()) << c.what;
    EXPECT_EQ(m_controller.logins, 0) << c.what;
  }
}

TEST_F(GlobalControllerTest, LoginWithoutLoginPartStoresDefaults) {
  QuarvMessage m;
  m.set_etype(EMESSAGETYPE_LOGIN);
  m.set_ebusinesstype(BT_IM);
  m.set_eresult(QUARV_SUCCESS);
  Deliver(m);
  EXPECT_TRUE(m_controller.IsLoggedIn());
  EXPECT_EQ(m_controller.GetUserID(), 0);
  // This is the field's default, read from a login part that is absent. It differs from the 0 that
  // the getter gives before any login, so the two states can be told apart.
  EXPECT_EQ(m_controller.GetUEType(), EUETYPE_PC);
  EXPECT_EQ(m_controller.logins, 1);
}

TEST_F(GlobalControllerTest, MediaServerAddressTable) {
  AnswerSynchronousQueries();
  constexpr int kUnset = -1;
  struct Case {
    const char* what;
    std::vector<Address> addresses;
    int port;  // kUnset: outputs left as they were
    int type;
  };
  // UDX wins over TCP in either order, the first of two TCP addresses wins, and UDP is passed
  // over. TCP 7000 with UDX 7001 gives port 7001 and type 5; TCP 7000 with TCP 7002 gives port
  // 7000 and type 1.
  const Case cases[] = {
      {"TCP then UDX", {{EIPTYPE_TCP, 7000}, {EIPTYPE_UDX, 7001}}, 7001, 5},
      {"UDX then TCP", {{EIPTYPE_UDX, 7001}, {EIPTYPE_TCP, 7000}}, 7001, 5},
      {"two TCP", {{EIPTYPE_TCP, 7000}, {EIPTYPE_TCP, 7002}}, 7000, 1},
      {"UDP only", {{EIPTYPE_UDP, 7003}}, kUnset, kUnset},
      {"UDP then TCP", {{EIPTYPE_UDP, 7003}, {EIPTYPE_TCP, 7004}}, 7004, 1},
      {"untyped reads as TCP", {{EIPTYPE_UDP, 7005, false}}, 7005, 1},
      {"no address", {}, kUnset, kUnset},
  };
  for (const Case& c : cases) {
    // Each configuration replaces the one before, so addresses from earlier cases cannot leak into
    // this one.
    Deliver(MediaConfig({{2, c.addresses}}));
    // The outputs start with values no answer gives, so an untouched output can be told from a
    // written one.
    std::string ip = "unset";
    int port = kUnset;
    int type = kUnset;
    m_controller.GetMediaServerAddrAndType(2, ip, port, type);
    EXPECT_EQ(port, c.port) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(ip, c.port == kUnset ? "unset" : m_peers.serverIP) << c.what;

    std::string ip2 = "unset";
    int port2 = kUnset;
    // The shorter call must pick the same address as the one that also reports the type.
    m_controller.GetMediaServerAddr(2, ip2, port2);
    EXPECT_EQ(port2, c.port) << c.what;
    EXPECT_EQ(ip2, ip) << c.what;
  }
  // One callback comes for each configuration, even one without a usable address.
  EXPECT_EQ(m_controller.configs, static_cast<int>(std::size(cases)));
}

TEST_F(GlobalControllerTest, MediaConfigurationEntriesAndReplacement) {
  AnswerSynchronousQueries();
  // UDX is preferred only within one entry. The second file entry is ignored as a whole, so its
  // UDX 8001 does not displace TCP 8000.
  Deliver(MediaConfig({{EMEDIATYPE_FILE, {{EIPTYPE_TCP, 8000}}},
                       {EMEDIATYPE_FILE, {{EIPTYPE_UDX, 8001}}},
                       {EMEDIATYPE_STUN, {{EIPTYPE_TCP, 3478}}}}));
  std::string ip;
  int port = 0;
  int type = 0;
  m_controller.GetMediaServerAddrAndType(EMEDIATYPE_FILE, ip, port, type);
  EXPECT_EQ(port, 8000) << "only the first entry of a type counts";
  EXPECT_EQ(type, 1);

  Deliver(MediaConfig({{EMEDIATYPE_FILE, {{EIPTYPE_TCP, 8100}}}}));
  // Reset so that the 8000 left from the lookup above cannot hide whether the next call writes to
  // port.
  port = -1;
  m_controller.GetMediaServerAddr(EMEDIATYPE_STUN, ip, port);
  EXPECT_EQ(port, -1) << "a newer configuration without the type drops it";

  // Without its sub-message the configuration is empty.
  QuarvMessage empty;
  empty.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
  empty.set_ebusinesstype(BT_IM);
  Deliver(empty);
  EXPECT_EQ(m_controller.GetMediaConfig().mmediaconfigmsglist_size(), 0);
}

// The property query has no handler here. The address comes back empty, but the port is still
// written from the configuration, unlike the no-address case, which touches neither output.
TEST_F(GlobalControllerTest, UnansweredServerAddressQueryGivesEmptyIP) {
  Deliver(MediaConfig({{EMEDIATYPE_SMS, {{EIPTYPE_TCP, 9000}}}}));
  std::string ip = "unset";
  int port = 0;
  m_controller.GetMediaServerAddr(EMEDIATYPE_SMS, ip, port);
  EXPECT_EQ(ip, "");
  EXPECT_EQ(port, 9000);
}

TEST_F(GlobalControllerTest, SynchronousQueriesToTheIMModule) {
  Deliver(Login(QUARV_SUCCESS, {}));
  MUserBaseMessage user;
  // An old value in the output shows that the call clears it even when nobody answers.
  user.set_snickname("stale");
  m_controller.RequestIMUserBaseMessage(user);
  EXPECT_FALSE(user.has_snickname()) << "no IM module: an empty record";
  // The record supplies no server id; 7 comes from the login delivered above and is filled in
  // whether or not the query succeeds.
  EXPECT_EQ(user.nserverid(), 7);

  AnswerSynchronousQueries();
  MUserBaseMessage record;
  record.set_nuserid(42);
  record.set_snickname("Al");
  m_peers.userRecord = record.SerializeAsString();
  m_controller.RequestIMUserBaseMessage(user);
  EXPECT_EQ(user.nuserid(), 42);
  EXPECT_EQ(user.snickname(), "Al");
  EXPECT_EQ(user.nserverid(), 7);

  // Both bytes have the varint continuation bit set, so the first field tag never ends and parsing
  // fails.
  m_peers.userRecord = "\xFF\xFF";
  m_controller.RequestIMUserBaseMessage(user);
  EXPECT_FALSE(user.has_nuserid()) << "a damaged record is dropped";

  std::string status;
  bool found = false;
  GetContacterStatus(&m_bus, 5, status, found);
  EXPECT_EQ(status, "online:5");
  EXPECT_TRUE(found);
}

TEST_F(GlobalControllerTest, PostsReachTheSignallingAndIMModules) {
  // Both ids write to the same list, so the expectation below also checks that the posts arrive in
  // the order they were sent.
  m_bus.Register(hubrix::msg::kSendQuarvMessage, hubrix::MakeHandler<&Peers::Sent>(), &m_peers, "101", 0);
  m_bus.Register(hubrix::msg::kSendIMMediaData, hubrix::MakeHandler<&Peers::Sent>(), &m_peers, "108", 0);
  QuarvMessage envelope = Login(QUARV_SUCCESS, {"10.0.0.1"});
  PostQuarvMessage(envelope, &m_bus);
  PostQuarvMessageData(&m_bus, "raw");
  PostIMMediaData(envelope.mloginmsg().muserbasemsg(), &m_bus);
  // The envelope lacks a required field, so it is not sent: four posting calls leave three
  // entries.
  QuarvMessage incomplete;  // no eType
  PostQuarvMessage(incomplete, &m_bus);
  // Posting returns before the handlers run, so sent may be read only after the pool has caught
  // up.
  Drain();
  std::lock_guard<std::mutex> lock(m_peers.mutex);
  EXPECT_EQ(m_peers.sent,
            (std::vector<std::string>{envelope.SerializeAsString(), "raw",
                                      envelope.mloginmsg().muserbasemsg().SerializeAsString()}));
}

TEST_F(GlobalControllerTest, EnvelopeAndMediaIdMaps) {
  QuarvMessage first;
  first.set_etype(EMESSAGETYPE_DATAOPER);
  QuarvMessage second;
  second.set_etype(EMESSAGETYPE_CONF);
  m_controller.AddQuarvMessage("m", first);
  // A second envelope under the same key is ignored and the first stays.
  m_controller.AddQuarvMessage("m", second);
  ASSERT_NE(m_controller.GetQuarvMessage("m"), nullptr);
  EXPECT_EQ(m_controller.GetQuarvMessage("m")->etype(), EMESSAGETYPE_DATAOPER);
  // The pointer leads to the stored envelope itself, so a change through it shows in the next
  // lookup.
  m_controller.GetQuarvMessage("m")->set_etype(EMESSAGETYPE_GROUP);
  EXPECT_EQ(m_controller.GetQuarvMessage("m")->etype(), EMESSAGETYPE_GROUP);
  m_controller.DelQuarvMessage("m");
  EXPECT_EQ(m_controller.GetQuarvMessage("m"), nullptr);

  EXPECT_TRUE(m_controller.AddMediaID("m", 1));
  // A known id is refused with false, and deleting an unknown one also returns false.
  EXPECT_FALSE(m_controller.AddMediaID("m", 2));
  EXPECT_TRUE(m_controller.HasMediaID("m"));
  EXPECT_FALSE(m_controller.DelMediaID("other"));
  EXPECT_TRUE(m_controller.DelMediaID("m"));
  EXPECT_FALSE(m_controller.HasMediaID("m"));
}

// Meaningful under ThreadSanitizer: lookups from another thread while pool 0
// stores logins and configurations.
TEST_F(GlobalControllerTest, ReadersOnOtherThreadsWhilePoolZeroWrites) {
  AnswerSynchronousQueries();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      std::string ip;
      int port = 0;
      int type = 0;
      // The results are not checked, since they depend on timing; the calls are here to overlap
      // with the writes.
      m_controller.GetMediaServerAddrAndType(2, ip, port, type);
      (void)m_controller.GetGatewayIPs();
      (void)m_controller.GetAccount();
    }
  });
  for (int i = 0; i < 50; ++i) {
    Deliver(Login(QUARV_SUCCESS, {"10.0.0." + std::to_string(i)}));
    Deliver(MediaConfig({{2, {{EIPTYPE_TCP, 7000 + i}}}}));
  }
  // The flag must be set before the join, or the reader would loop on and the join would not
  // return.
  stop = true;
  reader.join();
  EXPECT_EQ(m_controller.GetGatewayIPs(), (std::vector<std::string>{"10.0.0.49"}));
}

}  // namespace
