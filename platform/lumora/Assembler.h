#pragma once

// Reassembly of received frames from their packets. Packets are peer input:
// one whose sizes do not add up is dropped, never read past its end; a frame
// that misses a packet (or a whole frame missing from a GOP) is lost, and
// frames are then skipped until the next key frame, which the decoder can
// start from.

#include <cstdint>
#include <map>
#include <vector>

namespace lumora {

// The most bytes one frame may claim: a 4096 x 4096 key frame of a high
// bit rate fits many times over.
inline constexpr std::int32_t kMaxFrameBytes = 8 * 1024 * 1024;

// The header fields of one packet and its payload.
struct PacketView {
  int typ = 0;  // 0 key frame, 1 reference frame, 2 droppable frame
  std::uint16_t gop = 0;
  std::uint16_t ps = 0;
  std::uint16_t pn = 0;
  std::int32_t siz = 0;
  std::int64_t time = 0;  // start time, tells frames of equal numbers apart
  const std::uint8_t* data = nullptr;
  std::int32_t length = 0;
};

struct AssemblerCounters {
  std::int64_t malformed = 0;
  std::int64_t duplicates = 0;
  std::int64_t complete = 0;
  std::int64_t lost = 0;
  std::int64_t skipped = 0;
};

class FrameAssembler {
 public:
  enum class Result {
    Dropped,  // the packet went (malformed, a repeat)
    Pending,  // kept: its frame is not whole yet
    Skipped,  // its frame is whole but cannot be decoded before a key frame
    Frame,    // its frame is whole: Frame() holds it
  };

  Result Add(const PacketView& packet);
  // The last whole frame's bytes and type, valid until the next Add.
  const std::vector<std::uint8_t>& Frame() const { return m_frame; }
  int FrameType() const { return m_frameType; }
  // The decoder lost its way: wait for a key frame.
  void WaitForKeyFrame() { m_waitKey = true; }
  const AssemblerCounters& Counters() const { return m_counters; }

 private:
  struct Pending {
    int typ = 0;
    std::uint16_t gop = 0;
    std::uint16_t pn = 0;
    std::int32_t siz = 0;
    std::int64_t time = 0;
    std::int64_t bytes = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> packets;
    bool Matches(const PacketView& p) const {
      return p.typ == typ && p.gop == gop && p.pn == pn && p.siz == siz && p.time == time;
    }
  };

  void Start(const PacketView& packet);
  void Lose();

  bool m_active = false;
  Pending m_pending;
  bool m_haveGop = false;
  std::uint16_t m_lastGop = 0;
  bool m_waitKey = true;
  std::vector<std::uint8_t> m_frame;
  int m_frameType = 0;
  AssemblerCounters m_counters;
};

}  // namespace lumora
