#pragma once

// The packet of an audio channel, the same both ways: the sender's user id
// (signed 64-bit little-endian) followed by one voice block of the audio
// term. Nothing else frames it.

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
bool ReadAudioPacket(const char* data, int length, AudioPacket& packet);
// The sender id, then the block.
std::string MakeAudioPacket(std::int64_t sender, const void* block, int bytes);

}  // namespace sonvex
