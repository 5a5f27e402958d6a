// Two palvo-driver clients against the stand-in, each with a recording
// stand-in for the chat module (ChatFake, FakeRecorder.so) loaded by its core
// beside the shipped modules: what the IM module asks of the chat module when
// a user writes to an online peer, and that the peer's IM module, on the
// invitation relayed by the server, opens the same channel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeBin.h"
#include "ImClientsFixture.h"
#include "RecorderLog.h"
#include "hubrix/MessageIds.h"

namespace imchattest {

namespace fs = std::filesystem;
using e2e::DriverProcess;
using e2e::FakeBin;
using testrec::RecorderLog;

constexpr char kChatIds[] =
    "SubscribeContacterStatus=lip;GetContacterStatus=lpp;CreateChatChannel=ssi;SendQuarvMessage=q;"
    "SendChatData=ilisllsb";
// The video module's screen capture and stream starts; 139 names the device.
constexpr char kAliceScreen[] = "5000000101:screen";
constexpr char kVideoIds[] =
    "CreateScreenCapture=ii;GetScreenCapDevName=b!5000000101:screen;CloseScreenCapture=n;StartSendVideoData="
    "s;StopSendVideoData=s";

class ImChat : public e2e::ImClients {
 protected:
  std::unique_ptr<DriverProcess> ReadyIn(const FakeBin& bin, const std::string& account, std::int64_t id) {
    return Ready(account, id, bin.Dir());
  }

  // The lines of one conversation with peer on channel: the subscriptions
  // and status questions, the channel requests, the chat invitations and the
  // texts (the web-management side opens the public groups' channels too).
  static std::vector<int> Conversation(const RecorderLog& log, std::int64_t peer, const std::string& channel,
                                       std::size_t from = 0) {
    std::vector<int> ids;
    const auto lines = log.Lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      const testrec::Line& line = lines[i];
      const bool aboutPeer = (line.id == hubrix::msg::kSubscribeContacterStatus ||
                              line.id == hubrix::msg::kGetContacterStatus) &&
                             line.Int(0) == peer;
      const bool chatInvite =
          line.id == hubrix::msg::kSendQuarvMessage && line.Has("eMediaType: EMEDIATYPE_CHAT");
      const bool ours = (line.id == hubrix::msg::kCreateChatChannel && line.Str(0) == channel) ||
                        (line.id == hubrix::msg::kSendChatData && line.Str(3) == channel);
      if (aboutPeer || chatInvite || ours) ids.push_back(line.id);
    }
    return ids;
  }
};

TEST_F(ImChat, FirstTextToAnOnlinePeerOpensInvitesAndSendsAndThePeerOpensTheSameChannel) {
  FakeBin aliceBin("alice", {{"ChatFake", kChatIds}});
  FakeBin bobBin("bob", {{"ChatFake", kChatIds}});
  auto alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
  auto bob = ReadyIn(bobBin, "bob", e2e::kBob);
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(e2e::kBob) + " 1 1 "))
      << alice->Transcript();
  const RecorderLog aliceChat = aliceBin.Log("ChatFake");
  const RecorderLog bobChat = bobBin.Log("ChatFake");
  const std::string channel = std::to_string(e2e::kBob) + "_" + std::to_string(e2e::kAlice);

  alice->Command("ChatSendTextMessage 0 0 " + std::to_string(e2e::kBob) + " seq-1 \"hello bob\"");
  const auto text = aliceChat.WaitFor(hubrix::msg::kSendChatData, "hello bob");
  ASSERT_TRUE(text.has_value()) << alice->Transcript();
  EXPECT_EQ(Conversation(aliceChat, e2e::kBob, channel),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kGetContacterStatus,
                              hubrix::msg::kCreateChatChannel, hubrix::msg::kSendQuarvMessage,
                              hubrix::msg::kSendChatData}));
  EXPECT_EQ(text->Str(3), channel);
  EXPECT_EQ(text->Int(4), e2e::kAlice);
  EXPECT_EQ(text->Int(5), e2e::kBob);
  EXPECT_EQ(text->Str(6), "seq-1");
  const auto open = aliceChat.WaitFor(hubrix::msg::kCreateChatChannel, channel);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->Str(1), "127.0.0.1");
  EXPECT_EQ(open->Int(2), server.Port("media"));

  // The server hands the invitation to Bob, whose IM module watches Alice
  // and opens the same channel; it invites nobody back.
  const auto bobOpen = bobChat.WaitFor(hubrix::msg::kCreateChatChannel, channel);
  ASSERT_TRUE(bobOpen.has_value()) << bob->Transcript();
  EXPECT_EQ(bobOpen->Str(1), "127.0.0.1");
  EXPECT_EQ(Conversation(bobChat, e2e::kAlice, channel),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kCreateChatChannel}));

  // The second text only asks and sends.
  const std::size_t before = aliceChat.Lines().size();
  alice->Command("ChatSendTextMessage 0 0 " + std::to_string(e2e::kBob) + " seq-2 \"again\"");
  ASSERT_TRUE(aliceChat.WaitFor(hubrix::msg::kSendChatData, "again").has_value());
  EXPECT_EQ(Conversation(aliceChat, e2e::kBob, channel, before),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kGetContacterStatus,
                              hubrix::msg::kSendChatData}));

  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

TEST_F(ImChat, MyScreenIsCapturedAndSentOnlyAfterMyAccept) {
  FakeBin aliceBin("alice", {{"VideoFake", kVideoIds}});
  auto alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
  // Bob's own video module names the stream of Alice's screen to him.
  auto bob = Ready("bob", e2e::kBob);
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(e2e::kBob) + " 1 1 "))
      << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(e2e::kAlice) + " 1 1 "))
      << bob->Transcript();
  const RecorderLog aliceVideo = aliceBin.Log("VideoFake");
  const std::string alice_ = std::to_string(e2e::kAlice);
  const std::string bob_ = std::to_string(e2e::kBob);

  // Bob asks to see Alice's screen; unanswered, then refused: no capture.
  bob->Command("AppShareInviteChat s-1 " + alice_ + " " + alice_ + " 5");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareChatInvite 20901 \"s-1\" " + bob_ + " " + alice_))
      << alice->Transcript();
  // Nor does a plain video invitation for Alice's screen device start it.
  bob->Command("VideoInviteChat v-1 " + alice_ + " " + kAliceScreen);
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoChatInvite ")) << alice->Transcript();
  alice->Command("AppShareRefuseChat s-1");
  ASSERT_TRUE(bob->WaitPrefix("cb AppShare.OnAppShareChatRefused 20903 \"s-1\"")) << bob->Transcript();
  EXPECT_TRUE(aliceVideo.Lines().empty());

  // Accepted: the capture starts, Bob learns its device and views it
  // without Alice being asked again.
  bob->Command("AppShareInviteChat s-2 " + alice_ + " " + alice_ + " 6");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareChatInvite 20901 \"s-2\" ")) << alice->Transcript();
  alice->Command("AppShareAcceptChat s-2 0");
  ASSERT_TRUE(
      bob->WaitPrefix("cb AppShare.OnAppShareCreated 21028 0 0 " + alice_ + " \"" + kAliceScreen + "\""))
      << bob->Transcript();
  ASSERT_TRUE(aliceVideo.WaitFor(hubrix::msg::kGetScreenCapDevName).has_value());
  EXPECT_EQ(aliceVideo.Ids().front(), hubrix::msg::kCreateScreenCapture);
  const std::string stream = std::string(kAliceScreen) + "#" + bob_;
  EXPECT_TRUE(aliceVideo.WaitFor(hubrix::msg::kStartSendVideoData, stream).has_value())
      << alice->Transcript();
  EXPECT_EQ(alice->Find("cb Video.OnVideoChatInvite 20503 \"AppShare\""), -1) << alice->Transcript();

  bob->Command("AppShareCloseChat s-2");
  ASSERT_TRUE(alice->WaitPrefix("cb AppShare.OnAppShareChatClosed 20904 \"s-2\"")) << alice->Transcript();
  EXPECT_TRUE(aliceVideo.WaitFor(hubrix::msg::kCloseScreenCapture).has_value());

  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

}  // namespace imchattest
