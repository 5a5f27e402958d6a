#include "Assembler.h"

#include <cstring>

namespace lumora {

FrameAssembler::Result FrameAssembler::Add(const PacketView& p) {
  const bool sane = p.data != nullptr && p.length > 0 && p.typ >= 0 && p.typ <= 2 && p.pn > 0 &&
                    p.ps < p.pn && p.siz > 0 && p.siz <= kMaxFrameBytes && p.length <= p.siz && p.pn <= p.siz;
  if (!sane) {
    ++m_counters.malformed;
    return Result::Dropped;
  }
  if (m_active && !m_pending.Matches(p)) {
    // Another frame began before this one was whole.
    Lose();
  } else if (!m_active && m_haveGop && m_pending.Matches(p)) {
    // A late repeat of the frame finished last.
    ++m_counters.duplicates;
    return Result::Dropped;
  }
  if (!m_active) Start(p);
  if (m_pending.packets.count(p.ps) != 0) {
    ++m_counters.duplicates;
    return Result::Dropped;
  }
  if (m_pending.bytes + p.length > m_pending.siz) {
    ++m_counters.malformed;
    return Result::Dropped;
  }
  m_pending.packets.emplace(p.ps, std::vector<std::uint8_t>(p.data, p.data + p.length));
  m_pending.bytes += p.length;
  if (m_pending.packets.size() < m_pending.pn) return Result::Pending;

  m_active = false;
  if (m_pending.bytes != m_pending.siz) {
    // Every packet came, yet they hold less than the frame claimed.
    ++m_counters.malformed;
    Lose();
    return Result::Dropped;
  }
  ++m_counters.complete;
  if (m_waitKey && m_pending.typ != 0) {
    ++m_counters.skipped;
    m_pending.packets.clear();
    return Result::Skipped;
  }
  m_waitKey = false;
  m_frame.clear();
  m_frame.reserve(static_cast<std::size_t>(m_pending.siz));
  for (const auto& [ps, payload] : m_pending.packets)
    m_frame.insert(m_frame.end(), payload.begin(), payload.end());
  m_frameType = m_pending.typ;
  m_pending.packets.clear();
  return Result::Frame;
}

void FrameAssembler::Start(const PacketView& p) {
  // Frames of a GOP are numbered from 0 (its key frame) on: a gap means a
  // whole frame went missing on the way.
  if (m_haveGop && p.gop != 0 && p.gop != static_cast<std::uint16_t>(m_lastGop + 1)) {
    ++m_counters.lost;
    m_waitKey = true;
  }
  m_haveGop = true;
  m_lastGop = p.gop;
  m_active = true;
  m_pending.typ = p.typ;
  m_pending.gop = p.gop;
  m_pending.pn = p.pn;
  m_pending.siz = p.siz;
  m_pending.time = p.time;
  m_pending.bytes = 0;
  m_pending.packets.clear();
}

void FrameAssembler::Lose() {
  ++m_counters.lost;
  m_waitKey = true;
  m_active = false;
  m_pending.packets.clear();
}

}  // namespace lumora
