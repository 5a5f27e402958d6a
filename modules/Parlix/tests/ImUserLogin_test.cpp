// The login session of Parlix.so in a real core (with the real Setrix,
// Tickora, Uplinx and Storvik) against the stand-in's signalling role: the
// GUI's login request as the facade posts it, the server's answer as 20003,
// failures mapped to non-zero codes, a DBID that is not a plain name, and
// the re-login after the signalling connection drops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using testbus::LoadedBus;

constexpr std::int64_t kUserId = 5000000001;  // above 32 bits
constexpr char kPassword[] = "Hunter2-secret";

struct LoginEvent {
  std::int64_t userId = 0;
  int status = 0;
  std::string dbid;
  int result = -1;
};

// 20003 with all five items; also counted in the recorder for waiting.
struct LoginSink {
  testbus::Recorder* recorder = nullptr;
  std::mutex mutex;
  std::vector<LoginEvent> events;
  int On(std::int64_t userId, std::int32_t status, std::int64_t, const char* dbid, std::int32_t result) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back(LoginEvent{userId, status, dbid ? dbid : "", result});
    }
    recorder->Add(testbus::Event{hubrix::msg::kOnImLogin, result, {}, 0});
    return 0;
  }
  std::vector<LoginEvent> All() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
};

class ImUserLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    UseDataset("db-1");
  }

  // The stand-in's one user: erin, with kUserId, kPassword and this DBID.
  void UseDataset(const std::string& dbid) {
    using standin::json::Array;
    using standin::json::Object;
    ASSERT_TRUE(server
                    .Command({{"cmd", "dataset"},
                              {"data", Object{{"users", Array{Object{{"account", "erin"},
                                                                     {"password", kPassword},
                                                                     {"id", static_cast<double>(kUserId)},
                                                                     {"dbid", dbid}}}}}}})["ok"]
                    .Bool());
  }

  void StartBus() {
    const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                            std::to_string(server.Port("signalling")) +
                            "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
    bus =
        std::make_unique<LoadedBus>(std::vector<std::string>{"Tickora", "Uplinx", "Storvik", "Parlix"}, cfg);
    sink.recorder = &bus->Events();
    bus->Bus().Register(hubrix::msg::kOnImLogin, hubrix::MakeHandler<&LoginSink::On>(), &sink, "test sink",
                        1);
    ASSERT_TRUE(bus->Start({{hubrix::msg::kOnImConnectResult, 'i'},
                            {hubrix::msg::kOnImDisconnected, 'n'},
                            {hubrix::msg::kOnImLogout, 'i'}}));
  }

  // ImLogin's items, as the facade posts them.
  void Login(const std::string& account, int status) {
    ParamXml list;
    list.AddString(account).AddString(kPassword).AddInt(status).AddInt(1).AddString("ui-1").AddBool(false);
    bus->Bus().Post(hubrix::msg::kImLogin, list.ToString(), false, 0);
  }

  // The login envelopes that reached the stand-in.
  std::vector<QuarvMessage> SentLogins() {
    std::vector<QuarvMessage> out;
    for (const auto& c : server.Connections("signalling"))
      for (const auto& frame : server.Received(c.id)) {
        QuarvMessage envelope;
        if (palvo::proto::Parse(frame.data, envelope) && envelope.etype() == EMESSAGETYPE_LOGIN)
          out.push_back(envelope);
      }
    return out;
  }

  // Every log file of the running bus (LoadedBus keeps them under
  // $XDG_DATA_HOME), concatenated.
  static std::string AllLogs() {
    const char* root = std::getenv("XDG_DATA_HOME");
    std::string all;
    if (root == nullptr) return all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  standin::StandinProcess server{{"signalling"}};
  LoginSink sink;
  std::unique_ptr<LoadedBus> bus;
};

TEST_F(ImUserLogin, LoginGivesConnectResultThenSuccessAndSetsTheWorkFolder) {
  StartBus();
  const std::string base = bus->Bus().GetWorkDir();
  Login("erin", 3);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 1));
  const auto events = bus->Events().Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].id, hubrix::msg::kOnImConnectResult);
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(events[1].id, hubrix::msg::kOnImLogin);
  const auto logins = sink.All();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].result, 0);
  EXPECT_EQ(logins[0].userId, kUserId);
  EXPECT_EQ(logins[0].status, 3);
  EXPECT_EQ(logins[0].dbid, "db-1");
  EXPECT_EQ(bus->Bus().GetWorkDir(), base + "db-1/");

  // What went on the wire: a registered login with account and password,
  // and no user id (none was known).
  const auto sent = SentLogins();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ebusinesstype(), BT_IM);
  EXPECT_EQ(sent[0].mloginmsg().eloginopertype(), ELOGINOPERTYPE_LOGIN);
  const MUserBaseMessage& user = sent[0].mloginmsg().muserbasemsg();
  EXPECT_EQ(user.saccount(), "erin");
  EXPECT_EQ(user.spassword(), kPassword);
  EXPECT_EQ(user.eaccounttype(), EACCOUNTTYPE_REGISTER);
  EXPECT_FALSE(user.has_nuserid());

  // The log saw the login (detail level is on), never its password.
  const std::string logs = AllLogs();
  EXPECT_NE(logs.find("ImUser::Login"), std::string::npos);
  EXPECT_EQ(logs.find(kPassword), std::string::npos);
}

// The same account logging in from a second client: the server logs the
// first session out, which reaches its GUI as one 20004 with 1.
TEST_F(ImUserLogin, ServerLogoutGivesLogoutCodeOne) {
  StartBus();
  Login("erin", 1);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 1));
  auto first = std::move(bus);
  StartBus();
  Login("erin", 1);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 1));
  ASSERT_TRUE(first->Events().WaitCount(hubrix::msg::kOnImLogout, 1));
  const auto logouts = first->Events().Of(hubrix::msg::kOnImLogout);
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(logouts[0].value, 1);
  EXPECT_TRUE(bus->Events().Of(hubrix::msg::kOnImLogout).empty());
}

// A dropped signalling connection is re-created by Uplinx; its new 20012
// sends the stored login again without a new request.
TEST_F(ImUserLogin, ReconnectionLogsInAgainWithTheStoredCredentials) {
  StartBus();
  Login("erin", 1);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 1));
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 2));
  const auto logins = sink.All();
  EXPECT_EQ(logins[1].result, 0);
  const auto sent = SentLogins();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].mloginmsg().muserbasemsg().saccount(), "erin");
  EXPECT_EQ(sent[1].mloginmsg().muserbasemsg().spassword(), kPassword);
}

struct FailureCase {
  const char* what;
  int serverResult;
  const char* dbid;
  int expected;
};

// Every failure reaches the GUI as non-zero with an empty DBID, and the work
// folder stays the base folder. A DBID the client cannot use ends the
// session the server opened, without a logout event after the failure.
TEST_F(ImUserLogin, FailedLoginsGiveNonZeroCodes) {
  const FailureCase cases[] = {
      {"wrong account or password", ERESULTCODE_FAILURE_IMLOGIN, "db-1", 1},
      {"organisation disabled", ERESULTCODE_FAILURE_ORGDISABLED, "db-1", 4},
      {"a result without a code of its own", ERESULTCODE_FAILURE_REGISTER, "db-1", 1},
      {"DBID climbing out of the base folder", QUARV_SUCCESS, "../../etc", 1},
      {"DBID with a slash", QUARV_SUCCESS, "a/b", 1},
      {"empty DBID", QUARV_SUCCESS, "", 1},
      {"DBID longer than 64", QUARV_SUCCESS,
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(
        server.Command({{"cmd", "set"}, {"role", "signalling"}, {"login_result", c.serverResult}})["ok"]
            .Bool());
    UseDataset(c.dbid);
    sink.events.clear();
    StartBus();
    const std::string base = bus->Bus().GetWorkDir();
    Login("erin", 1);
    ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogin, 1));
    const auto logins = sink.All();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].result, c.expected);
    EXPECT_EQ(logins[0].dbid, "");
    EXPECT_EQ(bus->Bus().GetWorkDir(), base);
    if (c.serverResult == QUARV_SUCCESS) {
      ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
      EXPECT_TRUE(server.WaitConnections("signalling", [](const auto& list) { return !list.back().open; }));
      // A logout now: its 20001 and 20004 come after anything the ended
      // session posted, so the first 20004 must follow the second 20001.
      bus->Bus().Post(hubrix::msg::kImLogout, "", false, 0);
      ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImLogout, 1));
      int disconnects = 0;
      for (const testbus::Event& e : bus->Events().Events()) {
        if (e.id == hubrix::msg::kOnImDisconnected) ++disconnects;
        if (e.id == hubrix::msg::kOnImLogout) {
          EXPECT_EQ(disconnects, 2);
          break;
        }
      }
    }
    bus.reset();
  }
}

}  // namespace
