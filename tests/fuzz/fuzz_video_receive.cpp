// Fuzz target for the video engine's receive path: a byte stream cut into
// video packets (the 57-byte header, then dl payload bytes), each turned
// into a sample as the video module's receive path does and handed to a
// remote channel that shows a surface: reassembly, the H.264 decoder and
// the drawing.
//
// Beyond "no crash, no leak": every sample is counted, no more frames are
// whole than samples came, no picture is drawn that was not decoded, and
// nothing beyond 4096 x 4096 reaches the surface.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "VideoWire.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"

namespace {

using palvo::fuzz::Check;

struct Receiver {
  Receiver() {
    engine = QuarvLumora::Create();
    base = LumoBase::GetInterface(engine);
    network = LumoNetwork::GetInterface(engine);
    Check(base->Init() == 0, "the engine does not start");
  }
  QuarvLumora* engine = nullptr;
  LumoBase* base = nullptr;
  LumoNetwork* network = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  // One engine for the run: making one per input would measure its set-up.
  static Receiver receiver;
  int channel = -1;
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  Check(receiver.base->Lumo_CreateRemoteChannel(channel) == 0, "no remote channel");
  Check(receiver.base->Lumo_ConstructRemotePlayout(channel, 0, false, 0) == 0, "no remote playout");
  Check(receiver.base->Lumo_StartRemotePlayout(channel, surface) == 0, "the playout does not start");

  std::int64_t handed = 0;
  std::size_t at = 0;
  while (size - at >= static_cast<std::size_t>(kVideoPacketHeaderSize)) {
    VideoPacket header;
    std::memcpy(&header, data + at, kVideoPacketHeaderSize);
    const std::size_t left = size - at - kVideoPacketHeaderSize;
    const std::size_t payload = header.dl > 0 ? std::min(static_cast<std::size_t>(header.dl), left) : 0;
    // A copy of exactly the packet, so that ASan sees any read past it.
    const std::vector<std::uint8_t> packet(data + at, data + at + kVideoPacketHeaderSize + payload);
    at += kVideoPacketHeaderSize + payload;
    // As the module drops them: no payload, or a dl the packet does not hold.
    LumoMediaSample* sample = lumora::wire::SampleOf(packet.data(), packet.size());
    if (!sample) continue;
    receiver.network->Lumo_ReceiveMediaSampleEx(channel, sample, sample->GetPs(), 0);
    sample->Release();
    ++handed;
  }

  lumora::testhooks::ReceiveCounters counters;
  Check(lumora::testhooks::GetReceiveCounters(receiver.engine, channel, counters), "the channel went");
  Check(counters.samples == handed, "a sample not counted");
  Check(counters.samplesMalformed + counters.samplesDuplicate <= counters.samples, "more dropped than came");
  Check(counters.framesComplete <= counters.samples, "more whole frames than samples");
  Check(
      counters.framesSkipped + counters.decodeErrors + counters.picturesOversized <= counters.framesComplete,
      "a frame skipped or refused that was never whole");
  Check(counters.picturesDrawn <= counters.framesDecoded, "a picture drawn that was not decoded");
  const vidsurface::Frame shown = vidsurface::LatestFrame(surface);
  Check(shown.counter == static_cast<std::uint64_t>(counters.picturesDrawn), "a picture drawn but not shown");
  if (shown.buffer) {
    Check(shown.buffer->Width() <= vidsurface::kMaxFrameSide &&
              shown.buffer->Height() <= vidsurface::kMaxFrameSide,
          "a picture beyond 4096 x 4096 shown");
  }
  Check(receiver.base->Lumo_DeleteRemoteChannel(channel) == 0, "the channel does not go");
  vidsurface::DestroySurface(surface);
  return 0;
}
