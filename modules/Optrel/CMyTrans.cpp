/*
 * Flattens an encoded sample into one packet block, header first and payload behind it, while the
 * transport entry passes the engine's samples on to the module together with their channel and
 * format.
 */
#include "CMyTrans.h"

#include <cstring>

#include "Optrel.h"

namespace optrel {

VideoPacket* BuildVideoPacket(IMediaSampleEx& sample, std::uint32_t format) {
  const std::int32_t length = sample.GetActualDataLength();
  std::uint8_t* data = nullptr;
  // A sample of length 0 skips these checks and becomes a packet of header alone. For a longer one
  // the length is compared with the buffer first, so the copy below cannot read past its end.
  if (length > 0 && (length > sample.GetSize() || sample.GetPointer(&data) != S_OK || !data)) return nullptr;
  VideoPacket* packet = AllocVideoPacket(length);
  if (!packet) return nullptr;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  sample.GetTime(&start, &stop);
  std::int64_t mediaStart = 0;
  std::int64_t mediaStop = 0;
  sample.GetMediaTime(&mediaStart, &mediaStop);
  packet->tstart = start;
  packet->tend = stop;
  packet->mtstart = mediaStart;
  packet->mtend = mediaStop;
  packet->syn = sample.IsSyncPoint() == S_OK ? 1 : 0;
  packet->pre = sample.IsPreroll() == S_OK ? 1 : 0;
  packet->dis = sample.IsDiscontinuity() == S_OK ? 1 : 0;
  packet->dl = length;
  packet->typ = static_cast<std::uint8_t>(sample.GetFrameType());
  packet->dr = static_cast<std::uint8_t>(sample.IsDr());
  packet->ps = sample.GetPs();
  packet->pn = sample.GetPn();
  packet->gop = sample.GetGop();
  packet->seq = 0;
  packet->siz = sample.GetSiz();
  // The mask keeps the low eight bits: 0x1FF is stored as 0xFF.
  packet->fir = static_cast<std::uint8_t>(sample.GetFir() & 0xFF);
  packet->fmt = static_cast<std::int32_t>(format);
  if (length > 0) std::memcpy(VideoPacketPayload(packet), data, static_cast<std::size_t>(length));
  return packet;
}

int CMyTrans::SendPacket(int channel, IMediaSampleEx* sample, int, std::uint32_t format, int) {
  if (!sample) return 0;
  m_module.OnEncodedPacket(channel, *sample, format);
  return 0;
}

}  // namespace optrel
