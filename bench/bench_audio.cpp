// CPU time of the audio term's sound work for one 20 ms block: encoding the
// microphone, and decoding and mixing eight speakers. No other program does
// this work, so the figures are absolute; "x_realtime" says how many times
// faster than real time one core does it (the goal: far above 1).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "AudioEngine.h"
#include "CollectingAgent.h"
#include "audioterm/AudioTerm.h"

namespace {

using audioterm::AudioEngine;
using audioterm::kBlockSamples;
using audioterm::Sample;

constexpr int kSpeakers = 8;
// Blocks of sound prepared per speaker; the runs cycle through them.
constexpr int kPreparedBlocks = 50;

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

void SetRealtime(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * audioterm::kBlockMs / 1000.0, benchmark::Counter::kIsRate);
}

void BM_EncodeMicrophoneBlock(benchmark::State& state) {
  audioterm::CollectingAgent agent;
  AudioEngine engine(&agent);
  engine.SetSending(true);
  const std::vector<Sample> voice = Voice(220, kPreparedBlocks);
  int n = 0;
  for (auto _ : state) {
    engine.ProcessCaptureBlock(voice.data() + (n++ % kPreparedBlocks) * kBlockSamples);
    agent.blocks.clear();
  }
  SetRealtime(state);
}
BENCHMARK(BM_EncodeMicrophoneBlock);

// One block of the whole term: the microphone encoded, eight speakers'
// blocks received, decoded and mixed.
void BM_BlockWithEightSpeakers(benchmark::State& state) {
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
  // Block numbers keep rising across the cycles, so the jitter buffers see a
  // steady stream.
  std::uint32_t number = 0;
  for (auto _ : state) {
    const int at = static_cast<int>(number % kPreparedBlocks);
    for (int s = 0; s < kSpeakers; ++s) {
      std::vector<std::uint8_t> block = packets[static_cast<std::size_t>(s)][static_cast<std::size_t>(at)];
      for (int i = 0; i < 4; ++i) block[1 + i] = static_cast<std::uint8_t>(number >> (8 * i));
      engine.ReceivePacket(block.data(), static_cast<int>(block.size()), s + 1);
    }
    engine.ProcessCaptureBlock(mic.data() + at * kBlockSamples);
    engine.MixBlock(out);
    agent.blocks.clear();
    ++number;
  }
  SetRealtime(state);
}
BENCHMARK(BM_BlockWithEightSpeakers);

}  // namespace

BENCHMARK_MAIN();
