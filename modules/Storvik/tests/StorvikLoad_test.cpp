// The DB relay in a real core (with the real Setrix, Tickora and Uplinx)
// against the stand-in's signalling and DB roles: login, media
// configuration, the DB channel with its route-table apply, and the relay
// of DB-media messages both ways.
#include <gtest/gtest.h>

#include <thread>

#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

using namespace std::chrono_literals;
using standin::json::Array;
using standin::json::Object;
using testbus::LoadedBus;

constexpr std::int64_t kUserId = 5000000101;  // alice of the stand-in's dataset: above 32 bits
constexpr char kUserMediaId[] = "5000000101";

const std::vector<std::pair<int, char>> kSubscriptions = {
    {hubrix::msg::kOnImConnectResult, 'i'},     {hubrix::msg::kOnImDisconnected, 'n'},
    {hubrix::msg::kOnGroupReportAllBegin, 'n'}, {hubrix::msg::kRecvDBMediaMsg, 'b'},
    {hubrix::msg::kNotifyOfflineFile, 'b'},     {hubrix::msg::kRecvOffLineMessage, 'b'}};

std::string Hex(const google::protobuf::Message& message) {
  return standin::json::ToHex(message.SerializePartialAsString());
}

MDBMediaMessage DbMessage(EDBMESSAGETYPE type) {
  MDBMediaMessage message;
  message.set_edbmessagetype(type);
  return message;
}

class StorvikLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    ASSERT_TRUE(
        server
            .Command({{"cmd", "set"},
                      {"role", "signalling"},
                      {"media_config", Array{Object{{"type", 7}, {"port", server.Port("db")}}}}})["ok"]
            .Bool());
    // A group report of one frame: the tests count what the channel relays.
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "db"},
                              {"group_report", Array{Hex(DbMessage(EDBMSGTYPE_GROUPOPER))}}})["ok"]
                    .Bool());
    const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                            std::to_string(server.Port("signalling")) +
                            "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
    bus = std::make_unique<LoadedBus>(std::vector<std::string>{"Tickora", "Uplinx", "Storvik"}, cfg);
    ASSERT_TRUE(bus->Start(kSubscriptions));
  }

  // Connect and log in; the media configuration opens the DB channel.
  void LogIn(std::size_t session) {
    bus->Bus().Post(hubrix::msg::kConnectC2S, "", false, 0);
    ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, session));
    Send(hubrix::msg::kSendQuarvMessage, standin::LoginEnvelope("alice", "alice-pw"));
    ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnGroupReportAllBegin, session));
    // The client's open may come before the stand-in took the connection.
    ASSERT_TRUE(server.WaitConnections(
        "db", [](const auto& list) { return !list.empty() && list.back().open && list.back().frames >= 1; }));
  }

  void Send(int msgId, const google::protobuf::Message& message) {
    const std::string bytes = message.SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus->Bus().Post(msgId, list.ToString(), false, 0);
  }

  bool ServerSends(int id, const std::string& hex) {
    return server.Command({{"cmd", "send"}, {"id", id}, {"kind", 1}, {"hex", hex}})["ok"].Bool();
  }

  std::vector<standin::ConnectionInfo> DbConnections() { return server.Connections("db"); }

  standin::StandinProcess server{{"signalling", "db"}};
  std::unique_ptr<LoadedBus> bus;
};

TEST_F(StorvikLoad, ChannelOpensWithItsRouteTableAndRelaysBothWays) {
  MDBMediaMessage report = DbMessage(EDBMSGTYPE_GROUPOPER);
  ASSERT_TRUE(
      server.Command({{"cmd", "set"}, {"role", "db"}, {"group_report", Array{Hex(report)}}})["ok"].Bool());
  LogIn(1);
  auto db = DbConnections();
  ASSERT_EQ(db.size(), 1u);
  const int id = db[0].id;

  // The first frame is the route-table apply naming the full user id.
  const auto frames = server.Received(id);
  ASSERT_FALSE(frames.empty());
  MDBMediaMessage apply;
  ASSERT_TRUE(palvo::proto::Parse(frames[0].data, apply));
  ASSERT_TRUE(apply.has_mroutertablemsg());
  EXPECT_EQ(apply.mroutertablemsg().eroutertype(), EROUTERTYPE_APPLY);
  EXPECT_EQ(apply.mroutertablemsg().nuserid(), kUserId);
  ASSERT_EQ(apply.mroutertablemsg().smediaidlist_size(), 1);
  EXPECT_EQ(apply.mroutertablemsg().smediaidlist(0), kUserMediaId);
  EXPECT_FALSE(apply.mroutertablemsg().bserver());
  EXPECT_FALSE(apply.has_edbmessagetype());
  EXPECT_EQ(server.MediaIds(id), std::vector<std::string>{kUserMediaId});

  // The injected group report arrives as 190.
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kRecvDBMediaMsg, 1));
  EXPECT_EQ(bus->Events().Of(hubrix::msg::kRecvDBMediaMsg)[0].bytes, report.SerializePartialAsString());

  // A request (189) goes out and the database's answer comes back as 190.
  MDBMediaMessage request = DbMessage(EDBMSGTYPE_SEARCHMEMBER);
  request.mutable_msearchmembermsg()->set_sunsharpname("bo");
  request.mutable_msearchmembermsg()->set_nstartnum(0);
  request.mutable_msearchmembermsg()->set_nsearchnum(5);
  Send(hubrix::msg::kSendDBMediaMsg, request);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kRecvDBMediaMsg, 2));
  MDBMediaMessage answer;
  ASSERT_TRUE(palvo::proto::Parse(bus->Events().Of(hubrix::msg::kRecvDBMediaMsg)[1].bytes, answer));
  ASSERT_EQ(answer.edbmessagetype(), EDBMSGTYPE_SEARCHMEMBER);
  ASSERT_EQ(answer.msearchmembermsg().muserbasemsglist_size(), 1);
  EXPECT_EQ(answer.msearchmembermsg().muserbasemsglist(0).saccount(), "bob");
}

TEST_F(StorvikLoad, ReceivedMessagesByType) {
  LogIn(1);
  const int id = DbConnections()[0].id;
  MDBMediaMessage file = DbMessage(EDBMSGTYPE_OFFLINEFILE);
  MDBMediaMessage chat = DbMessage(EDBMSGTYPE_OFFLINECHAT);
  MDBMediaMessage group = DbMessage(EDBMSGTYPE_GROUPOPER);
  // After the one frame of the group report, a heartbeat and bytes that do
  // not parse go no further than 188.
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kRecvDBMediaMsg, 1));
  ASSERT_TRUE(ServerSends(id, Hex(DbMessage(EDBMSGTYPE_HEARTBEAT))));
  ASSERT_TRUE(ServerSends(id, "0a05ffff"));
  ASSERT_TRUE(ServerSends(id, Hex(file)));
  ASSERT_TRUE(ServerSends(id, Hex(chat)));
  ASSERT_TRUE(ServerSends(id, Hex(group)));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kRecvDBMediaMsg, 4));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kNotifyOfflineFile, 1));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kRecvOffLineMessage, 1));
  std::this_thread::sleep_for(100ms);
  const auto relayed = bus->Events().Of(hubrix::msg::kRecvDBMediaMsg);
  ASSERT_EQ(relayed.size(), 4u);
  EXPECT_EQ(relayed[1].bytes, file.SerializePartialAsString());
  EXPECT_EQ(relayed[2].bytes, chat.SerializePartialAsString());
  EXPECT_EQ(relayed[3].bytes, group.SerializePartialAsString());
  EXPECT_EQ(bus->Events().Of(hubrix::msg::kNotifyOfflineFile)[0].bytes,
            file.mofflinefilemsg().SerializePartialAsString());
  EXPECT_EQ(bus->Events().Of(hubrix::msg::kRecvOffLineMessage)[0].bytes, chat.SerializePartialAsString());
}

TEST_F(StorvikLoad, ServerCloseReopensAndSignallingLossClosesForGood) {
  LogIn(1);
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "db"}})["ok"].Bool());
  // Re-opened at once, announced again, and 20005 again.
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnGroupReportAllBegin, 2));
  ASSERT_TRUE(
      server.WaitConnections("db", [](const auto& list) { return list.size() == 2 && list[1].frames >= 1; }));
  auto db = DbConnections();
  ASSERT_EQ(db.size(), 2u);
  EXPECT_EQ(server.MediaIds(db[1].id), std::vector<std::string>{kUserMediaId});

  // The signalling connection drops: the DB channel closes and stays closed
  // while Uplinx re-creates the signalling connection (no login yet).
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(server.WaitConnections("db", [](const auto& list) { return !list.back().open; }));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 2));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(DbConnections().size(), 2u);
  // 189 without a channel is dropped.
  Send(hubrix::msg::kSendDBMediaMsg, DbMessage(EDBMSGTYPE_SEARCHMEMBER));

  // The next login's media configuration opens it again.
  Send(hubrix::msg::kSendQuarvMessage, standin::LoginEnvelope("alice", "alice-pw"));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnGroupReportAllBegin, 3));
  ASSERT_TRUE(
      server.WaitConnections("db", [](const auto& list) { return list.size() == 3 && list[2].frames >= 1; }));
  db = DbConnections();
  ASSERT_EQ(db.size(), 3u);
  EXPECT_TRUE(db[2].open);
  EXPECT_EQ(server.Received(db[2].id).size(), 1u);  // the apply only: the dropped 189 never went out
}

// Tickora's ticks for media type 7, posted here as Tickora posts them (its
// product period is 10 s): a tick sends the DB heartbeat, a time-out drops
// the channel, which is re-opened and announced again.
TEST_F(StorvikLoad, HeartbeatTickAndTimeOut) {
  LogIn(1);
  const int id = DbConnections()[0].id;
  ParamXml key;
  key.AddCString("EMEDIATYPE_DBOPER");
  bus->Bus().Dispatch(hubrix::msg::kHeartBeatSend, 7, key.ToString().c_str(), false, 0);
  MDBMediaMessage beat = DbMessage(EDBMSGTYPE_HEARTBEAT);
  ASSERT_TRUE(server.WaitConnections("db", [&](const auto&) {
    const auto frames = server.Received(id);
    return frames.size() >= 2 && frames[1].data == beat.SerializeAsString();
  }));

  bus->Bus().Dispatch(hubrix::msg::kHeartBeatOverTime, 7, key.ToString().c_str(), false, 0);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnGroupReportAllBegin, 2));
  ASSERT_TRUE(server.WaitConnections(
      "db", [](const auto& list) { return list.size() == 2 && !list[0].open && list[1].frames >= 1; }));
  auto db = DbConnections();
  ASSERT_EQ(db.size(), 2u);
  EXPECT_FALSE(db[0].open);
  EXPECT_TRUE(db[1].open);
  EXPECT_EQ(server.MediaIds(db[1].id), std::vector<std::string>{kUserMediaId});
}

}  // namespace
