// The infrastructure modules together in a real core: Setrix, Tickora,
// Uplinx, Storvik and Duplet against the stand-in's signalling and DB roles
// and a real STUN server. The client connects and completes the handshake,
// keeps its heartbeat, logs in, relays DB messages, learns its NAT address
// and recovers from a dropped signalling connection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DupletTestSupport.h"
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

constexpr int kStunMediaType = 12;
constexpr int kDbMediaType = 7;
constexpr int kAudioRequester = 2;

// Records the NAT answer with the thread it ran on.
struct NatSink {
  testbus::Recorder* recorder;
  int OnAddress(const char* natIp, std::int32_t natPort, const char* localIp, std::int32_t localPort) {
    recorder->Add(testbus::Event{
        hubrix::msg::kNatAddrResult, natPort,
        std::string(natIp ? natIp : "") + "|" + (localIp ? localIp : "") + "|" + std::to_string(localPort),
        0});
    return 0;
  }
};

// Heartbeats the stand-in has received on a connection.
int Heartbeats(standin::StandinProcess& server, int id) {
  int n = 0;
  for (const standin::ReceivedFrame& frame : server.Received(id)) {
    QuarvMessage envelope;
    n += palvo::proto::Parse(frame.data, envelope) && envelope.etype() == EMESSAGETYPE_HEARTBEAT;
  }
  return n;
}

TEST(Infrastructure, ConnectsLogsInRelaysFindsItsAddressAndRecovers) {
  duplet::test::Coturn stun;
  ASSERT_TRUE(stun.Ready());
  standin::StandinProcess server{{"signalling", "db"}};
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(
      server
          .Command({{"cmd", "set"},
                    {"role", "signalling"},
                    {"media_config", Array{Object{{"type", kDbMediaType}, {"port", server.Port("db")}},
                                           Object{{"type", kStunMediaType}, {"port", stun.Port()}}}}})["ok"]
          .Bool());

  // Heartbeats every second, so several pass within the test; thirty misses
  // allowed, so a stall of a loaded machine drops no link.
  const std::string cfg =
      "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" + std::to_string(server.Port("signalling")) +
      "\"/><heartbeat period=\"1\" misses=\"30\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
  LoadedBus bus({"Tickora", "Uplinx", "Storvik", "Duplet"}, cfg);
  NatSink nat{&bus.Events()};
  bus.Bus().CreateThreadPool(hubrix::pool::kNat, 1);
  bus.Bus().RegisterFiltered(hubrix::msg::kNatAddrResult, kAudioRequester,
                             hubrix::MakeHandler<&NatSink::OnAddress>(), &nat, "test NAT sink",
                             hubrix::pool::kNat);
  ASSERT_TRUE(bus.Start({{hubrix::msg::kOnImConnectResult, 'i'},
                         {hubrix::msg::kOnImDisconnected, 'n'},
                         {hubrix::msg::kOnGroupReportAllBegin, 'n'},
                         {hubrix::msg::kRecvQuarvMessage, 'e'},
                         {hubrix::msg::kRecvDBMediaMsg, 'b'}}));

  // Connect: the handshake is accepted.
  bus.Bus().Post(hubrix::msg::kConnectC2S, "", false, 0);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImConnectResult, 1));
  EXPECT_EQ(bus.Events().Of(hubrix::msg::kOnImConnectResult)[0].value, 0);

  // Log in: the answer and the media configuration come back as 102, and the
  // DB channel opens.
  const std::string loginBytes = standin::LoginEnvelope("alice", "alice-pw").SerializePartialAsString();
  ParamXml list;
  list.AddBytes(loginBytes.data(), static_cast<int>(loginBytes.size()));
  bus.Bus().Post(hubrix::msg::kSendQuarvMessage, list.ToString(), false, 0);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnGroupReportAllBegin, 1));

  // A DB request goes out and the database's answer comes back: the users
  // whose name holds "car".
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
  request.mutable_msearchmembermsg()->set_sunsharpname("car");
  request.mutable_msearchmembermsg()->set_nstartnum(0);
  request.mutable_msearchmembermsg()->set_nsearchnum(5);
  const std::string requestBytes = request.SerializePartialAsString();
  list.Clear();
  list.AddBytes(requestBytes.data(), static_cast<int>(requestBytes.size()));
  bus.Bus().Post(hubrix::msg::kSendDBMediaMsg, list.ToString(), false, 0);
  MDBMediaMessage found;
  ASSERT_TRUE(bus.Events().WaitFor([&](const std::vector<testbus::Event>& events) {
    for (const auto& e : events) {
      MDBMediaMessage answer;
      if (e.id == hubrix::msg::kRecvDBMediaMsg && palvo::proto::Parse(e.bytes, answer) &&
          answer.edbmessagetype() == EDBMSGTYPE_SEARCHMEMBER) {
        found = answer;
        return true;
      }
    }
    return false;
  }));
  ASSERT_EQ(found.msearchmembermsg().muserbasemsglist_size(), 1);
  EXPECT_EQ(found.msearchmembermsg().muserbasemsglist(0).saccount(), "carol");

  // The NAT address from the real STUN server, on pool 11 for the asker.
  list.Clear();
  list.AddInt(kAudioRequester);
  bus.Bus().Post(hubrix::msg::kGetNatAddr, list.ToString(), true, hubrix::pool::kNat);
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kNatAddrResult, 1));
  const auto answer = bus.Events().Of(hubrix::msg::kNatAddrResult)[0];
  EXPECT_EQ(answer.bytes.substr(0, answer.bytes.find('|')), "127.0.0.1");
  EXPECT_GT(answer.value, 0);

  // The heartbeat keeps the link: after three more beats it is still the first one.
  const auto signalling = server.Connections("signalling");
  ASSERT_EQ(signalling.size(), 1u);
  const int link = signalling[0].id;
  const int heartbeats = Heartbeats(server, link);
  ASSERT_TRUE(server.WaitConnections(
      "signalling", [&](const auto&) { return Heartbeats(server, link) >= heartbeats + 3; }));
  EXPECT_EQ(bus.Events().Of(hubrix::msg::kOnImDisconnected).size(), 0u);
  EXPECT_EQ(server.Connections("signalling").size(), 1u);

  // The server drops the signalling connection: 20001, then a new handshake.
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImDisconnected, 1));
  ASSERT_TRUE(bus.Events().WaitCount(hubrix::msg::kOnImConnectResult, 2, 15s));
  EXPECT_EQ(bus.Events().Of(hubrix::msg::kOnImConnectResult)[1].value, 0);
}

}  // namespace
