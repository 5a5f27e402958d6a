#pragma once

// The packet of an audio channel, the same both ways: the sender's user id
// (signed 64-bit little-endian) followed by one voice block of the audio
// term. Nothing else frames it. Header only: the module, its fuzz target
// and the end-to-end tests read and write packets alike.

#include <cstdint>
#include <string>

namespace sonvex {

inline constexpr int kSenderBytes = 8;

struct AudioPacket {
  std::int64_t sender = 0;
  const char* block = nullptr;
  int blockBytes = 0;
};

// A packet shorter than the sender id is no packet: false.
inline bool ReadAudioPacket(const char* data, int length, AudioPacket& packet) {
  if (data == nullptr || length < kSenderBytes) return false;
  std::uint64_t sender = 0;
  for (int i = kSenderBytes - 1; i >= 0; --i) sender = (sender << 8) | static_cast<unsigned char>(data[i]);
  packet.sender = static_cast<std::int64_t>(sender);
  packet.block = data + kSenderBytes;
  packet.blockBytes = length - kSenderBytes;
  return true;
}

// The sender id, then the block.
inline std::string MakeAudioPacket(std::int64_t sender, const void* block, int bytes) {
  std::string packet(static_cast<std::size_t>(kSenderBytes), '\0');
  const auto bits = static_cast<std::uint64_t>(sender);
  for (int i = 0; i < kSenderBytes; ++i)
    packet[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
  if (block != nullptr && bytes > 0)
    packet.append(static_cast<const char*>(block), static_cast<std::size_t>(bytes));
  return packet;
}

}  // namespace sonvex
