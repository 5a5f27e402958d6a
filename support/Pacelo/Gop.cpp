/*
 * Files incoming packets into frames, hands them back in send order and cuts unsent frames off the
 * tail. m_size follows each packet in and out, so it stays the sum of both maps' frame sizes.
 * Taking a packet marks its frame started, which later stops a drop at that frame, while a drop
 * lowers the limits that adding checks.
 */
#include "Gop.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "palvo/Log.h"

namespace pacelo {
namespace {

// The lowest-numbered frame that still holds packets, or null.
CVideoFrame* FirstWithPackets(CGop::FrameMap& frames) {
  // Emptied frames stay in the map with their started mark, so they have to be skipped here.
  for (auto& [number, frame] : frames) {
    if (frame.Size() != 0) return &frame;
  }
  return nullptr;
}

}  // namespace

bool CGop::Add(VideoPacket* packet) {
  FrameMap* frames = nullptr;
  std::uint32_t limit = kNoLimit;
  switch (packet->typ) {
    case 0:
    case 1:
      frames = &m_first;
      limit = m_firstLimit;
      break;
    case 2:
      frames = &m_second;
      limit = m_secondLimit;
      break;
    default:
      PALVO_LOG_ERROR("Frame type error %u", static_cast<unsigned>(packet->typ));
      return false;
  }
  const std::uint32_t number = packet->gop;
  if (number >= limit) return false;

  CVideoFrame* frame = nullptr;
  try {
    frame = &frames->try_emplace(number, number).first->second;
  } catch (const std::bad_alloc&) {
    PALVO_LOG_ERROR("No memory!");
    return false;
  }
  if (!frame->Add(packet)) return false;
  m_size += PacketBytes(packet);
  return true;
}

VideoPacket* CGop::TakePacket() {
  if (m_size == 0) {
    PALVO_LOG_ERROR("GetPacket from empty GOP");
    return nullptr;
  }
  CVideoFrame* first = FirstWithPackets(m_first);
  CVideoFrame* second = FirstWithPackets(m_second);
  // Send order is by frame number; on a tie the type-2 frame goes first.
  CVideoFrame* frame = second;
  if (first != nullptr && (second == nullptr || first->Number() < second->Number())) frame = first;

  VideoPacket* packet = frame != nullptr ? frame->TakeFirst() : nullptr;
  if (packet == nullptr) {
    PALVO_LOG_ERROR("NULL == pPacket");
    return nullptr;
  }
  m_size -= PacketBytes(packet);
  return packet;
}

int CGop::Drop(int level, int target) {
  if (level < 1 || level > 4) {
    PALVO_LOG_ERROR("Level of flow control error");
    return 0;
  }
  if (level != kDropTail) return 0;

  int dropped = 0;
  while (!m_first.empty() && dropped < target) {
    const auto newest = std::prev(m_first.end());
    CVideoFrame& frame = newest->second;
    // The floor starts at 0, so frame 0 is never dropped and the limit set below is at least 1.
    if (frame.Number() <= m_keepFloor) break;
    if (frame.Started()) {
      m_keepFloor = frame.Number();
      break;
    }
    // Walking down from the newest leaves the lowest dropped number here: dropping 9 to 3 gives 3,
    // and the type-2 limit becomes 2.
    m_firstLimit = frame.Number();
    // Whole frames go, so the sum may pass the target: for 50100 bytes, 41 frames of 1250 are
    // freed, 51250 bytes.
    dropped += frame.FreeAll();
    m_first.erase(newest);
  }
  // Type-2 packets from one frame before the dropped tail on are refused too.
  m_secondLimit = std::min(m_secondLimit, m_firstLimit - 1);
  m_size -= dropped;
  return dropped;
}

}  // namespace pacelo
