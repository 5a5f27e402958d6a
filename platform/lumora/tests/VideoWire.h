#pragma once

// The video module's side of the wire, for the engine's tests, its fuzz
// target and its benchmark: a sample the engine sent becomes a video packet
// (the 57-byte header and the payload, as the module's transport writes it),
// and a packet becomes a sample again (as the module's receive path builds
// it). dr crosses inverted, as on the wire.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VideoPacket.h"
#include "lumora/MediaSample.h"

namespace lumora::wire {

inline std::vector<std::uint8_t> PacketOf(IMediaSampleEx* sample, std::uint32_t format) {
  const std::int32_t length = sample->GetActualDataLength();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kVideoPacketHeaderSize) +
                                  static_cast<std::size_t>(length));
  VideoPacket header{};
  header.dl = length;
  header.typ = static_cast<std::uint8_t>(sample->GetFrameType());
  header.gop = sample->GetGop();
  header.fir = static_cast<std::uint8_t>(sample->GetFir());
  header.dis = sample->IsDiscontinuity() == S_OK;
  header.syn = sample->IsSyncPoint() == S_OK;
  header.pre = sample->IsPreroll() == S_OK;
  header.dr = static_cast<std::uint8_t>(sample->IsDr());
  header.ps = sample->GetPs();
  header.pn = sample->GetPn();
  header.siz = sample->GetSiz();
  header.fmt = static_cast<std::int32_t>(format);
  REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  header.tstart = start;
  header.tend = stop;
  std::int64_t mediaStart = 0, mediaStop = 0;
  sample->GetMediaTime(&mediaStart, &mediaStop);
  header.mtstart = mediaStart;
  header.mtend = mediaStop;
  std::memcpy(bytes.data(), &header, kVideoPacketHeaderSize);
  std::uint8_t* data = nullptr;
  sample->GetPointer(&data);
  if (length > 0) std::memcpy(bytes.data() + kVideoPacketHeaderSize, data, static_cast<std::size_t>(length));
  return bytes;
}

inline VideoPacket HeaderOf(const std::vector<std::uint8_t>& packet) {
  VideoPacket header{};
  std::memcpy(&header, packet.data(), kVideoPacketHeaderSize);
  return header;
}

// Null for a packet shorter than its header or whose dl does not fit, as the
// module drops those; the caller releases the sample.
inline LumoMediaSample* SampleOf(const std::uint8_t* packet, std::size_t length) {
  if (length < static_cast<std::size_t>(kVideoPacketHeaderSize)) return nullptr;
  VideoPacket header{};
  std::memcpy(&header, packet, kVideoPacketHeaderSize);
  if (header.dl <= 0 || static_cast<std::size_t>(header.dl) > length - kVideoPacketHeaderSize) return nullptr;
  void* payload = std::malloc(static_cast<std::size_t>(header.dl));
  if (!payload) return nullptr;
  std::memcpy(payload, packet + kVideoPacketHeaderSize, static_cast<std::size_t>(header.dl));
  auto* sample = new LumoMediaSample(0);
  sample->SetBuffer(payload, header.dl);
  REFERENCE_TIME start = header.tstart, stop = header.tend;
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(header.syn != 0);
  sample->SetPreroll(header.pre != 0);
  sample->SetActualDataLength(header.dl);
  sample->SetDiscontinuity(header.dis != 0);
  std::int64_t mediaStart = header.mtstart, mediaStop = header.mtend;
  sample->SetMediaTime(&mediaStart, &mediaStop);
  sample->SetFrameType(header.typ);
  sample->SetDr(header.dr != 0);
  sample->SetPs(header.ps);
  sample->SetPn(header.pn);
  sample->SetGop(header.gop);
  sample->SetSiz(header.siz);
  sample->SetFir(header.fir);
  return sample;
}

}  // namespace lumora::wire
