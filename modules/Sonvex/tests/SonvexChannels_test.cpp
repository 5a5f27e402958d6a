// The audio module's channels in a real core against the stand-in's audio
// relay, with a recording term: the test opens two channels itself (as the
// IM module and a conference do) and plays the peers at the relay's other
// ends with sockets of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AudioPacket.h"
#include "FakeTerm.h"
#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "Sonvex.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using sonvex::testterm::FakeTerm;
using sonvex::testterm::kFakeLibrary;

constexpr std::int64_t kOwn = 9;
constexpr std::int64_t kPeerX = 12;
constexpr std::int64_t kPeerY = 13;
constexpr auto kPatience = std::chrono::seconds(60);

// A peer at the relay: applies a media id, then sends and reads packets.
class Peer {
 public:
  Peer(int port, std::int64_t user, const std::string& mediaId) : m_socket(port) {
    MMediaDataMessage apply;
    MRouterTableMessage* table = apply.mutable_mroutertablemsg();
    table->set_eroutertype(EROUTERTYPE_APPLY);
    table->set_nuserid(user);
    table->add_smediaidlist(mediaId);
    table->set_bserver(false);
    m_socket.Send(apply.SerializeAsString());
  }
  void Send(const std::string& packet) { m_socket.Send(packet); }
  int LocalPort() const { return m_socket.LocalPort(); }
  // The next frame; empty when none came in time.
  std::string Next(std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string frame = standin::ReadFrame(m_socket);
      if (!frame.empty()) return frame;
    }
    return {};
  }

 private:
  standin::FramedSocket m_socket;
};

// A port that was free a moment ago.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string Packet(std::int64_t sender, const std::string& block) {
  return sonvex::MakeAudioPacket(sender, block.data(), static_cast<int>(block.size()));
}

class SonvexChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay.Ready());
    ASSERT_TRUE(bus.Start({{msg::kGetNatAddr, 'i'}}));
    // The NAT module's pool, where 191 is forced.
    bus.Bus().CreateThreadPool(hubrix::pool::kNat, 1);
    FakeTerm::TakeLog();
    sonvex.SetTermLibraryForTest(kFakeLibrary);
    // Every reconnect looks like one of a long-stable link: at once.
    sonvex.SetClock([] {
      static std::atomic<int> minutes{0};
      return std::chrono::steady_clock::time_point{} + std::chrono::minutes(++minutes);
    });
    ASSERT_TRUE(sonvex.Initialize(&bus.Bus()));
    sonvex.Pool().Drain(sonvex::kTermCalls);
    Deliver(testbus::SuccessfulLogin(kOwn));
    ASSERT_TRUE(Eventually([&] { return sonvex.GetUserID() == kOwn; }));
  }
  void TearDown() override { sonvex.Uninitialize(); }

  void Deliver(const QuarvMessage& envelope) {
    const std::string bytes = envelope.SerializePartialAsString();
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    bus.Bus().Post(msg::kRecvQuarvMessage, list.ToString(), false, 0);
  }
  // 161 as the IM module sends it: the record passes to the module.
  void Open(const std::string& mediaId) {
    CONNECTIONINFO* info = CreateConnectInfo("127.0.0.1", relay.Port("audio"), IO_SERVICE_TCP);
    ParamXml list;
    list.AddString(mediaId).AddPointer(info);
    bus.Bus().Invoke(msg::kCreateAudioChannel, list.ToString());
  }
  void Close(const std::string& mediaId) {
    ParamXml list;
    list.AddString(mediaId);
    bus.Bus().Invoke(msg::kCloseAudioChannel, list.ToString());
  }
  // Open relay connections that registered the media id.
  int RelayLinks(const std::string& mediaId) {
    int n = 0;
    for (const auto& c : relay.Connections("audio")) {
      if (!c.open) continue;
      const auto ids = relay.MediaIds(c.id);
      n += std::count(ids.begin(), ids.end(), mediaId) > 0;
    }
    return n;
  }
  static bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The term's received packets, as "<bytes> <user>".
  std::vector<std::string> received;
  bool WaitReceived(const std::string& entry) {
    return Eventually([&] {
      for (std::string& call : FakeTerm::TakeLog())
        if (call.rfind("ReceivePacket ", 0) == 0) received.push_back(call.substr(14));
      return std::find(received.begin(), received.end(), entry) != received.end();
    });
  }
  // Both channels up, each with its peer.
  void OpenXAndY() {
    peerX = std::make_unique<Peer>(relay.Port("audio"), kPeerX, "X");
    peerY = std::make_unique<Peer>(relay.Port("audio"), kPeerY, "Y");
    Open("X");
    Open("Y");
    ASSERT_TRUE(Eventually([&] { return RelayLinks("X") == 2 && RelayLinks("Y") == 2; }));
    sonvex.Pool().Drain(sonvex::kTermCalls);
  }

  standin::StandinProcess relay{{"audio"}};
  testbus::LoadedBus bus{{}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n"};
  CSonvex sonvex;
  std::unique_ptr<Peer> peerX;
  std::unique_ptr<Peer> peerY;
};

TEST_F(SonvexChannels, MicrophoneGoesOutOnEveryUnmutedChannel) {
  OpenXAndY();
  EXPECT_EQ(sonvex.Term()->OpenCount(), 2);
  sonvex.SendAudioPacket("one", 3);
  EXPECT_EQ(peerX->Next(), Packet(kOwn, "one"));
  EXPECT_EQ(peerY->Next(), Packet(kOwn, "one"));

  // Muted on X only: X's next packet is the one after the unmute.
  sonvex.MuteMic(true, "X");
  sonvex.SendAudioPacket("two", 3);
  sonvex.MuteMic(false, "X");
  sonvex.SendAudioPacket("three", 5);
  EXPECT_EQ(peerX->Next(), Packet(kOwn, "three"));
  EXPECT_EQ(peerY->Next(), Packet(kOwn, "two"));
  EXPECT_EQ(peerY->Next(), Packet(kOwn, "three"));
}

TEST_F(SonvexChannels, ReceivedPacketsReachTheTermUnlessMutedOrBroken) {
  OpenXAndY();
  // User 12 muted on X, not on Y.
  sonvex.MuteSpeaker(true, kPeerX, "X");
  peerX->Send(Packet(kPeerX, "muted"));
  peerX->Send(std::string("short"));         // 5 bytes: no sender
  peerX->Send(Packet(0, "nobody"));          // sender 0: dropped and logged
  peerX->Send(Packet(kPeerY, "through-x"));  // 9 bytes from user 13
  peerY->Send(Packet(kPeerX, "via-y"));      // 5 bytes from user 12 on Y
  ASSERT_TRUE(WaitReceived("9 13"));
  ASSERT_TRUE(WaitReceived("5 12"));
  // In order on X: the three before "through-x" never reached the term.
  EXPECT_EQ(std::count(received.begin(), received.end(), "5 12"), 1);
  EXPECT_EQ(std::count(received.begin(), received.end(), "6 0"), 0);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(SonvexChannels, ClosingAMediaIdThatSharesItsConnectionKeepsTheDevice) {
  OpenXAndY();
  // "Z" rides on X's connection (the module holds a use for it too).
  ASSERT_TRUE(sonvex.createMediaChannelLocked("Z", "127.0.0.1", relay.Port("audio"), true, false));
  Close("Z");
  Close("nothing");
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 2);
  EXPECT_TRUE(sonvex.Term()->Opened());
  Close("X");
  Close("Y");
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
  EXPECT_FALSE(sonvex.Term()->Opened());
}

TEST_F(SonvexChannels, ChannelComesBackAfterTheRelayDropsItAndTheDeviceClosesWithTheCall) {
  OpenXAndY();
  int dropped = -1;
  for (const auto& c : relay.Connections("audio")) {
    const auto ids = relay.MediaIds(c.id);
    // The module's link, not the peer's.
    if (c.open && c.peerPort != peerX->LocalPort() && std::count(ids.begin(), ids.end(), "X") > 0)
      dropped = c.id;
  }
  ASSERT_NE(dropped, -1);
  ASSERT_TRUE(relay.Command({{"cmd", "close"}, {"id", dropped}})["ok"].Bool());
  // A new link applies X again, by itself.
  ASSERT_TRUE(Eventually([&] {
    for (const auto& c : relay.Connections("audio")) {
      const auto ids = relay.MediaIds(c.id);
      if (c.open && c.id > dropped && std::count(ids.begin(), ids.end(), "X") > 0) return true;
    }
    return false;
  }));
  // The relay may take the apply before the module counts the new link as
  // connected; packets sent meanwhile are dropped, as live sound is.
  EXPECT_TRUE(Eventually([&] {
    sonvex.SendAudioPacket("back", 4);
    return peerX->Next(std::chrono::milliseconds(200)) == Packet(kOwn, "back");
  }));
  Close("X");
  Close("Y");
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
}

TEST_F(SonvexChannels, LostSignallingClosesEverything) {
  // The media configuration without a listen port asks for the NAT address once.
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  config.mutable_mgetmediaconfigmsg();
  Deliver(config);
  ASSERT_TRUE(bus.Events().WaitCount(msg::kGetNatAddr, 1));
  EXPECT_EQ(bus.Events().Of(msg::kGetNatAddr)[0].value, CSonvex::kAudioMediaType);
  ParamXml nat;
  nat.AddString("127.0.0.1").AddInt(40000).AddString("127.0.0.1").AddInt(FreePort());
  // As the NAT module posts it: on its pool.
  bus.Bus().Post(msg::kNatAddrResult, nat.ToString(), true, hubrix::pool::kNat);

  ASSERT_TRUE(Eventually([&] { return sonvex.GetListenPort() != 0; }));
  OpenXAndY();
  sonvex.UpdateSpeakerStatus(kPeerX, true, 1);
  sonvex.MuteSpeaker(true, kPeerY, "Y");
  sonvex.MuteMic(true, "Y");
  sonvex.SetOutputVolume(kPeerX, 50);
  bus.Bus().Post(msg::kOnImDisconnected, "", false, 0);
  ASSERT_TRUE(Eventually([&] { return RelayLinks("X") == 1 && RelayLinks("Y") == 1; }));
  ASSERT_TRUE(Eventually([&] {
    const CSonvex::MapSizes sizes = sonvex.Sizes();
    return sizes.speakers + sizes.speakerMutes + sizes.micMutes + sizes.userVolumes == 0;
  }));
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
  EXPECT_EQ(sonvex.GetListenPort(), 0);
  char ip[CP2PAddress::kIPBufferSize] = "x";
  int port = -1;
  sonvex.CP2PAddress::GetAddress(ip, &port, nullptr, nullptr);
  EXPECT_STREQ(ip, "");
  EXPECT_EQ(port, 0);
  EXPECT_EQ(bus.Events().Of(msg::kGetNatAddr).size(), 1u);
}

// A channel asked for after the signalling drop, or reopened then, neither
// opens nor takes the device (its apply would name no user); the next login
// opens it, under the user.
TEST_F(SonvexChannels, AChannelAskedForAfterTheDropWaitsForTheNextLogin) {
  Open("X");
  ASSERT_TRUE(Eventually([&] { return RelayLinks("X") == 1; }));
  bus.Bus().Post(msg::kOnImDisconnected, "", false, 0);
  ASSERT_TRUE(Eventually([&] { return RelayLinks("X") == 0 && !sonvex.IsReconnectOn(); }));
  Open("Z");
  sonvex.reCreateMediaChannel("X", "127.0.0.1", relay.Port("audio"));
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);

  Deliver(testbus::SuccessfulLogin(kOwn));
  ASSERT_TRUE(Eventually([&] { return sonvex.IsReconnectOn(); }));
  Open("Z");
  ASSERT_TRUE(Eventually([&] { return RelayLinks("Z") == 1; }));
  EXPECT_EQ(relay.Connections("audio").size(), 2u);
  for (const auto& c : relay.Connections("audio")) {
    for (const auto& frame : relay.Received(c.id)) {
      MMediaDataMessage apply;
      ASSERT_TRUE(apply.ParsePartialFromString(frame.data));
      EXPECT_EQ(apply.mroutertablemsg().nuserid(), kOwn);
    }
  }
  Close("Z");
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
}

TEST_F(SonvexChannels, PacketsFlowWhileChannelsOpenAndClose) {
  OpenXAndY();
  // A voice's pace both ways: a packet every 20 ms.
  constexpr auto kBlock = std::chrono::milliseconds(20);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) {
      sonvex.SendAudioPacket("load", 4);
      std::this_thread::sleep_for(kBlock);
    }
  });
  std::thread receiver([&] {
    while (!stop) {
      peerY->Send(Packet(kPeerY, "in"));
      std::this_thread::sleep_for(kBlock);
    }
  });
  for (int round = 0; round < 20; ++round) {
    const std::string id = "C" + std::to_string(round);
    Open(id);
    sonvex.MuteMic(round % 2 == 0, id.c_str());
    if (round % 4 == 3) {
      ASSERT_TRUE(Eventually([&] { return RelayLinks(id) == 1; }));
    }
    Close(id);
  }
  stop = true;
  sender.join();
  receiver.join();
  Close("X");
  Close("Y");
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Term()->OpenCount(), 0);
}

}  // namespace
