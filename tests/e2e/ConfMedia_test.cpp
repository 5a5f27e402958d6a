// The media of a conference between palvo-driver clients on the stand-in,
// with the real audio module on SDL's disk driver (a tone file is each one's
// microphone, each one's speaker writes a file of its own): a speak grant
// pushed to alice's signalling connection makes her send and tell the
// conference, and bob's client plays her sound; a revocation ends it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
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
  EXPECT_TRUE(server.WaitConnections("audio", [&](const std::vector<standin::ConnectionInfo>& connections) {
    int named = 0;
    for (const auto& c : connections) {
      const auto ids = server.MediaIds(c.id);
      named += c.open && std::find(ids.begin(), ids.end(), "800") != ids.end();
    }
    return named == 2;
  }));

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
