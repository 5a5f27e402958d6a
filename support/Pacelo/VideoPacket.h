#pragma once

// The video packet: a 57-byte header immediately followed by dl payload bytes,
// all little-endian, no padding. The video module fixes this layout for the
// whole system; the flow control reads dl, typ, gop and ps.
//
// Ownership: a packet is one block from AllocVideoPacket. Whoever owns it frees
// it with FreeVideoPacket: the flow for a packet it accepted, the caller for a
// packet that Push refused or that Pop returned.

#include <cstdint>
#include <cstdlib>

struct __attribute__((packed)) VideoPacket {
  std::int32_t dl;    // payload length in bytes
  std::uint8_t typ;   // frame type 0, 1 or 2
  std::uint16_t gop;  // frame number within its GOP; 0 with ps 0 starts a GOP
  std::uint8_t seq;
  std::uint8_t fir;
  std::uint8_t dis;
  std::uint8_t syn;
  std::uint8_t pre;
  std::uint8_t dr;
  std::uint16_t ps;  // packet number within its frame
  std::uint16_t pn;
  std::int32_t siz;
  std::int32_t fmt;
  std::int64_t tstart;
  std::int64_t tend;
  std::int64_t mtstart;
  std::int64_t mtend;
};

inline constexpr int kVideoPacketHeaderSize = 57;
static_assert(sizeof(VideoPacket) == kVideoPacketHeaderSize, "the header is 57 bytes on the wire");

// Payload bytes of a packet.
inline unsigned char* VideoPacketPayload(VideoPacket* packet) {
  return reinterpret_cast<unsigned char*>(packet) + kVideoPacketHeaderSize;
}

// A zeroed header with dl set, followed by room for the payload; null for a
// negative length or when memory runs out.
inline VideoPacket* AllocVideoPacket(std::int32_t payloadLength) {
  if (payloadLength < 0) return nullptr;
  auto* packet = static_cast<VideoPacket*>(std::calloc(
      1, static_cast<std::size_t>(kVideoPacketHeaderSize) + static_cast<std::size_t>(payloadLength)));
  if (packet != nullptr) packet->dl = payloadLength;
  return packet;
}

inline void FreeVideoPacket(VideoPacket* packet) { std::free(packet); }
