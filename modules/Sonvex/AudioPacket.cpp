/*
 * Converts between an audio channel's packet and its sender id and voice block, byte by byte, so
 * the host's byte order does not matter.
 */
#include "AudioPacket.h"

namespace sonvex {

// The block is not copied: packet.block points into data and lives only as long. Exactly 8 bytes
// give an empty block.
bool ReadAudioPacket(const char* data, int length, AudioPacket& packet) {
  if (data == nullptr || length < kSenderBytes) return false;
  std::uint64_t sender = 0;
  for (int i = kSenderBytes - 1; i >= 0; --i) sender = (sender << 8) | static_cast<unsigned char>(data[i]);
  packet.sender = static_cast<std::int64_t>(sender);
  packet.block = data + kSenderBytes;
  packet.blockBytes = length - kSenderBytes;
  return true;
}

// Sender 261 starts the packet with bytes 5, 1 and six zeros.
std::string MakeAudioPacket(std::int64_t sender, const void* block, int bytes) {
  std::string packet(static_cast<std::size_t>(kSenderBytes), '\0');
  const auto bits = static_cast<std::uint64_t>(sender);
  for (int i = 0; i < kSenderBytes; ++i) packet[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
  if (block != nullptr && bytes > 0) packet.append(static_cast<const char*>(block), static_cast<std::size_t>(bytes));
  return packet;
}

}  // namespace sonvex
