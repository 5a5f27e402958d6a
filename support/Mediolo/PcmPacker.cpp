#include "PcmPacker.h"

#include <algorithm>

namespace mediolo {

PcmPacker::PcmPacker(std::size_t packetBytes, std::size_t frameBytes)
    : m_packetBytes(std::max(frameBytes, packetBytes - packetBytes % std::max<std::size_t>(frameBytes, 1))) {}

std::size_t PcmPacker::PacketsFor(std::size_t size) const { return (Fill() + size) / m_packetBytes; }

void PcmPacker::Append(const uint8_t* data, std::size_t size, int64_t timeMs, std::vector<PcmPacket>& out) {
  while (size > 0) {
    if (m_current.bytes.empty()) {
      m_current.bytes.reserve(m_packetBytes);
      m_current.timeMs = timeMs;
    }
    const std::size_t take = std::min(size, m_packetBytes - m_current.bytes.size());
    m_current.bytes.insert(m_current.bytes.end(), data, data + take);
    data += take;
    size -= take;
    if (m_current.bytes.size() == m_packetBytes) {
      out.push_back(std::move(m_current));
      m_current = PcmPacket{};
    }
  }
}

std::optional<PcmPacket> PcmPacker::TakePartial() {
  if (m_current.bytes.empty()) return std::nullopt;
  PcmPacket partial = std::move(m_current);
  m_current = PcmPacket{};
  return partial;
}

}  // namespace mediolo
