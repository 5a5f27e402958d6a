#pragma once

// One added speaker: a jitter buffer of received voice blocks (speexdsp),
// the speaker's Opus decoder, volume, level and voice detector.
//
// Put is called under the engine's speaker lock from receiving threads; Pull
// under the same lock on the term's worker, once per 20 ms block.

#include <cstdint>
#include <memory>
#include <vector>

#include "Level.h"
#include "OpusCodec.h"
#include "VoiceBlock.h"
#include "VoiceProcessor.h"
#include "audioterm/AudioFormat.h"

struct JitterBuffer_;

namespace audioterm {

// Blocks of silence played after a speaker's first block arrives, so that
// blocks that arrive a little late or out of order still play in time.
inline constexpr int kJitterStartBlocks = 3;
// Lost blocks in a row that Opus conceals; after them the voice is silent.
inline constexpr int kMaxConcealBlocks = 5;

class SpeakerStream {
 public:
  struct PullResult {
    bool played = false;     // a received block was decoded
    bool badPacket = false;  // a received block did not decode (silence instead)
    bool voice = false;      // voice activity, when asked for
  };

  SpeakerStream();
  ~SpeakerStream();
  SpeakerStream(const SpeakerStream&) = delete;
  SpeakerStream& operator=(const SpeakerStream&) = delete;

  // A checked block.
  void Put(const VoiceBlockView& block);
  // The next 20 ms of this voice (silence when there is none), at the
  // speaker's volume; detectVoice runs voice activity on it.
  PullResult Pull(Sample* out, bool detectVoice);

  void SetVolume(int volume) { m_volume = ClampVolume(volume); }
  int Volume() const { return m_volume; }
  LevelMeter& Meter() { return m_meter; }

 private:
  JitterBuffer_* m_jitter = nullptr;
  VoiceDecoder m_decoder;
  std::unique_ptr<VoiceDetector> m_detector;
  std::vector<std::uint8_t> m_packet;
  LevelMeter m_meter;
  int m_volume = kUnityVolume;
  // -1 until the first block arrives, then counts down to 0 (playing).
  int m_startDelay = -1;
  // Lost blocks still to conceal before silence: after a decoded block,
  // Opus fills a short gap better than silence.
  int m_concealLeft = 0;
};

}  // namespace audioterm
