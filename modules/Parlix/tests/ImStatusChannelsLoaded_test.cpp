// The status channels of Parlix.so in a real core (real Setrix, Tickora,
// Uplinx and Storvik): after a login whose media configuration names the
// status server (type 8), 114 opens the channel on the stand-in's media
// role with its route-table apply, and 20001 closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "LoadedBus.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using testbus::LoadedBus;

constexpr int kStatusMediaType = 8;
constexpr std::int64_t kUserId = 5000000101;  // alice of the stand-in's dataset

struct LoginSink {
  testbus::Recorder* recorder = nullptr;
  int On(std::int64_t, std::int32_t, std::int64_t, const char*, std::int32_t result) {
    recorder->Add(testbus::Event{hubrix::msg::kOnImLogin, result, {}, 0});
    return 0;
  }
};

TEST(ImStatusChannelsLoaded, LoginThenChannelOpensWithItsApplyAndSignallingLossClosesIt) {
  using standin::json::Array;
  using standin::json::Object;
  standin::StandinProcess server{{"signalling", "media"}};
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "signalling"},
                            {"media_config", Array{Object{{"type", kStatusMediaType},
                                                          {"port", server.Port("media")}}}}})["ok"]
                  .Bool());
  const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                          std::to_string(server.Port("signalling")) +
                          "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
  // The sink outlives the bus: a late login answer may still reach it while
  // the bus shuts down.
  LoginSink sink;
  LoadedBus bus({"Tickora", "Uplinx", "Storvik", "Parlix"}, cfg);
  sink.recorder = &bus.Events();
  bus.Bus().Register(hubrix::msg::kOnImLogin, hubrix::MakeHandler<&LoginSink::On>(), &sink, "test sink", 1);
  ASSERT_TRUE(bus.Start({{hubrix::msg::kOnImDisconnected, 'n'}}));

  ParamXml login;
  login.AddString("alice").AddString("alice-pw").AddInt(1).AddInt(1).AddString("ui-1").AddBool(false);
  bus.Bus().Post(hubrix::msg::kImLogin, login.ToString(), false, 0);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImLogin, 1));
  ASSERT_EQ(bus.Events().Of(hubrix::msg::kOnImLogin)[0].value, 0);

  // The media configuration follows the login answer on the same worker:
  // ask until it has been taken (opening again is harmless).
  const std::set<std::string> own{std::to_string(kUserId)};
  ParamXml channel;
  channel.AddLongLong(kUserId);
  const bool applied = server.WaitConnections("media", [&](const std::vector<standin::ConnectionInfo>& all) {
    for (const auto& c : all) {
      const auto ids = server.MediaIds(c.id);
      if (c.open && std::set<std::string>(ids.begin(), ids.end()) == own) return true;
    }
    bus.Bus().Post(hubrix::msg::kCreateIMChannel, channel.ToString(), false, 0);
    return false;
  });
  ASSERT_TRUE(applied);
  EXPECT_EQ(server.Connections("media").size(), 1u);

  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  EXPECT_TRUE(server.WaitConnections("media", [](const std::vector<standin::ConnectionInfo>& all) {
    for (const auto& c : all)
      if (c.open) return false;
    return true;
  }));
}

}  // namespace
