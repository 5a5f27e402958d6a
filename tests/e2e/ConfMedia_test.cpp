// The media of a conference between palvo-driver clients on the stand-in,
// with the real audio module on SDL's disk driver (a tone file is each one's
// microphone, each one's speaker writes a file of its own): a speak grant
// pushed to alice's signalling connection makes her send and tell the
// conference, and bob's client plays her sound; a revocation ends it.
// Texts into the conference travel on its chat channel, and its files
// through the file relay, the database and the channel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "message.pb.h"

namespace confmedia {

using audioterm::test::ReadSamples;
using audioterm::test::TempDir;
using audioterm::test::Tone;
using audioterm::test::ToneDb;
using e2e::DriverProcess;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
constexpr std::int64_t kConference = 800;
constexpr double kAliceHz = 1000;
constexpr double kBobHz = 440;
constexpr int kToneSeconds = 30;
constexpr double kToneFloorDb = -30;
constexpr int kHeardBlocks = 25;

void WriteTone(const std::string& path, double hz) {
  const auto samples = Tone(audioterm::kSampleRate * kToneSeconds, 0.25, hz);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * sizeof(samples[0])));
}

int ToneBlocks(const std::string& path, double hz) {
  const auto samples = ReadSamples(path);
  int blocks = 0;
  for (std::size_t at = 0; at + audioterm::kBlockSamples <= samples.size(); at += audioterm::kBlockSamples)
    blocks += ToneDb(samples.data() + at, audioterm::kBlockSamples, hz) > kToneFloorDb;
  return blocks;
}

class ConfMedia : public e2e::ImClients {
 protected:
  ConfMedia() : e2e::ImClients(e2e::ImRolesWith({"chat"})) {}

  std::unique_ptr<DriverProcess> ReadyWithSound(const std::string& account, std::int64_t id,
                                                const std::string& in, const std::string& out) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    auto driver = Ready(account, id);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    driver->Command("AudioSetDefaultDevice 0 0");
    return driver;
  }
  static void Enter(DriverProcess& driver) {
    driver.Command("ConfEnter " + std::to_string(kConference));
    ASSERT_TRUE(driver.WaitPrefix("cb Conf.OnConfEnter 20101 ")) << driver.Transcript();
    ASSERT_TRUE(driver.WaitPrefix("cb Conf.OnConfServerConnected 20118")) << driver.Transcript();
  }
  // The server's speak grant (or revocation) for user, pushed to that
  // user's signalling connection.
  bool Speak(std::int64_t user, bool granted) {
    QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
    MConferenceMessage* conf = envelope.mutable_mconferencemsg();
    conf->set_econftype(CONFMSGTYPE_PERMISSION);
    conf->mutable_mconfdescmsg()->set_ngroupid(kConference);
    MDataPermissionOperMessage* oper = conf->mutable_mdatapermissionopermsg();
    oper->set_edataopertype(DATA_GRANT);
    oper->set_edatapermissiontype(PERMISSIONTYPE_SPEAK);
    oper->set_edatapermissionstatus(granted ? PERMISSIONSTATUS_GRANTED : PERMISSIONSTATUS_NORMAL);
    oper->mutable_muserbasemsg()->set_nuserid(user);
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "signalling"},
                                        {"user_id", static_cast<double>(user)},
                                        {"hex", standin::json::ToHex(envelope.SerializePartialAsString())}});
    return answer["ok"].Bool() && answer["sent"].Int() == 1;
  }

  // How many open connections of the role applied media id 800.
  int Named(const std::string& role) {
    int named = 0;
    for (const auto& c : server.Connections(role)) {
      const auto ids = server.MediaIds(c.id);
      named += c.open && std::find(ids.begin(), ids.end(), "800") != ids.end();
    }
    return named;
  }
  bool WaitNamed(const std::string& role, int n) {
    return server.WaitConnections(role, [&](const auto&) { return Named(role) == n; });
  }
  // The line of the received conference text with this id; empty when it
  // did not come.
  static std::string Received(DriverProcess& driver, const std::string& seq) {
    auto line = driver.WaitLine([&](const std::string& l) {
      return l.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0 &&
             l.find("\"" + seq + "\"") != std::string::npos;
    });
    return line.value_or("");
  }

  TempDir dir;
};

const std::string kGranted = "cb Conf.OnConfPermissionGranted 20107 " + kAliceId + " 3 ";

TEST_F(ConfMedia, AGrantedSpeakerIsHeardAndARevocationEndsIt) {
  WriteTone(dir.File("alice.in"), kAliceHz);
  WriteTone(dir.File("bob.in"), kBobHz);
  auto alice = ReadyWithSound("alice", e2e::kAlice, dir.File("alice.in"), dir.File("alice.out"));
  auto bob = ReadyWithSound("bob", e2e::kBob, dir.File("bob.in"), dir.File("bob.out"));
  Enter(*alice);
  Enter(*bob);
  // Both learn the maximum volumes when they enter, and open the audio
  // channel named by the conference.
  EXPECT_TRUE(alice->WaitPrefix("cb Audio.OnAudioSpeakerMaxVolume 20410 800 0 ")) << alice->Transcript();
  EXPECT_TRUE(WaitNamed("audio", 2));

  ASSERT_TRUE(Speak(e2e::kAlice, true));
  ASSERT_TRUE(alice->WaitPrefix(kGranted + "3")) << alice->Transcript();
  // Bob's client hears of it on the conference's channel and plays her.
  ASSERT_TRUE(bob->WaitPrefix(kGranted + "3")) << bob->Transcript();
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (ToneBlocks(dir.File("bob.out"), kAliceHz) < kHeardBlocks &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(ToneBlocks(dir.File("bob.out"), kAliceHz), kHeardBlocks);

  ASSERT_TRUE(Speak(e2e::kAlice, false));
  EXPECT_TRUE(alice->WaitPrefix(kGranted + "1")) << alice->Transcript();
  EXPECT_TRUE(bob->WaitPrefix(kGranted + "1")) << bob->Transcript();

  alice->Command("ConfExit " + std::to_string(kConference));
  bob->Command("ConfExit " + std::to_string(kConference));
  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
  // Bob never had the right to speak: nobody heard him.
  EXPECT_EQ(ToneBlocks(dir.File("alice.out"), kBobHz), 0);
}

}  // namespace confmedia

namespace confmedia {

// Alice's texts into the conference, to all and to bob alone, travel on the
// conference's chat channel and bob prints them; leaving closes it.
TEST_F(ConfMedia, ConferenceTextsReachTheOtherMember) {
  auto alice = Ready("alice", e2e::kAlice);
  auto bob = Ready("bob", e2e::kBob);
  Enter(*alice);
  Enter(*bob);
  ASSERT_TRUE(WaitNamed("chat", 2));

  alice->Command("ChatSendTextMessage 4 800 0 c-1 \"hello conference\"");
  const std::string all = Received(*bob, "c-1");
  ASSERT_FALSE(all.empty()) << bob->Transcript();
  EXPECT_NE(all.find(" 4 800 " + kAliceId + " "), std::string::npos) << all;
  EXPECT_NE(all.find("hello conference"), std::string::npos) << all;
  alice->Command("ChatSendTextMessage 4 800 " + kBobId + " c-2 \"just you\"");
  const std::string one = Received(*bob, "c-2");
  ASSERT_FALSE(one.empty()) << bob->Transcript();
  EXPECT_NE(one.find("just you"), std::string::npos) << one;

  alice->Command("ConfExit 800");
  EXPECT_TRUE(WaitNamed("chat", 1));
  bob->Command("ConfExit 800");
  EXPECT_TRUE(WaitNamed("chat", 0));
  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

}  // namespace confmedia

namespace confmedia {

// Conference files: alice uploads through the file relay into the server's
// store, the database records it and both members get the file; the list,
// a renaming and a deletion follow, each at alice at once and at bob
// through the conference's channel. An upload whose relay connection drops
// frees its channel.
class ConfFiles : public ConfMedia {
 protected:
  void SetUp() override {
    ConfMedia::SetUp();
    std::filesystem::create_directory(dir.File("store"));
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", dir.File("store")},
                              {"url_base", std::string("http://127.0.0.1:9")}})["ok"]
                    .Bool());
  }
  // A file document with its server time as "T".
  static std::string Timeless(const std::string& xml) {
    return std::regex_replace(xml, std::regex("time='[0-9]+'"), "time='T'");
  }
};

TEST_F(ConfFiles, AnUploadedFileIsSharedListedRenamedAndDeleted) {
  auto alice = Ready("alice", e2e::kAlice);
  auto bob = Ready("bob", e2e::kBob);
  Enter(*alice);
  Enter(*bob);
  const std::string file = dir.File("minutes.txt");
  {
    std::ofstream out(file);
    for (int i = 0; i < 300; ++i) out << "minute " << i << "\n";
  }
  const std::string size = std::to_string(std::filesystem::file_size(file));
  alice->Command("FileTransUploadFile 4 800 \"<file id='cf-1' name='" + file + "'/>\"");
  const std::string golden = "<file encrypttype='1' id='cf-1' name='minutes.txt' size='" + size +
                             "' time='T' uploader='" + kAliceId + "' url='http://127.0.0.1:9/cf-1.txt'/>";
  for (DriverProcess* d : {alice.get(), bob.get()}) {
    const auto added = Got(*d, "cb FileTrans.OnGroupFileAdded 21018 4 800 ");
    ASSERT_EQ(added.size(), 6u);
    EXPECT_EQ(Timeless(added[5]), golden);
  }
  EXPECT_EQ(std::filesystem::file_size(dir.File("store/cf-1.txt")), std::filesystem::file_size(file));

  alice->Command("FileTransEnumGroupFiles 4 800");
  const auto listed = Got(*alice, "cb FileTrans.OnGroupFilesEnumResult 21020 4 800 ");
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(Timeless(listed[5]), "<filelist>" + golden + "</filelist>");

  alice->Command("FileTransRenameGroupFile 4 800 cf-1 notes.txt");
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_EQ(Got(*d, "cb FileTrans.OnGroupFileRenamed 21021 "),
              (std::vector<std::string>{"cb", "FileTrans.OnGroupFileRenamed", "21021", "4", "800", "cf-1",
                                        "notes.txt"}));
  alice->Command("FileTransDeleteGroupFile 4 800 cf-1");
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_EQ(Got(*d, "cb FileTrans.OnGroupFileDeleted 21019 "),
              (std::vector<std::string>{"cb", "FileTrans.OnGroupFileDeleted", "21019", "4", "800", "cf-1"}));
  // The server's list is empty again.
  alice->Command("FileTransEnumGroupFiles 4 800");
  EXPECT_TRUE(alice->WaitPrefix("cb FileTrans.OnGroupFilesEnumResult 21020 4 800 \"<filelist/>\""))
      << alice->Transcript();

  // The relay takes the next upload but never answers, then drops it: the
  // client reports the failure and closes the file channel.
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "file"}, {"answer", false}})["ok"].Bool());
  alice->Command("FileTransUploadFile 4 800 \"<file id='cf-2' name='" + file + "'/>\"");
  ASSERT_TRUE(server.WaitConnections("file", [](const std::vector<standin::ConnectionInfo>& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& c) { return c.open; });
  }));
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "file"}})["ok"].Bool());
  EXPECT_TRUE(alice->WaitPrefix("cb FileTrans.OnFileTransFailure 21108 \"cf-2\" ")) << alice->Transcript();
  EXPECT_EQ(Count(*bob, "cb FileTrans.OnGroupFileAdded 21018 "), 1);

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

}  // namespace confmedia

namespace confmedia {

// The chair's permissions: bob applies for the presenter role, alice (the
// chair of 800) hears of it and grants it, bob hears of the grant from the
// server and relays it on the conference channel, where alice hears of it;
// alice's speak grant to bob sends the grant and then the control transfer,
// and alice's speaker plays bob's tone.
TEST_F(ConfMedia, TheChairGrantsThePresenterRoleAndTheSpeakRight) {
  WriteTone(dir.File("alice.in"), kAliceHz);
  WriteTone(dir.File("bob.in"), kBobHz);
  auto alice = ReadyWithSound("alice", e2e::kAlice, dir.File("alice.in"), dir.File("alice.out"));
  auto bob = ReadyWithSound("bob", e2e::kBob, dir.File("bob.in"), dir.File("bob.out"));
  Enter(*alice);
  Enter(*bob);
  ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 " + kBobId)) << alice->Transcript();
  ASSERT_TRUE(WaitNamed("audio", 2));

  bob->Command("ConfApplyPermission 1");
  EXPECT_TRUE(bob->WaitPrefix("cb Conf.OnConfPermissionApply 20106 " + kBobId + " 1")) << bob->Transcript();
  ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfPermissionApply 20106 " + kBobId + " 1"))
      << alice->Transcript();
  alice->Command("ConfGrantPermission " + kBobId + " 1 3");
  const std::string presenter = "cb Conf.OnConfPermissionGranted 20107 " + kBobId + " 1 3";
  EXPECT_TRUE(bob->WaitPrefix(presenter)) << bob->Transcript();
  EXPECT_TRUE(alice->WaitPrefix(presenter)) << alice->Transcript();

  alice->Command("ConfGrantPermission " + kBobId + " 3 3");
  ASSERT_TRUE(bob->WaitPrefix("cb Conf.OnConfPermissionGranted 20107 " + kBobId + " 3 3"))
      << bob->Transcript();
  ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfPermissionGranted 20107 " + kBobId + " 3 3"))
      << alice->Transcript();
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (ToneBlocks(dir.File("alice.out"), kBobHz) < kHeardBlocks &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(ToneBlocks(dir.File("alice.out"), kBobHz), kHeardBlocks);

  // The stand-in took the grant, then the transfer of the conference's sound.
  std::vector<std::string> kinds;
  const auto records = server.Command({{"cmd", "conf_records"}});
  for (const auto& record : records["records"].Items())
    if (record["user_id"].Int() == e2e::kAlice && record["target"].Int() == e2e::kBob)
      kinds.push_back(record["kind"].Str() + (record["kind"].Str() == "permission"
                                                  ? " " + std::to_string(record["type"].Int())
                                                  : ""));
  EXPECT_EQ(kinds, (std::vector<std::string>{"permission 1", "permission 3", "ctrl"}));

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();
}

}  // namespace confmedia
