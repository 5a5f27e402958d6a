// Two palvo-driver clients against the stand-in, each core loading recording
// modules (FakeRecorder.so as AudioFake and VideoFake beside the real audio
// and video modules, to see the messages they get): an
// audio call uses one media id on both sides whoever invites, a peer cannot
// start my microphone or camera without my accept (not even with an open
// the server never should have sent), and an offline-file notice from the
// database reaches the GUI only with the server's address.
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
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace immediatest {

namespace fs = std::filesystem;
using e2e::DriverProcess;
using e2e::FakeBin;
using testrec::RecorderLog;

// No create-channel ids: the audio module takes the connect record over.
constexpr char kAudioIds[] = "UpdateSpeakerStatus=lii;CloseAudioChannel=s;LocalSpeaker=i;MuteSpeaker=ils";
constexpr char kVideoIds[] = "StartSendVideoData=s;StopSendVideoData=s;CloseVideoChannel=s";

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
// The larger id first: Bob's.
const std::string kCall = kBobId + "_" + kAliceId;

class ImMedia : public e2e::ImClients {
 protected:
  std::unique_ptr<DriverProcess> ReadyIn(const FakeBin& bin, const std::string& account, std::int64_t id) {
    return Ready(account, id, bin.Dir());
  }

  // Alice and Bob, each seeing the other online.
  void BothReady() {
    alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
    bob = ReadyIn(bobBin, "bob", e2e::kBob);
    ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
        << alice->Transcript();
    ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 "))
        << bob->Transcript();
  }

  // A data operation straight onto a user's signalling connection, as if
  // the server had sent it.
  void InjectEnvelope(std::int64_t user, const QuarvMessage& envelope) {
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "signalling"},
                                        {"user_id", static_cast<double>(user)},
                                        {"hex", standin::json::ToHex(envelope.SerializeAsString())}});
    ASSERT_TRUE(answer["ok"].Bool());
    ASSERT_EQ(answer["sent"].Int(), 1);
  }

  static QuarvMessage Open(EMEDIATYPE type, std::int64_t src, std::int64_t dst, const std::string& mediaId,
                           const std::string& session) {
    QuarvMessage envelope;
    envelope.set_etype(EMESSAGETYPE_DATAOPER);
    envelope.set_ebusinesstype(BT_IM);
    MDataOperMessage* oper = envelope.mutable_mdataopermsg();
    oper->set_emediaopertype(EMEDIAOPER_OPEN);
    oper->set_emediatype(type);
    oper->add_smediaidlist(mediaId);
    oper->mutable_msrcusermediamsg()->set_nuserid(src);
    oper->add_mdstusermediamsglist()->set_nuserid(dst);
    MExtendMessage* extend = oper->add_mextendlist();
    extend->set_skey("session");
    extend->set_svalue(session);
    return envelope;
  }

  FakeBin aliceBin{"alice", {{"AudioFake", kAudioIds}, {"VideoFake", kVideoIds}}};
  // Bob's own video module names the stream of Alice's camera towards him.
  FakeBin bobBin{"bob", {{"AudioFake", kAudioIds}, {"VideoFake", kVideoIds}}};
  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
};

TEST_F(ImMedia, AudioCallUsesTheLargerUserFirstOnBothSidesWhoeverInvites) {
  BothReady();
  const RecorderLog aliceAudio = aliceBin.Log("AudioFake");
  const RecorderLog bobAudio = bobBin.Log("AudioFake");

  // Alice calls Bob; Bob accepts; the server opens the call on both sides.
  alice->Command("AudioInviteChat a-1 " + kBobId);
  ASSERT_TRUE(bob->WaitPrefix("cb Audio.OnAudioChatInvite 20401 \"a-1\" " + kAliceId)) << bob->Transcript();
  bob->Command("AudioAcceptChat a-1 " + kAliceId);
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioChatAccepted 20402 \"a-1\" " + kBobId))
      << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Audio.OnAudioChating 20405 \"a-1\" " + kAliceId)) << bob->Transcript();
  const auto aliceOpen = aliceAudio.WaitFor(hubrix::msg::kMuteSpeaker);
  const auto bobOpen = bobAudio.WaitFor(hubrix::msg::kMuteSpeaker);
  ASSERT_TRUE(aliceOpen && bobOpen);
  EXPECT_EQ(aliceOpen->Str(2), kCall);
  EXPECT_EQ(bobOpen->Str(2), kCall);
  EXPECT_TRUE(aliceAudio.WaitFor(hubrix::msg::kLocalSpeaker, "i:1").has_value());
  EXPECT_TRUE(bobAudio.WaitFor(hubrix::msg::kLocalSpeaker, "i:1").has_value());

  // Bob hangs up; Alice's side closes the same call.
  bob->Command("AudioCloseChat a-1 " + kAliceId);
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"a-1\" " + kBobId)) << alice->Transcript();
  const auto aliceClosed = aliceAudio.WaitFor(hubrix::msg::kCloseAudioChannel);
  ASSERT_TRUE(aliceClosed.has_value());
  EXPECT_EQ(aliceClosed->Str(0), kCall);

  // Now Bob calls Alice: the same text again.
  bob->Command("AudioInviteChat a-2 " + kAliceId);
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioChatInvite 20401 \"a-2\" " + kBobId)) << alice->Transcript();
  alice->Command("AudioAcceptChat a-2 " + kBobId);
  ASSERT_TRUE(aliceAudio.WaitCount(hubrix::msg::kMuteSpeaker, 2)) << alice->Transcript();
  ASSERT_TRUE(bobAudio.WaitCount(hubrix::msg::kMuteSpeaker, 2)) << bob->Transcript();
  EXPECT_EQ(aliceAudio.Of(hubrix::msg::kMuteSpeaker)[1].Str(2), kCall);
  EXPECT_EQ(bobAudio.Of(hubrix::msg::kMuteSpeaker)[1].Str(2), kCall);

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

TEST_F(ImMedia, PeerCannotStartMyMicrophoneOrCameraWithoutMyAccept) {
  BothReady();
  const RecorderLog aliceAudio = aliceBin.Log("AudioFake");
  const RecorderLog aliceVideo = aliceBin.Log("VideoFake");

  // Bob calls and asks for Alice's camera; Alice has not answered either.
  bob->Command("AudioInviteChat a-1 " + kAliceId);
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioChatInvite 20401 \"a-1\" " + kBobId)) << alice->Transcript();
  bob->Command("VideoInviteChat v-1 " + kAliceId + " " + kAliceId + ":cam0");
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoChatInvite 20503 \"v-1\" " + kBobId)) << alice->Transcript();

  // Opens that no accept of Alice's led to.
  InjectEnvelope(e2e::kAlice, Open(EMEDIATYPE_AUDIO, e2e::kBob, e2e::kAlice, kCall, "a-1"));
  InjectEnvelope(e2e::kAlice,
                 Open(EMEDIATYPE_VIDEO, e2e::kBob, e2e::kAlice, kAliceId + ":cam0#" + kBobId, "v-1"));
  // Alice's own request after them shows they were handled.
  alice->Command("AudioSetSpeakerMaxVolume 0 0 40");
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioSpeakerMaxVolume 20410 0 0 40")) << alice->Transcript();
  EXPECT_TRUE(aliceAudio.Lines().empty());
  EXPECT_TRUE(aliceVideo.Lines().empty());
  EXPECT_EQ(alice->Find("cb Audio.OnAudioChating"), -1) << alice->Transcript();

  // With Alice's accept the call opens and the microphone starts.
  alice->Command("AudioAcceptChat a-1 " + kBobId);
  EXPECT_TRUE(aliceAudio.WaitFor(hubrix::msg::kLocalSpeaker, "i:1").has_value()) << alice->Transcript();
  // Bob's side has opened too (its microphone is the open's last step)
  // before he quits: a client that ends its process in the middle of
  // handling a message is no test of this.
  EXPECT_TRUE(bobBin.Log("AudioFake").WaitFor(hubrix::msg::kLocalSpeaker, "i:1").has_value())
      << bob->Transcript();

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

TEST_F(ImMedia, OfflineFileNoticeFromTheDatabaseReachesTheGuiOnlyWithTheServersAddress) {
  alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
  auto notice = [&](const std::string& fileId, const std::string& name, const std::string& url) {
    MDBMediaMessage message;
    message.set_edbmessagetype(EDBMSGTYPE_OFFLINEFILE);
    MOffLineFileMessage* file = message.mutable_mofflinefilemsg();
    file->set_nsrcuserid(e2e::kBob);
    file->set_ndstuserid(e2e::kAlice);
    MFileDescMessage* desc = file->mutable_mfiledescmsg();
    desc->set_sfileid(fileId);
    desc->set_sfilename(name);
    desc->set_nfilesize(1234);
    desc->set_sdownurl(url);
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "db"},
                                        {"user_id", static_cast<double>(e2e::kAlice)},
                                        {"hex", standin::json::ToHex(message.SerializeAsString())}});
    ASSERT_TRUE(answer["ok"].Bool());
    ASSERT_EQ(answer["sent"].Int(), 1);
  };

  notice("off-1", "evil.bin", "http://evil.example/off-1");
  notice("off-2", "../../.profile", "http://127.0.0.1/offline/off-2");
  ASSERT_TRUE(alice->WaitPrefix("cb FileTrans.OnFileTransImFileInvite 21101 " + kBobId +
                                " \"off-2\" \"_profile\" "
                                "1234 \"http://127.0.0.1/offline/off-2\" 2"))
      << alice->Transcript();
  EXPECT_EQ(alice->Find("cb FileTrans.OnFileTransImFileInvite 21101 " + kBobId + " \"off-1\""), -1)
      << alice->Transcript();
  EXPECT_TRUE(alice->Quit());
}

}  // namespace immediatest
