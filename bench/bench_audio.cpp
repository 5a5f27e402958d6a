// Time of the audio term's sound work for one 20 ms block: encoding the
// microphone, and decoding and mixing eight speakers. No other program does
// this work, so the figures are absolute: how many times faster than real
// time one core does it (blocks of 20 ms per 20 ms of work). The goal is far
// above real time: at least 20 times, a twentieth of a core. Nearly every
// encoded block must come out, and most mixed ones must carry sound.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "AudioEngine.h"
#include "CollectingAgent.h"
#include "PairedBench.h"
#include "audioterm/AudioTerm.h"

namespace {

using audioterm::AudioEngine;
using audioterm::kBlockSamples;
using audioterm::Sample;
using palvo::bench::Goal;

constexpr int kSpeakers = 8;
// Blocks of sound prepared per speaker; the runs cycle through them.
constexpr int kPreparedBlocks = 50;
constexpr double kRealtimeGoal = 20;

std::vector<Sample> Voice(double hz, int blocks) {
  std::vector<Sample> out(static_cast<std::size_t>(blocks * kBlockSamples));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / audioterm::kSampleRate;
    // A tone that swells and fades, like a voice, not a steady test signal.
    out[i] =
        static_cast<Sample>(6000 * std::sin(2 * std::numbers::pi * hz * t) * (0.6 + 0.4 * std::sin(7 * t)));
  }
  return out;
}

// Times faster than real time for blocks done in seconds.
double Realtime(long blocks, double seconds) { return blocks * audioterm::kBlockMs / 1000.0 / seconds; }

// The microphone's blocks encoded; negative when blocks did not come out.
double EncodeMicrophone(long blocks) {
  audioterm::CollectingAgent agent;
  AudioEngine engine(&agent);
  engine.SetSending(true);
  const std::vector<Sample> voice = Voice(220, kPreparedBlocks);
  long sent = 0;
  const double seconds = palvo::bench::Seconds([&] {
    for (long n = 0; n < blocks; ++n) {
      engine.ProcessCaptureBlock(voice.data() + (n % kPreparedBlocks) * kBlockSamples);
      sent += static_cast<long>(agent.blocks.size());
      agent.blocks.clear();
    }
  });
  return sent * 10 < blocks * 9 ? -1 : Realtime(blocks, seconds);
}

// One block of the whole term: the microphone encoded, eight speakers'
// blocks received, decoded and mixed; negative when the mix stays silent.
double BlockWithEightSpeakers(long blocks) {
  std::vector<std::vector<std::vector<std::uint8_t>>> packets;
  for (int s = 0; s < kSpeakers; ++s) {
    audioterm::CollectingAgent sender;
    AudioEngine engine(&sender);
    engine.SetSending(true);
    const std::vector<Sample> voice = Voice(150 + 60 * s, kPreparedBlocks);
    for (int b = 0; b < kPreparedBlocks; ++b) engine.ProcessCaptureBlock(voice.data() + b * kBlockSamples);
    packets.push_back(std::move(sender.blocks));
  }
  audioterm::CollectingAgent agent;
  AudioEngine engine(&agent);
  engine.SetSending(true);
  for (int s = 0; s < kSpeakers; ++s) engine.AddSpeaker(s + 1);
  const std::vector<Sample> mic = Voice(300, kPreparedBlocks);
  Sample out[kBlockSamples];
  long audible = 0;
  // Block numbers keep rising across the cycles, so the jitter buffers see a
  // steady stream.
  std::uint32_t number = 0;
  const double seconds = palvo::bench::Seconds([&] {
    for (long n = 0; n < blocks; ++n) {
      const int at = static_cast<int>(number % kPreparedBlocks);
      for (int s = 0; s < kSpeakers; ++s) {
        std::vector<std::uint8_t> block = packets[static_cast<std::size_t>(s)][static_cast<std::size_t>(at)];
        for (int i = 0; i < 4; ++i) block[1 + i] = static_cast<std::uint8_t>(number >> (8 * i));
        engine.ReceivePacket(block.data(), static_cast<int>(block.size()), s + 1);
      }
      engine.ProcessCaptureBlock(mic.data() + at * kBlockSamples);
      engine.MixBlock(out);
      for (const Sample sample : out) {
        if (sample != 0) {
          ++audible;
          break;
        }
      }
      agent.blocks.clear();
      ++number;
    }
  });
  // The jitter buffers hold the first blocks back; most must be heard.
  return audible * 2 < blocks ? -1 : Realtime(blocks, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const long blocks = palvo::bench::Count(options, 2000, 20);
  const long runs = palvo::bench::Count(options, 9, 1);
  std::vector<double> encode, mixed;
  bool wrong = false;
  for (long run = 0; run < runs; ++run) {
    const double e = EncodeMicrophone(blocks);
    const double m = BlockWithEightSpeakers(blocks);
    wrong = wrong || e < 0 || m < 0;
    encode.push_back(e);
    mixed.push_back(m);
  }
  table.Figure("audio: microphone block encoded", "x realtime", encode, Goal::AtLeast, kRealtimeGoal, wrong);
  table.Figure("audio: block with eight speakers", "x realtime", mixed, Goal::AtLeast, kRealtimeGoal, wrong);
  return table.Finish("bench_audio");
}
