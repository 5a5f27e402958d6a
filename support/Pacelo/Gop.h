#pragma once

#include <cstdint>
#include <map>

#include "VideoFrame.h"
#include "VideoPacket.h"

namespace pacelo {

// One group of pictures: frames of type 0 and 1 in the first map, type 2 in
// the second, each ordered by frame number. Owned by its queue and used under
// the flow's lock only.
class CGop {
 public:
  using FrameMap = std::map<std::uint32_t, CVideoFrame>;
  static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;
  // Drop levels the queue walks through, in this order; only kDropTail drops.
  static constexpr int kDropLevels[] = {4, 3, 2, 1};
  static constexpr int kDropTail = 2;

  CGop() = default;
  CGop(const CGop&) = delete;
  CGop& operator=(const CGop&) = delete;

  // Takes the packet over; false (and the packet stays the caller's) for an
  // unknown frame type, a frame at or above its map's limit or a duplicate ps.
  bool Add(VideoPacket* packet);
  // The next packet in send order, now the caller's; null when none is held.
  VideoPacket* TakePacket();
  // Drops up to target bytes at the given level and gives the bytes dropped.
  int Drop(int level, int target);

  int Size() const { return m_size; }
  std::uint32_t FirstLimit() const { return m_firstLimit; }
  std::uint32_t SecondLimit() const { return m_secondLimit; }
  std::uint32_t KeepFloor() const { return m_keepFloor; }
  const FrameMap& FirstFrames() const { return m_first; }
  const FrameMap& SecondFrames() const { return m_second; }

 private:
  FrameMap m_first;
  FrameMap m_second;
  // A packet whose frame number is at or above its map's limit is refused:
  // once a frame was dropped, its late packets and those of newer frames
  // would only make a broken picture.
  std::uint32_t m_firstLimit = kNoLimit;
  std::uint32_t m_secondLimit = kNoLimit;
  int m_size = 0;
  // Frames numbered at or below this are never dropped (a partly sent frame).
  std::uint32_t m_keepFloor = 0;
};

}  // namespace pacelo
