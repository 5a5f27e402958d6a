#pragma once

// Gathers pushed PCM into fixed-size packets for the audio encoder thread.
// Not thread-safe: the engine calls it under its queue lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mediolo {

struct PcmPacket {
  std::vector<uint8_t> bytes;
  // Engine time (ms) of the push that delivered the packet's first byte.
  int64_t timeMs = 0;
};

class PcmPacker {
 public:
  // packetBytes is cut down to whole sample frames of frameBytes each, so a
  // packet never splits one sample of one channel from the others.
  PcmPacker(std::size_t packetBytes, std::size_t frameBytes);

  std::size_t PacketBytes() const { return m_packetBytes; }
  // Bytes held in the packet being filled.
  std::size_t Fill() const { return m_current.bytes.size(); }
  // Full packets that appending size bytes would complete.
  std::size_t PacketsFor(std::size_t size) const;

  // Appends the bytes; every packet they complete is moved to out.
  void Append(const uint8_t* data, std::size_t size, int64_t timeMs, std::vector<PcmPacket>& out);
  // The partly filled packet (the recording's tail), if any bytes are held.
  std::optional<PcmPacket> TakePartial();

 private:
  std::size_t m_packetBytes;
  PcmPacket m_current;
};

}  // namespace mediolo
