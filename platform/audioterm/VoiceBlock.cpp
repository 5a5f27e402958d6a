/*
 * Writes the header that precedes an Opus packet and checks whole received blocks. The check runs
 * its size and version tests first, then lets Opus parse the packet, and fills view only once
 * everything has passed. The view borrows from data without copying, so data must outlive it.
 */
#include "VoiceBlock.h"

#include <opus/opus.h>

#include "audioterm/AudioFormat.h"

namespace audioterm {

void WriteVoiceHeader(std::uint8_t* out, std::uint32_t number) {
  out[0] = kVoiceBlockVersion;
  // Shifting fixes the byte order on any machine: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

VoiceBlockError CheckVoiceBlock(const void* data, int bytes, VoiceBlockView& view) {
  // A bare header is refused too, since it holds no packet.
  if (!data || bytes <= kVoiceHeaderBytes) return VoiceBlockError::TooShort;
  if (bytes > kMaxVoiceBlockBytes) return VoiceBlockError::TooLong;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p[0] != kVoiceBlockVersion) return VoiceBlockError::BadVersion;
  const std::uint8_t* opus = p + kVoiceHeaderBytes;
  const int opusBytes = bytes - kVoiceHeaderBytes;
  unsigned char toc = 0;
  // An Opus packet holds at most 48 frames (120 ms of 2.5 ms each).
  const unsigned char* frames[48];
  opus_int16 sizes[48];
  if (opus_packet_parse(opus, opusBytes, &toc, frames, sizes, nullptr) <= 0) return VoiceBlockError::BadOpus;
  // Valid framing says nothing about duration: a 60 ms packet parses but counts 960 samples, not
  // 320.
  if (opus_packet_get_nb_samples(opus, opusBytes, kSampleRate) != kBlockSamples)
    return VoiceBlockError::WrongDuration;
  // Widening before the shift keeps a high top byte out of a signed int's sign bit.
  view.number = static_cast<std::uint32_t>(p[1]) | static_cast<std::uint32_t>(p[2]) << 8 |
                static_cast<std::uint32_t>(p[3]) << 16 | static_cast<std::uint32_t>(p[4]) << 24;
  view.opus = opus;
  view.opusBytes = opusBytes;
  return VoiceBlockError::None;
}

const char* DescribeVoiceBlockError(VoiceBlockError error) {
  switch (error) {
    case VoiceBlockError::None:
      return "ok";
    case VoiceBlockError::TooShort:
      return "shorter than a header and a packet";
    case VoiceBlockError::TooLong:
      return "longer than the largest block";
    case VoiceBlockError::BadVersion:
      return "unknown block version";
    case VoiceBlockError::BadOpus:
      return "not an Opus packet";
    case VoiceBlockError::WrongDuration:
      return "not one 20 ms block";
  }
  return "unknown";
}

}  // namespace audioterm
