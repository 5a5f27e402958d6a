#pragma once

// Capture-to-surface latency of the video module, peer to peer on loopback
// between two processes: this program as the sender (a 640x480, 15 fps
// test-pattern camera on the real clock, previewed in a surface of its own
// and sent through the module's transport on a peer-to-peer connection the
// module opened) and itself again, started with --video-receiver, as the
// receiver (the module showing that device in kViews remote views). Each
// side polls its surfaces every millisecond and notes, on the monotonic
// clock both processes share, when a stamp counter first shows: the
// sender's preview gives each frame's capture time, the receiver's views
// its arrival in each view. The floor is the encode plus decode time of the
// same frames through FFmpeg's libraries called directly, in one thread.

#include <cstdint>
#include <string>
#include <vector>

namespace videolatency {

inline constexpr int kViews = 8;
inline constexpr const char* kReceiverFlag = "--video-receiver";

struct Result {
  bool ok = false;
  std::vector<double> latenciesMs;  // every (view, frame) that arrived
  double senderCpuPerSecond = 0;    // processor seconds per second of the run
  double receiverCpuPerSecond = 0;
  double floorMedianMs = 0;  // encode plus decode of one frame through FFmpeg
};

// The sender's side; starts the receiver as program --video-receiver.
Result Measure(const std::string& program, int seconds);
// The receiver's side (main of --video-receiver); its exit status.
int ReceiverMain(int argc, char** argv);

}  // namespace videolatency
