/*
 * Wraps one libopus encoder state and one decoder state, fixed to mono 16 kHz and one block per
 * call. Both states carry over from packet to packet, so a voice needs its own object and its
 * blocks must pass through in order.
 */
#include "OpusCodec.h"

#include <opus/opus.h>

#include <algorithm>
#include <new>

namespace audioterm {

namespace {

// Clear wideband speech with room for music on hold.
constexpr int kOpusBitrate = 32000;
// A middle setting: well below real time even with many terms per machine.
constexpr int kOpusComplexity = 5;

}  // namespace

VoiceEncoder::VoiceEncoder() {
  int error = 0;
  m_encoder = opus_encoder_create(kSampleRate, kChannels, OPUS_APPLICATION_VOIP, &error);
  if (!m_encoder) throw std::bad_alloc();
  opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(kOpusBitrate));
  opus_encoder_ctl(m_encoder, OPUS_SET_COMPLEXITY(kOpusComplexity));
}

VoiceEncoder::~VoiceEncoder() { opus_encoder_destroy(m_encoder); }

int VoiceEncoder::Encode(const Sample* block, std::uint8_t* out, int capacity) {
  return opus_encode(m_encoder, block, kBlockSamples, out, capacity);
}

VoiceDecoder::VoiceDecoder() {
  int error = 0;
  m_decoder = opus_decoder_create(kSampleRate, kChannels, &error);
  // Every creation failure surfaces as bad_alloc; the code in error is dropped.
  if (!m_decoder) throw std::bad_alloc();
}

VoiceDecoder::~VoiceDecoder() { opus_decoder_destroy(m_decoder); }

bool VoiceDecoder::Decode(const std::uint8_t* packet, int bytes, Sample* out) {
  const int got = opus_decode(m_decoder, packet, bytes, out, kBlockSamples, 0);
  // A packet shorter than a block returns fewer samples and an error returns a negative value;
  // both overwrite the whole block with silence.
  if (got == kBlockSamples) return true;
  std::fill(out, out + kBlockSamples, Sample{0});
  return false;
}

void VoiceDecoder::Conceal(Sample* out) {
  // A null packet asks Opus to extrapolate from the decoder's state.
  if (opus_decode(m_decoder, nullptr, 0, out, kBlockSamples, 0) != kBlockSamples)
    std::fill(out, out + kBlockSamples, Sample{0});
}

}  // namespace audioterm
