#pragma once

// The voice block that terms exchange: a version byte, the block number
// (32-bit little-endian, one per 20 ms block sent, wrapping), then one Opus
// packet of exactly one block. Blocks come from other clients, so a block is
// checked whole before any decoder or jitter buffer sees it.

#include <cstdint>

namespace audioterm {

inline constexpr std::uint8_t kVoiceBlockVersion = 1;
inline constexpr int kVoiceHeaderBytes = 5;
// Opus's own limit for the packet of one frame.
inline constexpr int kMaxOpusBytes = 1275;
// Don't handle blocks larger than this: a header and the largest Opus packet.
inline constexpr int kMaxVoiceBlockBytes = kVoiceHeaderBytes + kMaxOpusBytes;

enum class VoiceBlockError { None, TooShort, TooLong, BadVersion, BadOpus, WrongDuration };

struct VoiceBlockView {
  std::uint32_t number = 0;
  const std::uint8_t* opus = nullptr;
  int opusBytes = 0;
};

// Writes the header for block number into out (kVoiceHeaderBytes).
void WriteVoiceHeader(std::uint8_t* out, std::uint32_t number);

// Checks a received block: size, version, Opus framing and a duration of one
// block. On None, view points into data.
VoiceBlockError CheckVoiceBlock(const void* data, int bytes, VoiceBlockView& view);

const char* DescribeVoiceBlockError(VoiceBlockError error);

}  // namespace audioterm
