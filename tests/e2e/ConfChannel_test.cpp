// The conference channel in a real core (Setrix, Uplinx, Storvik, Parlix and
// Moterra against the stand-in's signalling, DB, IM status and
// conference-status roles), with the timer module's heartbeat ticks posted
// by the test as Tickora would (filter 11): the entry announcement and what
// waited for the channel, the video devices and settings on it, the chair's
// exit, one heartbeat per tick, and a dead or dropped connection, after
// which the user is in no conference and the channel comes back; and two
// clients entering, talking and leaving in a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfChannelWords.h"
#include "LoadedBus.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace confchannel {

namespace msg = hubrix::msg;
using testbus::LoadedBus;

constexpr std::int64_t kAlice = 5000000101;
constexpr std::int64_t kBob = 5000000102;
constexpr std::int64_t kConf = 800;
constexpr int kConfStatus = 11;
// Moterra's tag on its own video-device request ("MO").
constexpr int kMoterraTag = 0x4d4f;

// What a client's GUI and its other modules would see of it: the events the
// test waits for, in arrival order.
class Seen {
 public:
  struct Event {
    int id;
    std::vector<std::string> items;
  };
  void Add(int id, std::vector<std::string> items) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_events.push_back({id, std::move(items)});
    }
    m_changed.notify_all();
  }
  std::vector<Event> Of(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Event> out;
    for (const Event& e : m_events)
      if (e.id == id) out.push_back(e);
    return out;
  }
  // A minute, for a sanitizer build on a busy machine.
  bool WaitCount(int id, std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return static_cast<std::size_t>(std::count_if(m_events.begin(), m_events.end(),
                                                    [&](const Event& e) { return e.id == id; })) >= n;
    });
  }

  int OnEnter(std::int64_t conf, std::int64_t time, const char* xml, std::int32_t result) {
    Add(msg::kOnConfEnter,
        {std::to_string(conf), std::to_string(time), xml ? xml : "", std::to_string(result)});
    return 0;
  }
  int OnLogin(std::int64_t user, std::int32_t, std::int64_t, const char*, std::int32_t result) {
    Add(msg::kOnImLogin, {std::to_string(user), std::to_string(result)});
    return 0;
  }
  int OnConnected() {
    Add(msg::kOnConfServerConnected, {});
    return 0;
  }
  int OnDisconnected() {
    Add(msg::kOnConfServerDisconnected, {});
    return 0;
  }
  int OnApplied(std::int64_t conf) {
    Add(msg::kConfRouteApplied, {std::to_string(conf)});
    return 0;
  }
  int OnEnvelope(const QuarvMessage* envelope) {
    if (envelope != nullptr) Add(msg::kRecvQuarvMessage, {std::to_string(envelope->etype())});
    return 0;
  }
  bool WaitFor(int id, const std::string& item) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::any_of(m_events.begin(), m_events.end(), [&](const Event& e) {
        return e.id == id && !e.items.empty() && e.items[0] == item;
      });
    });
  }
  int OnVad(std::int64_t conf, bool on) {
    Add(msg::kEnableVad, {std::to_string(conf), on ? "1" : "0"});
    return 0;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
};

std::string Config(int signallingPort) {
  return "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" + std::to_string(signallingPort) +
         "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
}

// One client: a core with the modules, logged in.
class Client {
 public:
  Client(standin::StandinProcess& server, const std::string& account)
      : m_bus({"Uplinx", "Storvik", "Parlix", "Moterra"}, Config(server.Port("signalling"))) {
    using hubrix::MakeHandler;
    hubrix::HubrixImpl& bus = m_bus.Bus();
    // Pool 1: never behind the modules' own work on pool 0.
    bus.Register(msg::kOnConfEnter, MakeHandler<&Seen::OnEnter>(), &m_seen, "Seen::OnEnter", 1);
    bus.Register(msg::kOnImLogin, MakeHandler<&Seen::OnLogin>(), &m_seen, "Seen::OnLogin", 1);
    bus.Register(msg::kOnConfServerConnected, MakeHandler<&Seen::OnConnected>(), &m_seen, "Seen::OnConnected",
                 1);
    bus.Register(msg::kOnConfServerDisconnected, MakeHandler<&Seen::OnDisconnected>(), &m_seen,
                 "Seen::OnDisconnected", 1);
    bus.Register(msg::kConfRouteApplied, MakeHandler<&Seen::OnApplied>(), &m_seen, "Seen::OnApplied", 1);
    bus.Register(msg::kRecvQuarvMessage, MakeHandler<&Seen::OnEnvelope>(), &m_seen, "Seen::OnEnvelope", 1);
    // Sent synchronously, as to the audio module.
    bus.Register(msg::kEnableVad, MakeHandler<&Seen::OnVad>(), &m_seen, "Seen::OnVad", 1);
    m_started = m_bus.Start({});
    if (!m_started) return;
    ParamXml login;
    login.AddString(account)
        .AddString(account + "-pw")
        .AddInt(1)
        .AddInt(1)
        .AddString("ui-" + account)
        .AddBool(false);
    bus.Post(msg::kImLogin, login.ToString(), false, 0);
  }
  // The login's result is 0 on success. The IM module reports it while the
  // core may still be handing the login answer to the other modules: the
  // media configuration, which the server sends next, is handed out after
  // that, and once pool 0 has run what was queued then, every module has
  // the login.
  bool LoggedIn() {
    if (!m_started || !m_seen.WaitCount(msg::kOnImLogin, 1) || m_seen.Of(msg::kOnImLogin)[0].items[1] != "0")
      return false;
    if (!m_seen.WaitFor(msg::kRecvQuarvMessage, std::to_string(EMESSAGETYPE_GETMEDIACONFIG))) return false;
    Drain();
    return true;
  }

  void Post(int id, ParamXml& params) { m_bus.Bus().Post(id, params.ToString(), false, 0); }
  void PostConf(int id, std::int64_t conf) {
    ParamXml params;
    params.AddLongLong(conf);
    Post(id, params);
  }
  // A heartbeat tick or time-out of the conference channel, as Tickora posts it.
  void Tick(int id) {
    ParamXml params;
    params.AddString("EMEDIATYPE_CONFSTATUS");
    m_bus.Bus().Dispatch(id, kConfStatus, params.ToString().c_str(), false, hubrix::pool::kCore);
  }
  // A strategy's message for the conference's channel (118).
  void SendOnChannel(std::int64_t conf, const MConfTransMessage& message) {
    const std::string bytes = message.SerializeAsString();
    ParamXml params;
    params.AddLongLong(conf).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    Post(msg::kSendGroupMediaMsg, params);
  }
  void Drain() { testbus::Drain(m_bus.Bus(), hubrix::pool::kCore); }

  Seen& seen() { return m_seen; }

 private:
  Seen m_seen;  // outlives the bus, which calls it
  LoadedBus m_bus;
  bool m_started = false;
};

MConfTransMessage Layout(int layout) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_DESC);
  message.set_ngroupid(kConf);
  message.mutable_mconfdescmsg()->set_nlayout(layout);
  return message;
}

using e2e::conf::ConfEnvelopes;
using e2e::conf::WaitWords;
using e2e::conf::Words;

int ChannelOf(standin::StandinProcess& server, std::int64_t user, int other = -1) {
  return e2e::conf::ChannelOf(server, user, kConf, other);
}

class ConfChannel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Ready()); }
  standin::StandinProcess server{{"signalling", "db", "imstatus", "confstatus"}};
};

// Messages that waited for the channel come right after the announcement, in
// order; the video devices (the module's own request and untagged lists)
// and a capture setting follow on it; the chair's exit switches voice
// activation off before the exit notice.
TEST_F(ConfChannel, WhatWaitedComesAfterTheAnnouncementThenTheChannelCarriesTheConference) {
  Client alice(server, "alice");
  ASSERT_TRUE(alice.LoggedIn());
  alice.SendOnChannel(kConf, Layout(2));
  alice.SendOnChannel(kConf, Layout(3));
  alice.PostConf(msg::kConfEnter, kConf);
  ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfEnter, 1));
  EXPECT_EQ(alice.seen().Of(msg::kOnConfEnter)[0].items[3], "0");
  int channel = -1;
  ASSERT_TRUE(server.WaitConnections(
      "confstatus", [&](const auto&) { return (channel = ChannelOf(server, kAlice)) >= 0; }));
  const std::string enter = "enter " + std::to_string(kAlice);
  ASSERT_TRUE(WaitWords(server, channel, {"apply 800", enter, "layout 2", "layout 3"}))
      << testing::PrintToString(Words(server, channel));

  for (const int tag : {kMoterraTag, 0, 1234}) {
    ParamXml devices;
    devices.AddString("<xml><video id='cam0'/></xml>").AddInt(tag);
    alice.Post(msg::kOnVideoEnumDevices, devices);
  }
  ParamXml setting;
  setting.AddString(std::to_string(kBob) + ":cam0").AddInt(640).AddInt(480).AddInt(15).AddInt(512);
  alice.Post(msg::kVideoSetRemoteCapParam, setting);
  alice.PostConf(msg::kNotifyConfAllMessage, kConf);
  ASSERT_TRUE(WaitWords(server, channel, {"all"}));
  EXPECT_EQ(Words(server, channel), (std::vector<std::string>{"apply 800", enter, "layout 2", "layout 3",
                                                              "video", "video", "setting", "all"}));

  // Alice chairs 800.
  alice.PostConf(msg::kConfExit, kConf);
  ASSERT_TRUE(WaitWords(server, channel, {"voice 0", "exit " + std::to_string(kAlice)}))
      << testing::PrintToString(Words(server, channel));
  ASSERT_EQ(alice.seen().Of(msg::kEnableVad).size(), 1u);
  EXPECT_EQ(alice.seen().Of(msg::kEnableVad)[0].items, (std::vector<std::string>{"800", "0"}));
  EXPECT_EQ(ConfEnvelopes(server, kAlice),
            (std::vector<std::string>{"ECONFOPERTYPE_ENTER 800", "ECONFOPERTYPE_EXIT 800"}));

  // The channel stays: entering again announces at once, without a new apply.
  alice.PostConf(msg::kConfEnter, kConf);
  ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfEnter, 2));
  ASSERT_TRUE(WaitWords(server, channel, {"exit " + std::to_string(kAlice), enter}));
  const std::vector<std::string> words = Words(server, channel);
  EXPECT_EQ(std::count(words.begin(), words.end(), "apply 800"), 1);
}

// A heartbeat time-out drops the connection, and so does the server: each
// time the GUI hears of it (20117), the conference is exited, the channel
// comes back (20118, the route applied again) and announces nobody.
TEST_F(ConfChannel, EveryTickBeatsOnceAndALostConnectionLeavesTheConference) {
  Client alice(server, "alice");
  ASSERT_TRUE(alice.LoggedIn());
  alice.PostConf(msg::kConfEnter, kConf);
  ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfServerConnected, 1));
  int channel = -1;
  ASSERT_TRUE(server.WaitConnections(
      "confstatus", [&](const auto&) { return (channel = ChannelOf(server, kAlice)) >= 0; }));
  const std::string enter = "enter " + std::to_string(kAlice);
  ASSERT_TRUE(WaitWords(server, channel, {"apply 800", enter}));
  for (int beats = 1; beats <= 2; ++beats) {
    alice.Tick(msg::kHeartBeatSend);
    ASSERT_TRUE(server.WaitConnections("confstatus", [&](const auto&) {
      const auto words = Words(server, channel);
      return std::count(words.begin(), words.end(), "beat") == beats;
    }));
  }

  struct Loss {
    const char* what;
    std::function<void(int connection)> cut;
  };
  const Loss losses[] = {
      {"a heartbeat time-out", [&](int) { alice.Tick(msg::kHeartBeatOverTime); }},
      {"the server closing it",
       [&](int connection) {
         ASSERT_TRUE(server.Command({{"cmd", "close"}, {"id", connection}})["ok"].Bool());
       }},
  };
  std::size_t lost = 0;
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.what);
    ++lost;
    const std::size_t applied = alice.seen().Of(msg::kConfRouteApplied).size();
    loss.cut(channel);
    ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfServerDisconnected, lost));
    int again = -1;
    ASSERT_TRUE(server.WaitConnections(
        "confstatus", [&](const auto&) { return (again = ChannelOf(server, kAlice, channel)) >= 0; }));
    ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfServerConnected, lost + 1));
    // The exit went to the server.
    ASSERT_TRUE(server.WaitConnections("signalling", [&](const auto&) {
      const auto sent = ConfEnvelopes(server, kAlice);
      return std::count(sent.begin(), sent.end(), "ECONFOPERTYPE_EXIT 800") == static_cast<long>(lost);
    }));
    // The apply of the new connection was handled, and then nothing was
    // announced: what the module sends next comes right after the apply.
    ASSERT_TRUE(alice.seen().WaitCount(msg::kConfRouteApplied, applied + 1));
    alice.Drain();
    alice.PostConf(msg::kNotifyConfAllMessage, kConf);
    ASSERT_TRUE(WaitWords(server, again, {"all"}));
    EXPECT_EQ(Words(server, again), (std::vector<std::string>{"apply 800", "all"}));
    const auto connections = server.Connections("confstatus");
    EXPECT_FALSE(std::any_of(connections.begin(), connections.end(),
                             [&](const auto& c) { return c.id == channel && c.open; }));

    // In again: the channel is there, so the entry announces at once.
    alice.PostConf(msg::kConfEnter, kConf);
    ASSERT_TRUE(WaitWords(server, again, {"all", enter}));
    channel = again;
  }
}

// Two clients enter, talk on the channel and leave, again and again: each
// hears the other's entries, notices and exits (run under ThreadSanitizer
// before the work lands).
TEST_F(ConfChannel, TwoClientsEnterTalkAndLeaveInALoop) {
  Client alice(server, "alice");
  Client bob(server, "bob");
  ASSERT_TRUE(alice.LoggedIn());
  ASSERT_TRUE(bob.LoggedIn());
  constexpr int kRounds = 3;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    for (Client* client : {&alice, &bob}) client->PostConf(msg::kConfEnter, kConf);
    ASSERT_TRUE(alice.seen().WaitCount(msg::kOnConfEnter, round));
    ASSERT_TRUE(bob.seen().WaitCount(msg::kOnConfEnter, round));
    // Both are announced (an exit before the first apply was written would
    // leave a user unannounced, rightly).
    ASSERT_TRUE(server.WaitConnections("confstatus", [&](const auto&) {
      for (const std::int64_t user : {kAlice, kBob}) {
        const int channel = ChannelOf(server, user);
        if (channel < 0) return false;
        const auto words = Words(server, channel);
        if (std::count(words.begin(), words.end(), "enter " + std::to_string(user)) != round) return false;
      }
      return true;
    }));
    alice.Tick(msg::kHeartBeatSend);
    bob.Tick(msg::kHeartBeatSend);
    alice.SendOnChannel(kConf, Layout(round));
    bob.SendOnChannel(kConf, Layout(10 + round));
    for (Client* client : {&alice, &bob}) client->PostConf(msg::kConfExit, kConf);
    for (Client* client : {&alice, &bob}) {
      client->Drain();
      client->PostConf(msg::kNotifyConfAllMessage, kConf);
    }
    int aliceChannel = -1;
    int bobChannel = -1;
    ASSERT_TRUE(server.WaitConnections("confstatus", [&](const auto&) {
      aliceChannel = ChannelOf(server, kAlice);
      bobChannel = ChannelOf(server, kBob);
      if (aliceChannel < 0 || bobChannel < 0) return false;
      const auto a = Words(server, aliceChannel);
      const auto b = Words(server, bobChannel);
      return std::count(a.begin(), a.end(), "all") == round && std::count(b.begin(), b.end(), "all") == round;
    }));
  }
  // Each one's entries and exits went to the channel once a round, and the
  // stand-in passed bob's to alice once her channel was there (from the
  // second round on, whoever came first). Nothing was dropped.
  const auto words = Words(server, ChannelOf(server, kBob));
  EXPECT_EQ(std::count(words.begin(), words.end(), "enter " + std::to_string(kBob)), kRounds);
  EXPECT_EQ(std::count(words.begin(), words.end(), "exit " + std::to_string(kBob)), kRounds);
  int bobsEntries = 0;
  const auto delivered = server.Command({{"cmd", "conf_delivered"}, {"id", ChannelOf(server, kAlice)}});
  for (const auto& frame : delivered["delivered"].Items())
    bobsEntries += frame["user_id"].Int() == kBob && frame["oper"].Int() == ECONFOPERTYPE_ENTER;
  EXPECT_GE(bobsEntries, kRounds - 1);
  for (const auto& c : server.Connections("confstatus")) EXPECT_TRUE(c.open) << c.id;
}

}  // namespace confchannel
