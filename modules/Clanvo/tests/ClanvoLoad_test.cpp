// The group module loaded by a real core (with the real Setrix, Tickora,
// Uplinx and Storvik) against the stand-in's signalling and DB roles, its
// media role standing in for the group media server: the login's group list
// opens the user's crowd and discussion channels (the DB relay's thread
// runs the answers), a signalling drop closes them, the reconnection alone
// opens nothing, and the next login's group list opens them again.
#include <gtest/gtest.h>

#include "LoadedBus.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using standin::json::Array;
using standin::json::Object;

class ClanvoLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
    const int media = server.Port("media");
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "signalling"},
                              {"media_config", Array{Object{{"type", 7}, {"port", server.Port("db")}},
                                                     Object{{"type", 9}, {"port", media}},
                                                     Object{{"type", 10}, {"port", media}}}}})["ok"]
                    .Bool());
    const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                            std::to_string(server.Port("signalling")) +
                            "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
    bus = std::make_unique<testbus::LoadedBus>(
        std::vector<std::string>{"Tickora", "Uplinx", "Storvik", "Clanvo"}, cfg);
    ASSERT_TRUE(bus->Start({{hubrix::msg::kOnImConnectResult, 'i'}, {hubrix::msg::kOnImDisconnected, 'n'}}));
  }
  void LogIn() {
    const std::string bytes = standin::LoginEnvelope("alice", "alice-pw").SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus->Bus().Post(hubrix::msg::kSendQuarvMessage, list.ToString(), false, 0);
  }
  bool WaitOpen(const std::vector<std::vector<std::string>>& expected) {
    return server.WaitOpenMediaIds("media", expected);
  }

  standin::StandinProcess server{{"signalling", "db", "media"}};
  std::unique_ptr<testbus::LoadedBus> bus;
};

TEST_F(ClanvoLoad, ChannelsFollowTheLoginSession) {
  bus->Bus().Post(hubrix::msg::kConnectC2S, "", false, 0);
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  LogIn();
  // Alice is in crowd 600 and discussion 700 of the stand-in's dataset.
  ASSERT_TRUE(WaitOpen({{"600"}, {"700"}}));

  // The server drops the signalling connection; the client reconnects but
  // does not log in: the channels close and stay closed.
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(WaitOpen({}));
  ASSERT_TRUE(bus->Events().WaitCount(hubrix::msg::kOnImConnectResult, 2));
  EXPECT_EQ(server.Connections("media").size(), 2u);

  LogIn();
  ASSERT_TRUE(WaitOpen({{"600"}, {"700"}}));
  EXPECT_EQ(server.Connections("media").size(), 4u);
}

}  // namespace
