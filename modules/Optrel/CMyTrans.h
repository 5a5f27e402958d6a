#pragma once

// The video module's transport: the engine hands it every encoded packet of
// a sending capture channel (Quarv_Transport::SendPacket, on the channel's
// capture thread); it writes the 57-byte video packet header in front of
// the payload and gives the packet to the module, which sends it on every
// connection that carries the channel's device.
//
// The header (VideoPacket.h, little-endian and packed) is written field by
// field from the sample: dl its actual data length, typ, gop, ps, pn, siz,
// fir's low byte, the sync-point, preroll and discontinuity flags as 1 or 0,
// dr the raw answer of the sample's IsDr (0 when the flag is set, 1 when it
// is clear: the receiver sets the flag for a non-zero byte, so it crosses
// inverted), fmt the stream's format word, the start and end times and the
// media times; seq is 0 until each connection writes its own.

#include <cstdint>

#include "VideoPacket.h"
#include "lumora/Lumora.h"

class COptrel;

namespace optrel {

// A packet block (AllocVideoPacket) with the header and a copy of the
// sample's payload; null for a negative length, a length beyond the
// sample's buffer, a sample without data, or when memory runs out.
VideoPacket* BuildVideoPacket(IMediaSampleEx& sample, std::uint32_t format);

class CMyTrans final : public Quarv_Transport {
 public:
  explicit CMyTrans(COptrel& module) : m_module(module) {}
  // Always 0.
  int SendPacket(int channel, IMediaSampleEx* sample, int reserved1, std::uint32_t format,
                 int reserved2) override;

 private:
  COptrel& m_module;
};

}  // namespace optrel
