#include "VideoFrame.h"

#include "palvo/Log.h"

namespace pacelo {

CVideoFrame::CVideoFrame(std::uint32_t number) : m_number(number) {}

CVideoFrame::~CVideoFrame() { FreeAll(); }

bool CVideoFrame::Add(VideoPacket* packet) {
  // A copy: the packed header's field may sit at an odd address, and the
  // map takes its key by reference.
  const std::uint16_t sequence = packet->ps;
  const auto [it, inserted] = m_packets.try_emplace(sequence, packet);
  if (!inserted) return false;
  m_size += PacketBytes(packet);
  return true;
}

VideoPacket* CVideoFrame::TakeFirst() {
  if (m_packets.empty()) return nullptr;
  const auto first = m_packets.begin();
  VideoPacket* packet = first->second;
  m_packets.erase(first);
  m_started = true;
  m_size -= PacketBytes(packet);
  if (m_size < 0) PALVO_LOG_ERROR("m_nFrameSize = %d", m_size);
  return packet;
}

int CVideoFrame::FreeAll() {
  int freed = 0;
  for (auto& [ps, packet] : m_packets) {
    freed += PacketBytes(packet);
    FreeVideoPacket(packet);
  }
  m_packets.clear();
  m_size -= freed;
  if (m_size != 0) PALVO_LOG_ERROR("m_nFrameSize=%d", m_size);
  m_size = 0;
  return freed;
}

}  // namespace pacelo
