#pragma once

// The frame of every TCP link: a u32 big-endian payload length, a u8 kind,
// then the payload.

#include <cstddef>
#include <cstdint>

namespace netio {

inline constexpr std::size_t kFrameHeaderSize = 5;
// Don't accept frames larger than this: no message of the system comes near
// it, so a longer one is a broken or hostile peer.
inline constexpr std::uint32_t kMaxFramePayload = 16u << 20;

inline constexpr std::uint8_t kFrameKindFirst = 1;   // IO_EVENT_READ_OK
inline constexpr std::uint8_t kFrameKindSecond = 2;  // IO_EVENT_READ2_OK

struct FrameHeader {
  std::uint32_t length;
  std::uint8_t kind;
};

inline void EncodeFrameHeader(std::uint32_t length, std::uint8_t kind, unsigned char out[kFrameHeaderSize]) {
  out[0] = static_cast<unsigned char>(length >> 24);
  out[1] = static_cast<unsigned char>(length >> 16);
  out[2] = static_cast<unsigned char>(length >> 8);
  out[3] = static_cast<unsigned char>(length);
  out[4] = kind;
}

inline FrameHeader DecodeFrameHeader(const unsigned char in[kFrameHeaderSize]) {
  return FrameHeader{(std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
                         (std::uint32_t{in[2]} << 8) | std::uint32_t{in[3]},
                     in[4]};
}

// What the start of a framed byte stream holds: a whole frame (its header
// read), too few bytes for one yet, or a header the link refuses (a payload
// over kMaxFramePayload, or a kind other than the two), which ends the link.
struct FrameCut {
  enum Result { kIncomplete, kFrame, kRefused } result;
  FrameHeader header;
};

inline FrameCut CutFrame(const char* data, std::size_t size) {
  if (size < kFrameHeaderSize) return {FrameCut::kIncomplete, {}};
  const FrameHeader header = DecodeFrameHeader(reinterpret_cast<const unsigned char*>(data));
  if (header.length > kMaxFramePayload || (header.kind != kFrameKindFirst && header.kind != kFrameKindSecond))
    return {FrameCut::kRefused, header};
  if (size - kFrameHeaderSize < header.length) return {FrameCut::kIncomplete, header};
  return {FrameCut::kFrame, header};
}

}  // namespace netio
