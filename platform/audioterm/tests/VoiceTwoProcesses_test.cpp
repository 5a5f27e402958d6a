// Voice between two processes on SDL's disk driver. The disk driver writes
// every playback device of a process to one file, so the sending term runs
// in a child (this program re-run with a filter and PALVO_AUDIO_SENDER set):
// it captures a tone from its file and prints its voice blocks; this process
// feeds them to a receiving term whose speaker is a file of its own, in
// step with the receiver's mixed blocks (one block in per block out, never
// by wall time).
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "AudioTerm.h"
#include "AudioTestSupport.h"
#include "ChildProcess.h"

namespace audioterm::test {
namespace {

constexpr std::int64_t kSender = 42;
constexpr double kSentAmplitude = 0.25;
// Blocks the sender sends: 1 s of tone.
constexpr int kSentBlocks = 50;
// A block counts as holding the tone above this level...
constexpr double kToneFloorDb = -30;
// ...and as silent below this one.
constexpr double kQuietDb = -60;

std::string SelfPath() {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::vector<std::uint8_t> Unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// The child: "<microphone file> <mute 0|1>" in PALVO_AUDIO_SENDER.
TEST(AudioTermChild, DISABLED_Sender) {
  const char* setting = std::getenv("PALVO_AUDIO_SENDER");
  ASSERT_NE(setting, nullptr);
  std::istringstream in(setting);
  std::string file;
  int mute = 0;
  in >> file >> mute;
  ::setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
  RecordingAgent agent;
  AudioTerm term(&agent);
  term.MuteMic(mute != 0);
  term.StartSend();
  ASSERT_EQ(term.OpenDevice(term.GetDeviceName(0, true), nullptr), 1);
  ASSERT_TRUE(agent.WaitFor([&] { return agent.packets.size() >= kSentBlocks; }));
  term.CloseDevice();
  for (const auto& packet : agent.With([&] { return agent.packets; }))
    std::printf("PKT %s\n", Hex(packet).c_str());
  std::printf("SENDER DONE\n");
  std::fflush(stdout);
}

std::vector<std::vector<std::uint8_t>> RunSender(const TempDir& dir, bool muteMic) {
  const std::string tone = dir.File("tone.raw");
  if (!SoxTone(tone, kSentBlocks * kBlockMs / 1000.0 + 1, kSentAmplitude)) return {};
  ::setenv("PALVO_AUDIO_SENDER", (tone + (muteMic ? " 1" : " 0")).c_str(), 1);
  standin::ChildProcess child(
      {SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=AudioTermChild.DISABLED_Sender"});
  ::unsetenv("PALVO_AUDIO_SENDER");
  std::vector<std::vector<std::uint8_t>> packets;
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline && child.ReadLine(line, kPatience)) {
    if (line.rfind("PKT ", 0) == 0) packets.push_back(Unhex(line.substr(4)));
    if (line == "SENDER DONE") return packets;
  }
  return {};
}

enum class Order { InOrder, SwappedPairs };

// Holds the term's mixing after each block until the test has fed what that
// block count calls for, so a test thread that the machine keeps waiting
// cannot leave the jitter buffer empty.
class SteppedAgent : public RecordingAgent {
 public:
  int OnMixedPcm(const void* pcm, int bytes) override {
    RecordingAgent::OnMixedPcm(pcm, bytes);
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, kPatience, [&] { return nextFeedAt > mixBlockBytes.size(); });
    return 0;
  }
  // The mixed-block count at which the test feeds next; under the mutex.
  std::size_t nextFeedAt = 0;
};

// The device writes silence (exact zeros) while the term is held; runs of
// zeros longer than a sine of the tone has are cut out.
std::vector<Sample> WithoutGaps(const std::vector<Sample>& in) {
  constexpr std::size_t kLongestToneZeros = 2;
  std::vector<Sample> out;
  std::size_t zeros = 0;
  for (std::size_t i = 0; i <= in.size(); ++i) {
    if (i < in.size() && in[i] == 0) {
      ++zeros;
      continue;
    }
    if (zeros > 0 && zeros <= kLongestToneZeros) out.insert(out.end(), zeros, Sample{0});
    zeros = 0;
    if (i < in.size()) out.push_back(in[i]);
  }
  return out;
}

struct Heard {
  std::vector<double> fileBlockDb;  // the tone's level in each 20 ms block of the speaker's file
  std::vector<double> blockDb;      // the same with the device's gaps cut out
  int ToneBlocks() const {
    return static_cast<int>(
        std::count_if(blockDb.begin(), blockDb.end(), [](double db) { return db > kToneFloorDb; }));
  }
  double MedianToneDb() const {
    std::vector<double> tone;
    std::copy_if(blockDb.begin(), blockDb.end(), std::back_inserter(tone),
                 [](double db) { return db > kToneFloorDb; });
    if (tone.empty()) return -200;
    std::nth_element(tone.begin(), tone.begin() + static_cast<long>(tone.size() / 2), tone.end());
    return tone[tone.size() / 2];
  }
  double LoudestDb() const {
    return fileBlockDb.empty() ? -200 : *std::max_element(fileBlockDb.begin(), fileBlockDb.end());
  }
};

// Plays the packets on a receiving term whose speaker writes to file.
Heard Receive(const std::vector<std::vector<std::uint8_t>>& packets, const std::string& file, Order order,
              const std::function<void(AudioTerm&)>& setUp) {
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  SteppedAgent agent;
  auto feedAt = [&](std::size_t at) {
    {
      std::lock_guard<std::mutex> lock(agent.mutex);
      agent.nextFeedAt = at;
    }
    agent.changed.notify_all();
  };
  {
    AudioTerm term(&agent);
    term.AddSpeaker(kSender);
    setUp(term);
    term.EnableSampleMix(true);  // one callback per mixed block: the pace of the feeding
    EXPECT_EQ(term.OpenDevice(nullptr, term.GetDeviceName(0, false)), 1);
    auto mixed = [&] { return agent.mixBlockBytes.size(); };
    const int count = static_cast<int>(packets.size());
    for (int k = 0; k < count; ++k) {
      // A swapped pair goes in together, the newer block first.
      const bool swap = order == Order::SwappedPairs && k % 2 == 0 && k + 1 < count;
      const int last = swap ? k + 1 : k;
      feedAt(static_cast<std::size_t>(last));
      if (!agent.WaitFor([&] { return mixed() >= static_cast<std::size_t>(last); })) {
        feedAt(SIZE_MAX);
        return {};
      }
      if (swap) term.ReceivePacket(packets[k + 1].data(), static_cast<int>(packets[k + 1].size()), kSender);
      term.ReceivePacket(packets[k].data(), static_cast<int>(packets[k].size()), kSender);
      k = last;
    }
    feedAt(SIZE_MAX);
    // The jitter buffer's start delay and the blocks queued ahead of the device.
    if (!agent.WaitFor([&] { return mixed() >= static_cast<std::size_t>(count + 20); })) return {};
    term.CloseDevice();
  }
  Heard heard;
  auto levels = [](const std::vector<Sample>& samples) {
    std::vector<double> db;
    for (std::size_t at = 0; at + kBlockSamples <= samples.size(); at += kBlockSamples)
      db.push_back(ToneDb(samples.data() + at, kBlockSamples));
    return db;
  };
  const std::vector<Sample> written = ReadSamples(file);
  heard.fileBlockDb = levels(written);
  heard.blockDb = levels(WithoutGaps(written));
  return heard;
}

TEST(AudioTermVoice, ToneCrossesBetweenProcessesAndEachControlChangesTheOutput) {
  TempDir dir;
  const auto packets = RunSender(dir, false);
  ASSERT_GE(packets.size(), static_cast<std::size_t>(kSentBlocks)) << "the sender ran";
  const auto mutedPackets = RunSender(dir, true);
  ASSERT_GE(mutedPackets.size(), static_cast<std::size_t>(kSentBlocks)) << "the muted sender ran";

  const double toneDb = 20 * std::log10(kSentAmplitude);
  const struct {
    const char* name;
    bool mutedSender;
    Order order;
    std::function<void(AudioTerm&)> setUp;
    double expectedDb;  // relative to the tone, or kQuietDb
  } cases[] = {
      {"in order", false, Order::InOrder, [](AudioTerm&) {}, 0},
      {"swapped pairs", false, Order::SwappedPairs, [](AudioTerm&) {}, 0},
      {"user volume 50", false, Order::InOrder, [](AudioTerm& t) { t.SetUserVolume(kSender, 50); }, -6.02},
      {"speaker muted", false, Order::InOrder, [](AudioTerm& t) { t.MuteSpeaker(true); }, kQuietDb},
      {"speaker removed", false, Order::InOrder, [](AudioTerm& t) { t.RemoveSpeaker(kSender); }, kQuietDb},
      {"microphone muted", true, Order::InOrder, [](AudioTerm&) {}, kQuietDb},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Heard heard = Receive(c.mutedSender ? mutedPackets : packets,
                                dir.File("out" + std::to_string(row++) + ".raw"), c.order, c.setUp);
    ASSERT_FALSE(heard.fileBlockDb.empty());
    if (c.expectedDb == kQuietDb) {
      EXPECT_LT(heard.LoudestDb(), kQuietDb);
    } else {
      // Nearly every sent block is heard, at the level sent.
      EXPECT_GE(heard.ToneBlocks(), kSentBlocks * 9 / 10);
      EXPECT_NEAR(heard.MedianToneDb(), toneDb + c.expectedDb, 1.0);
    }
  }
}

}  // namespace
}  // namespace audioterm::test
