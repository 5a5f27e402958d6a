// Fuzz target for the audio term's receive path: the checks of a voice block,
// the Opus decoder and the jitter buffer of two speakers, with a mixed block
// after each received one.
//
// Beyond "no crash, no leak", it checks that a block is accepted exactly when
// its check passes and that every record mixes one block.

#include <cstdint>

#include "AudioEngine.h"
#include "audioterm/AudioTerm.h"
#include "AudioPacketRecords.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "VoiceBlock.h"

namespace {

using palvo::fuzz::Check;

class SilentAgent final : public IAudioTermNetAgent {
 public:
  int OnSendPacket(const void*, int) override { return 0; }
  int OnMicLevel(int) override { return 0; }
  int OnSystemVolume(int, bool) override { return 0; }
  int OnMixedPcm(const void*, int bytes) override {
    Check(bytes == audioterm::kBlockBytes, "a mixed block of another size");
    return 0;
  }
  int OnDeviceChange(bool, int, int) override { return 0; }
  int OnSpeakerLevels(const std::int64_t*, const int* levels, int count) override {
    for (int i = 0; i < count; ++i) Check(levels[i] >= 0 && levels[i] <= 100, "a level outside 0..100");
    return 0;
  }
  void OnSpeakerMaxVolume(std::int64_t, int, std::int64_t) override {}
  void OnMicMaxVolume(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  SilentAgent agent;
  audioterm::AudioEngine engine(&agent);
  engine.AddSpeaker(1);
  engine.AddSpeaker(2);
  engine.EnableSampleMix(true);
  engine.EnableVad(true);
  std::int64_t records = 0;
  std::int64_t valid = 0;
  audioterm::Sample out[audioterm::kBlockSamples];
  palvo::fuzz::ForEachRecord(data, size, [&](const std::uint8_t* block, std::size_t length) {
    // A copy of exactly length bytes, so that ASan sees any read past the end.
    std::vector<std::uint8_t> copy(block, block + length);
    audioterm::VoiceBlockView view;
    if (audioterm::CheckVoiceBlock(copy.data(), static_cast<int>(length), view) == audioterm::VoiceBlockError::None)
      ++valid;
    engine.ReceivePacket(copy.data(), static_cast<int>(length), 1 + (records % 2));
    ++records;
    engine.MixBlock(out);
  });
  const audioterm::EngineCounters counters = engine.Counters();
  Check(counters.packetsAccepted == valid, "accepted a block its check refused, or refused a good one");
  Check(counters.packetsAccepted + counters.packetsRejected >= records, "a block neither accepted nor refused");
  Check(counters.blocksMixed == records, "a record without its mixed block");
  return 0;
}
