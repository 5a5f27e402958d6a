// Fuzz target for the video module's control messages: each frame of the
// input (VideoModuleFuzz.h) as the network library delivers it on an own
// device's connection, on the second path (vOnRecvNetMsgData) and on the
// first (vOnRecvNetData, which takes it for a control message there), into
// OnCtrlMsg's dispatch.
//
// Beyond "no crash, no leak": a frame that parses is dispatched by its type
// (type 3 reaches the GUI as 20526, once per path), one that does not is
// counted as dropped.

#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "VideoModuleFuzz.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using palvo::fuzz::Check;
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  static palvo::fuzz::VideoModule* video = new palvo::fuzz::VideoModule();
  COptrel& optrel = video->Module();
  const auto posts = [&] {
    std::int64_t count = 0;
    for (const auto& message : video->Core().Messages())
      count += message.msgId == hubrix::msg::kOnAppShareRecvControlData;
    return count;
  };
  const std::int64_t postsBefore = posts();
  const std::int64_t badBefore = optrel.GetReceiveCounters().badControl;
  std::int64_t controlData = 0;
  std::int64_t bad = 0;
  for (const std::string& frame : palvo::fuzz::CutFrames(data, size)) {
    MVideoCtrlMessage control;
    if (!palvo::proto::Parse(frame, control))
      bad += 2;
    else if (control.ectrltype() == EVIDEOCTRLTYPE_VIDEO_CTRLMSG)
      controlData += 2;
    optrel.vOnRecvNetMsgData(video->own, frame.data(), static_cast<int>(frame.size()));
    optrel.vOnRecvNetData(video->own, frame.data(), static_cast<int>(frame.size()));
  }
  Check(posts() - postsBefore == controlData, "control data not delivered once per path");
  Check(optrel.GetReceiveCounters().badControl - badBefore == bad, "a bad control message not dropped");
  // The key-frame requests it queued have run.
  video->Flush();
  return 0;
}
