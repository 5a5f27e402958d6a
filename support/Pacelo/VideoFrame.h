#pragma once

#include <cstdint>
#include <map>

#include "VideoPacket.h"

namespace pacelo {

// Bytes a queued packet counts for: header and payload.
inline int PacketBytes(const VideoPacket* packet) { return kVideoPacketHeaderSize + packet->dl; }

// One frame of a GOP: its packets ordered by ps. Owned by its GOP and used
// under the flow's lock only.
class CVideoFrame {
 public:
  explicit CVideoFrame(std::uint32_t number);
  // Frees the packets still held.
  ~CVideoFrame();
  CVideoFrame(const CVideoFrame&) = delete;
  CVideoFrame& operator=(const CVideoFrame&) = delete;

  // Takes the packet over; false when the frame already holds its ps.
  bool Add(VideoPacket* packet);
  // The packet with the lowest ps, now the caller's; marks the frame started.
  // Null when the frame holds none.
  VideoPacket* TakeFirst();
  // Frees every packet held and gives the bytes freed.
  int FreeAll();

  std::uint32_t Number() const { return m_number; }
  int Size() const { return m_size; }
  bool Started() const { return m_started; }
  std::size_t PacketCount() const { return m_packets.size(); }

 private:
  std::map<std::uint16_t, VideoPacket*> m_packets;
  int m_size = 0;
  std::uint32_t m_number;
  // Set when the first packet went out: the frame is never dropped after that.
  bool m_started = false;
};

}  // namespace pacelo
