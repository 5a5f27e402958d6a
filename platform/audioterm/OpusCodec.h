#pragma once

// Opus for one voice: one packet per 20 ms block of 16 kHz mono.

#include <cstdint>

#include "audioterm/AudioFormat.h"

struct OpusEncoder;
struct OpusDecoder;

namespace audioterm {

class VoiceEncoder {
 public:
  VoiceEncoder();
  ~VoiceEncoder();
  VoiceEncoder(const VoiceEncoder&) = delete;
  VoiceEncoder& operator=(const VoiceEncoder&) = delete;

  // One block (kBlockSamples) into out; the packet's size, or below 0 on error.
  int Encode(const Sample* block, std::uint8_t* out, int capacity);

 private:
  OpusEncoder* m_encoder = nullptr;
};

class VoiceDecoder {
 public:
  VoiceDecoder();
  ~VoiceDecoder();
  VoiceDecoder(const VoiceDecoder&) = delete;
  VoiceDecoder& operator=(const VoiceDecoder&) = delete;

  // One packet into one block (kBlockSamples); false when it does not decode
  // to exactly one block (out is then silence).
  bool Decode(const std::uint8_t* packet, int bytes, Sample* out);
  // One block that stands in for a lost packet.
  void Conceal(Sample* out);

 private:
  OpusDecoder* m_decoder = nullptr;
};

}  // namespace audioterm
