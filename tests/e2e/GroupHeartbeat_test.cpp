// The group module's channel heartbeat in a real core (Setrix, Uplinx,
// Storvik and Clanvo against the stand-in's signalling, DB and group roles),
// with the timer module's ticks posted by the test: every tick of a group
// media type sends one heartbeat record on each channel connection of that
// type, and a time-out drops that type's connection, which comes back.
#include <gtest/gtest.h>

#include <string>

#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

using testbus::LoadedBus;

constexpr std::int64_t kAlice = 5000000101;
constexpr int kCrowdType = 9;
constexpr int kDiscussionType = 10;

// Heartbeat records the stand-in received on a connection.
int Heartbeats(standin::StandinProcess& server, int id) {
  int n = 0;
  for (const standin::ReceivedFrame& frame : server.Received(id)) {
    MGroupTransMessage record;
    n += palvo::proto::Parse(frame.data, record) && record.bheartbeat();
  }
  return n;
}

// The open group connection of the user that applied the media id; -1 when none.
int ChannelOf(standin::StandinProcess& server, const std::string& mediaId) {
  for (const auto& c : server.Connections("group"))
    if (c.open && c.userId == kAlice)
      for (const std::string& id : server.MediaIds(c.id))
        if (id == mediaId) return c.id;
  return -1;
}

TEST(GroupHeartbeat, EveryTickBeatsOnItsOwnChannelsAndATimeOutReconnects) {
  standin::StandinProcess server{{"signalling", "db", "group"}};
  ASSERT_TRUE(server.Ready());
  const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                          std::to_string(server.Port("signalling")) +
                          "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
  LoadedBus bus({"Uplinx", "Storvik", "Clanvo"}, cfg);
  ASSERT_TRUE(bus.Start({{hubrix::msg::kOnImConnectResult, 'i'}}));
  bus.Bus().Post(hubrix::msg::kConnectC2S, "", false, 0);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  const std::string login = standin::LoginEnvelope("alice", "alice-pw").SerializePartialAsString();
  ParamXml list;
  list.AddBytes(login.data(), static_cast<int>(login.size()));
  bus.Bus().Post(hubrix::msg::kSendQuarvMessage, list.ToString(), false, 0);
  // The login report's group lists open crowd 600 and discussion 700, each
  // object on a connection of its own.
  int crowd = -1;
  int discussion = -1;
  ASSERT_TRUE(server.WaitConnections("group", [&](const auto&) {
    crowd = ChannelOf(server, "600");
    discussion = ChannelOf(server, "700");
    return crowd >= 0 && discussion >= 0;
  }));
  ASSERT_NE(crowd, discussion);

  auto tick = [&](int message, int mediaType, const char* key) {
    ParamXml params;
    params.AddString(key);
    bus.Bus().Dispatch(message, mediaType, params.ToString().c_str(), false, hubrix::pool::kCore);
  };
  struct Tick {
    int mediaType;
    const char* key;
    int crowdBeats;  // on the crowd connection so far
    int discussionBeats;
  };
  const Tick ticks[] = {
      {kCrowdType, "EMEDIATYPE_CROWD", 1, 0},
      {kCrowdType, "EMEDIATYPE_CROWD", 2, 0},
      {kDiscussionType, "EMEDIATYPE_DISCUSSION", 2, 1},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.key);
    tick(hubrix::msg::kHeartBeatSend, t.mediaType, t.key);
    ASSERT_TRUE(server.WaitConnections("group",
                                       [&](const auto&) {
                                         return Heartbeats(server, crowd) == t.crowdBeats &&
                                                Heartbeats(server, discussion) == t.discussionBeats;
                                       }))
        << Heartbeats(server, crowd) << " " << Heartbeats(server, discussion);
  }

  // The crowds' heartbeat times out: their connection is dropped and comes
  // back with the channel; the discussions' stays as it was.
  tick(hubrix::msg::kHeartBeatOverTime, kCrowdType, "EMEDIATYPE_CROWD");
  int again = -1;
  ASSERT_TRUE(server.WaitConnections("group", [&](const auto&) {
    again = ChannelOf(server, "600");
    return again >= 0 && again != crowd;
  }));
  EXPECT_EQ(ChannelOf(server, "700"), discussion);
  for (const auto& c : server.Connections("group"))
    if (c.id == crowd) {
      EXPECT_FALSE(c.open);
    }
}

}  // namespace
