// Fuzz target for the receive path of audio channels: the audio module's
// packet reader (the sender id and the length), then the audio term's checks
// of a voice block, the Opus decoder and the jitter buffer of two speakers
// (users 1 and 2), with a mixed block after each record.
//
// Beyond "no crash, no leak", it checks that a packet without a sender never
// reaches the term, that a block of a speaker is accepted exactly when its
// check passes, and that every record mixes one block.

#include <cstdint>

#include "AudioEngine.h"
#include "AudioPacket.h"
#include "AudioPacketRecords.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "VoiceBlock.h"
#include "audioterm/AudioTerm.h"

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
  std::int64_t handed = 0;
  std::int64_t valid = 0;
  audioterm::Sample out[audioterm::kBlockSamples];
  palvo::fuzz::ForEachRecord(data, size, [&](const std::uint8_t* record, std::size_t length) {
    ++records;
    // A copy of exactly length bytes, so that ASan sees any read past the end.
    const std::vector<char> copy(record, record + length);
    sonvex::AudioPacket packet;
    // As the module drops them: too short to name a sender, or sender 0.
    if (sonvex::ReadAudioPacket(copy.data(), static_cast<int>(length), packet) && packet.sender != 0) {
      Check(packet.blockBytes == static_cast<int>(length) - sonvex::kSenderBytes,
            "a block of another length");
      audioterm::VoiceBlockView view;
      const bool speaker = packet.sender == 1 || packet.sender == 2;
      if (speaker && audioterm::CheckVoiceBlock(packet.block, packet.blockBytes, view) ==
                         audioterm::VoiceBlockError::None)
        ++valid;
      engine.ReceivePacket(packet.block, packet.blockBytes, packet.sender);
      ++handed;
    }
    engine.MixBlock(out);
  });
  const audioterm::EngineCounters counters = engine.Counters();
  Check(counters.packetsAccepted == valid, "accepted a block its check refused, or refused a good one");
  Check(counters.packetsAccepted + counters.packetsRejected + counters.packetsUnrouted == handed,
        "a packet neither accepted nor refused, or one without a sender handed over");
  Check(counters.blocksMixed == records, "a record without its mixed block");
  return 0;
}
