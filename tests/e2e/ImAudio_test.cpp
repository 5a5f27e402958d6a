// Two palvo-driver clients in an audio call through the stand-in's audio
// relay, each on SDL's disk driver: a tone file is each one's microphone and
// each one's speaker writes a file of its own. Alice's tone is heard at Bob
// and Bob's at Alice; packets the relay injects without a sender, or too
// short to hold one, are dropped and the call goes on.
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

#include "AudioPacket.h"
#include "AudioTestSupport.h"
#include "ImClientsFixture.h"

namespace imaudiotest {

using audioterm::test::ReadSamples;
using audioterm::test::TempDir;
using audioterm::test::Tone;
using audioterm::test::ToneDb;
using e2e::DriverProcess;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
constexpr double kAliceHz = 1000;
constexpr double kBobHz = 440;
// Long enough for any call set-up; the disk driver gives silence afterwards.
constexpr int kToneSeconds = 30;
// A 20 ms block holds the tone above this level.
constexpr double kToneFloorDb = -30;
constexpr int kHeardBlocks = 25;
// A speaker level that says the peer's voice arrives.
constexpr int kHeardLevel = 5;

void WriteTone(const std::string& path, double hz) {
  const auto samples = Tone(audioterm::kSampleRate * kToneSeconds, 0.25, hz);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * sizeof(samples[0])));
}

// Blocks of a speaker's file that hold the tone.
int ToneBlocks(const std::string& path, double hz) {
  const auto samples = ReadSamples(path);
  int blocks = 0;
  for (std::size_t at = 0; at + audioterm::kBlockSamples <= samples.size(); at += audioterm::kBlockSamples)
    blocks += ToneDb(samples.data() + at, audioterm::kBlockSamples, hz) > kToneFloorDb;
  return blocks;
}

class ImAudio : public e2e::ImClients {
 protected:
  // A client whose microphone reads in and whose speaker writes out.
  std::unique_ptr<DriverProcess> ReadyWithSound(const std::string& account, std::int64_t id,
                                                const std::string& in, const std::string& out) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    auto driver = Ready(account, id);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The shipped configuration names no device: choose the first ones.
    driver->Command("AudioSetDefaultDevice 0 0");
    return driver;
  }
  // A speaker level of the peer's at least kHeardLevel, after line from.
  static bool Hears(DriverProcess& driver, const std::string& peer, int from = 0) {
    const std::string prefix = "cb Audio.OnAudioSpeakerCurrentLevel 20407 " + peer + " ";
    int seen = 0;
    return driver
        .WaitLine([&](const std::string& line) {
          if (seen++ < from || line.rfind(prefix, 0) != 0) return false;
          return std::stoi(line.substr(prefix.size())) >= kHeardLevel;
        })
        .has_value();
  }
  void Inject(const std::string& packet) {
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "audio"},
                                        {"user_id", static_cast<double>(e2e::kBob)},
                                        {"hex", standin::json::ToHex(packet)}});
    ASSERT_TRUE(answer["ok"].Bool());
    ASSERT_EQ(answer["sent"].Int(), 1);
  }

  TempDir dir;
};

TEST_F(ImAudio, EachToneIsHeardAtTheOtherEndThroughTheRelay) {
  WriteTone(dir.File("alice.in"), kAliceHz);
  WriteTone(dir.File("bob.in"), kBobHz);
  auto alice = ReadyWithSound("alice", e2e::kAlice, dir.File("alice.in"), dir.File("alice.out"));
  auto bob = ReadyWithSound("bob", e2e::kBob, dir.File("bob.in"), dir.File("bob.out"));
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();

  alice->Command("AudioInviteChat a-1 " + kBobId);
  ASSERT_TRUE(bob->WaitPrefix("cb Audio.OnAudioChatInvite 20401 \"a-1\" " + kAliceId)) << bob->Transcript();
  bob->Command("AudioAcceptChat a-1 " + kAliceId);
  ASSERT_TRUE(alice->WaitPrefix("cb Audio.OnAudioChatAccepted 20402 \"a-1\" " + kBobId))
      << alice->Transcript();
  ASSERT_TRUE(Hears(*bob, kAliceId)) << bob->Transcript();
  ASSERT_TRUE(Hears(*alice, kBobId)) << alice->Transcript();

  // Nothing of these reaches Bob's term; his call goes on.
  Inject(sonvex::MakeAudioPacket(0, "\x01\x00\x00\x00\x00", 5));
  Inject(std::string("\x01\x02\x03\x04\x05", 5));
  const int after = static_cast<int>(bob->Lines().size());
  EXPECT_TRUE(Hears(*bob, kAliceId, after)) << bob->Transcript();

  // Half a second of each tone at least, written by the other end's speaker.
  auto heardEnough = [&] {
    return ToneBlocks(dir.File("bob.out"), kAliceHz) >= kHeardBlocks &&
           ToneBlocks(dir.File("alice.out"), kBobHz) >= kHeardBlocks;
  };
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (!heardEnough() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(heardEnough());

  alice->Command("AudioCloseChat a-1 " + kBobId);
  ASSERT_TRUE(bob->WaitPrefix("cb Audio.OnAudioChatClosed 20404 \"a-1\" " + kAliceId)) << bob->Transcript();
  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_TRUE(alice->Quit()) << alice->Transcript();

  // Only at the other end.
  EXPECT_EQ(ToneBlocks(dir.File("bob.out"), kBobHz), 0);
}

}  // namespace imaudiotest
