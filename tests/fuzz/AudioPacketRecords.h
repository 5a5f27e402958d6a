#pragma once

// The input of fuzz_audio_packet: audio packets as records, each a 16-bit
// little-endian length and that many bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace palvo::fuzz {

inline void AppendRecord(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& block) {
  out.push_back(static_cast<std::uint8_t>(block.size()));
  out.push_back(static_cast<std::uint8_t>(block.size() >> 8));
  out.insert(out.end(), block.begin(), block.end());
}

// Calls each(block, bytes) for every whole record; a cut last record is
// handed over as far as it goes.
template <typename Each>
void ForEachRecord(const std::uint8_t* data, std::size_t size, Each each) {
  std::size_t at = 0;
  while (at + 2 <= size) {
    std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at += 2;
    if (length > size - at) length = size - at;
    each(data + at, length);
    at += length;
  }
}

}  // namespace palvo::fuzz
