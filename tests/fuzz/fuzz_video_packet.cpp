// Fuzz target for the video module's receive path of video packets: each
// frame of the input (VideoModuleFuzz.h) as the network library delivers a
// first-path frame on another member's connection: vOnRecvNetData's
// checks, onRcvVideoData's sample and the remote playout of the view that
// shows the device.
//
// Beyond "no crash, no leak": every frame is either taken as a packet or
// dropped as malformed, and the engine is never handed more samples than
// packets were taken.

#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "VideoModuleFuzz.h"
#include "lumora/LumoraTestHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using palvo::fuzz::Check;
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  static palvo::fuzz::VideoModule* video = new palvo::fuzz::VideoModule();
  COptrel& optrel = video->Module();
  const COptrel::ReceiveCounters before = optrel.GetReceiveCounters();
  const auto frames = palvo::fuzz::CutFrames(data, size);
  for (const std::string& frame : frames)
    optrel.vOnRecvNetData(video->remote, frame.data(), static_cast<int>(frame.size()));
  const COptrel::ReceiveCounters after = optrel.GetReceiveCounters();
  Check(after.packets - before.packets + after.malformed - before.malformed ==
            static_cast<std::int64_t>(frames.size()),
        "a frame neither taken nor dropped");
  lumora::testhooks::ReceiveCounters engine;
  const int channel = optrel.Renders().RemoteChannel(palvo::fuzz::kVideoView);
  if (channel >= 0 && lumora::testhooks::GetReceiveCounters(optrel.Engine(), channel, engine))
    Check(engine.samples <= after.packets, "more samples than packets taken");
  return 0;
}
