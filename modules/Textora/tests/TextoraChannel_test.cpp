// The SMS module in a real core against the stand-in's SMS role: when the
// channel opens, what a send carries and what its result and received SMS
// give the GUI, the SMS relayed by the database service, and a silent
// server. The test plays the IM module (113) and the DB relay (190).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ChannelTestBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using standin::json::Array;
using standin::json::Object;

constexpr std::int64_t kAlice = 5000000101;
constexpr std::int64_t kBob = 5000000102;

constexpr char kTaps[] =
    "OnSmsSendTextResult=lsi;OnSmsRecvText=ssl;HeartBeatStart=iiip;HeartBeatStop=s;HeartBeatRecv=s;"
    "HeartBeatOverTime=s";

// The IM module's record of the logged-in user, as 113 answers it.
struct FakeIm {
  std::mutex mutex;
  MUserBaseMessage me;
  int UserBase(void* text) {
    std::lock_guard<std::mutex> lock(mutex);
    *static_cast<std::string*>(text) = me.SerializePartialAsString();
    return 0;
  }
};

// A base description (FRIENDDESC GET BASE) of the user with that SMS id.
MDBMediaMessage Description(std::int64_t user, std::int64_t smsId) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
  MFriendDescMessage* desc = answer.mutable_mfrienddescmsg();
  desc->set_edescmsgtype(EDESCMESSAGETYPE_TYPE_GET);
  desc->set_edescmessagefindtype(EDESCMESSAGEFINDTYPE_BASE);
  desc->mutable_muserbasemsg()->set_nuserid(user);
  desc->mutable_muserbasemsg()->set_nsmsid(smsId);
  return answer;
}

// An SMS record of the database service with that operation and two SMS.
MDBMediaMessage Relayed(ESMSOPERTYPE operation) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_SMS);
  record.mutable_msmsmsg()->set_esmsopertype(operation);
  for (const char* tel : {"10086", "10010"}) {
    MRecvSMSMessage* sms = record.mutable_msmsmsg()->add_mrecvsmsmsglist();
    sms->set_srecvtel(tel);
    sms->set_sdata(std::string("from ") + tel);
    sms->set_ntime(1700000000);
  }
  return record;
}

std::string PhoneList(const std::vector<std::string>& numbers) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TFadexMobilePhoneList>";
  for (const std::string& n : numbers) xml += "<mobilephone mobileno=\"" + n + "\"/>";
  return xml + "</TFadexMobilePhoneList>";
}

class SmsChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    client = std::make_unique<testbus::ChannelTestBus>(server, "Textora", kTaps,
                                                       std::map<int, int>{{19, server.Port("sms")}});
    ASSERT_TRUE(client->Started());
    im.me.set_nuserid(kAlice);
    im.me.set_nsmsid(7001);
    im.me.set_nsmsno(4);
    client->Bus().Register(msg::kGetIMUserBaseMessage, hubrix::MakeHandler<&FakeIm::UserBase>(), &im, "test",
                           0);
    ASSERT_TRUE(client->LogIn("alice", "alice-pw", kAlice));
  }
  void TearDown() override {
    client->Bus().Unregister(msg::kGetIMUserBaseMessage, hubrix::MakeHandler<&FakeIm::UserBase>(), &im);
  }

  // 190 as the DB relay sends it, on this thread.
  void FromDatabase(const MDBMediaMessage& record) {
    const std::string bytes = record.SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    client->Bus().Invoke(msg::kRecvDBMediaMsg, list.ToString());
    client->Settle();
  }
  void Send(std::int64_t session, const std::string& phones, const std::string& text) {
    ParamXml list;
    list.AddLongLong(session).AddString(phones).AddString(text);
    client->Post(msg::kSmsSendText, list);
  }
  // The SMS messages a connection of the role received, heartbeats left out.
  std::vector<MSMSMessage> Received(int connection) {
    std::vector<MSMSMessage> out;
    for (const standin::ReceivedFrame& frame : server.Received(connection)) {
      MSMSMessage message;
      EXPECT_TRUE(message.ParsePartialFromString(frame.data));
      if (!message.has_bheartbeat()) out.push_back(message);
    }
    return out;
  }
  // Until the only connection (open) has the role's INIT and n messages after it.
  bool WaitReceived(std::size_t n) {
    return server.WaitConnections("sms", [&](const auto& list) {
      return list.size() == 1 && list[0].open && list[0].state == 1 && Received(list[0].id).size() == n;
    });
  }
  std::vector<std::string> Texts(int id) {
    std::vector<std::string> out;
    for (const testrec::Line& line : client->Tap().Of(id)) out.push_back(line.text);
    return out;
  }

  standin::StandinProcess server{{"signalling", "sms"}};
  FakeIm im;
  std::unique_ptr<testbus::ChannelTestBus> client;
};

// No SMS account, no channel: a send gives nothing. The first description
// with an SMS id opens the one channel, whoever it describes, with the own
// numbers first; further descriptions change nothing.
TEST_F(SmsChannel, TheFirstDescriptionWithAnSmsIdOpensTheOneChannel) {
  FromDatabase(Description(kAlice, 0));
  Send(1, PhoneList({"13900000001"}), "nobody hears this");
  EXPECT_TRUE(server.Connections("sms").empty());

  FromDatabase(Description(kBob, 7002));
  ASSERT_TRUE(WaitReceived(1));
  FromDatabase(Description(kAlice, 7001));
  FromDatabase(Description(kBob, 7002));
  const int connection = server.Connections("sms")[0].id;
  const std::vector<MSMSMessage> sent = Received(connection);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].esmsopertype(), MSMSOPERTYPE_INIT);
  EXPECT_EQ(sent[0].msmsinitmsg().nuserid(), kAlice);
  EXPECT_EQ(sent[0].msmsinitmsg().nsmsid(), 7001);
  EXPECT_EQ(sent[0].msmsinitmsg().nsmsno(), 4);
  EXPECT_EQ(server.Connections("sms").size(), 1u);
  EXPECT_TRUE(client->Tap().Of(msg::kOnSmsSendTextResult).empty());
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  EXPECT_EQ(client->Tap().Of(msg::kHeartBeatStart)[0].text, "184\ti:19\ti:10\ti:5\tp:null");
}

// One send per request with every number in order; the server's one result
// gives one event per number with the session id.
TEST_F(SmsChannel, ASendCarriesTheNumbersInOrderAndItsResultGivesOneEventEach) {
  FromDatabase(Description(kAlice, 7001));
  ASSERT_TRUE(WaitReceived(1));
  Send(77, PhoneList({"13900000001", "13900000002", "13900000003"}), "lunch at noon");
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnSmsSendTextResult, 3));
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "sms"}, {"sms_result", false}})["ok"].Bool());
  Send(78, "<list><mobilephone/><mobilephone mobileno='13900000004'/></list>", "second");
  Send(79, "<list><mobilephone mobileno='1'>", "not a list");
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnSmsSendTextResult, 5));
  ASSERT_TRUE(WaitReceived(3));
  client->Settle();
  EXPECT_EQ(Texts(msg::kOnSmsSendTextResult), (std::vector<std::string>{
                                                  "20801\tl:77\ts:13900000001\ti:1",
                                                  "20801\tl:77\ts:13900000002\ti:1",
                                                  "20801\tl:77\ts:13900000003\ti:1",
                                                  "20801\tl:78\ts:\ti:0",
                                                  "20801\tl:78\ts:13900000004\ti:0",
                                              }));
  const std::vector<MSMSMessage> sent = Received(server.Connections("sms")[0].id);
  ASSERT_EQ(sent.size(), 3u);
  const MSendSMSMessage& first = sent[1].msendsmsmsg();
  EXPECT_EQ(sent[1].esmsopertype(), MSMSOPERTYPE_SEND);
  EXPECT_EQ(std::vector<std::string>(first.nsendtotellist().begin(), first.nsendtotellist().end()),
            (std::vector<std::string>{"13900000001", "13900000002", "13900000003"}));
  EXPECT_EQ(first.nsessionid(), 77);
  EXPECT_EQ(first.sdata(), "lunch at noon");
}

// Received SMS, on the channel or relayed by the database service, give
// one event each in order; other relayed operations give nothing.
TEST_F(SmsChannel, ReceivedSmsGiveOneEventEachFromTheChannelAndTheDatabase) {
  FromDatabase(Description(kAlice, 7001));
  ASSERT_TRUE(WaitReceived(1));
  const auto sent =
      server.Command({{"cmd", "inject"},
                      {"role", "sms"},
                      {"user_id", kAlice},
                      {"entries", Array{Object{{"tel", "10086"}, {"text", "one"}, {"time", 1}},
                                        Object{{"tel", "10010"}, {"text", "two"}, {"time", 2}}}}});
  ASSERT_EQ(sent["sent"].Int(), 1) << standin::json::Write(sent);
  ASSERT_TRUE(client->Tap().WaitCount(msg::kOnSmsRecvText, 2));
  FromDatabase(Relayed(MSMSOPERTYPE_INIT));
  FromDatabase(Relayed(MSMSOPERTYPE_SEND));
  FromDatabase(Relayed(MSMSOPERTYPE_RECV));
  EXPECT_EQ(Texts(msg::kOnSmsRecvText), (std::vector<std::string>{
                                            "20802\ts:10086\ts:one\tl:1",
                                            "20802\ts:10010\ts:two\tl:2",
                                            "20802\ts:10086\ts:from 10086\tl:1700000000",
                                            "20802\ts:10010\ts:from 10010\tl:1700000000",
                                        }));
}

// A server that stops answering heartbeats: after five missed ones the
// connection is replaced, the initialisation goes first on the new one,
// and what is sent after the time-out follows it there.
TEST_F(SmsChannel, ASilentServerIsReplacedAndWhatFollowsWaitsForTheInitialisation) {
  FromDatabase(Description(kAlice, 7001));
  ASSERT_TRUE(WaitReceived(1));
  ASSERT_TRUE(client->Tap().WaitFor(msg::kHeartBeatStart).has_value());
  client->Settle();
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "sms"}, {"answer_heartbeats", false}})["ok"].Bool());
  const int old = server.Connections("sms")[0].id;
  client->Tick(40);
  EXPECT_TRUE(client->Tap().Of(msg::kHeartBeatOverTime).empty());
  ASSERT_TRUE(server.WaitConnections("sms", [&](const auto&) { return server.Received(old).size() >= 5u; }));
  client->Tick(10);
  ASSERT_EQ(client->Tap().Of(msg::kHeartBeatOverTime).size(), 1u);
  Send(90, PhoneList({"13900000009"}), "after the silence");

  ASSERT_TRUE(server.WaitConnections("sms", [&](const auto& list) {
    return list.size() == 2 && !list[0].open && list[1].open && Received(list[1].id).size() == 2u;
  }));
  const std::vector<MSMSMessage> fresh = Received(server.Connections("sms")[1].id);
  EXPECT_EQ(fresh[0].esmsopertype(), MSMSOPERTYPE_INIT);
  EXPECT_EQ(fresh[0].msmsinitmsg().nuserid(), kAlice);
  EXPECT_EQ(fresh[1].esmsopertype(), MSMSOPERTYPE_SEND);
  EXPECT_EQ(fresh[1].msendsmsmsg().nsessionid(), 90);
  // The server took it: its result comes back on the new connection.
  EXPECT_TRUE(client->Tap().WaitFor(msg::kOnSmsSendTextResult, "l:90").has_value());
  EXPECT_TRUE(client->Tap().WaitCount(msg::kHeartBeatStart, 2));
}

}  // namespace
