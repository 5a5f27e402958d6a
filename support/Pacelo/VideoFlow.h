#pragma once

// Flow control of the video packets of one media connection.
//
// The video module pushes every outgoing packet; whenever the connection can
// take one it pops the next, oldest GOP first and frame by frame. When the
// queue keeps growing, the newest frames that have not started to go out are
// dropped, so a slow link loses the tail of a GOP instead of falling further
// and further behind.
//
// Calling order: Push each packet; when the connection is free, Pop, send the
// block, OnSendStart; when the write completes, OnSendDone(bytes) and try the
// next Pop.
//
// Threads: Push may come from the encoder's thread while Pop, OnSendStart and
// OnSendDone come from the connection's thread. OnSendStart and OnSendDone of
// one flow must be called one at a time.

#include <cstdint>
#include <functional>
#include <memory>

#include "VideoPacket.h"

#define PACELO_EXPORT __attribute__((visibility("default")))
#define PACELO_INTERNAL __attribute__((visibility("hidden")))

namespace pacelo {
class VideoFlowBuf;
class CSendRateCalc;
}  // namespace pacelo

class VideoFlow {
 public:
  PACELO_EXPORT VideoFlow();
  // Frees every queued packet.
  PACELO_EXPORT ~VideoFlow();
  // Two flows sharing one queue would free its packets twice.
  VideoFlow(const VideoFlow&) = delete;
  VideoFlow& operator=(const VideoFlow&) = delete;

  // Queues the packet and takes it over; false when it was refused, and then
  // it stays the caller's.
  PACELO_EXPORT bool Push(VideoPacket* packet);
  // The next packet to send, now the caller's; null when nothing is queued.
  PACELO_EXPORT VideoPacket* Pop();
  PACELO_EXPORT bool IsEmpty() const;
  // A popped packet was handed to the connection: sample the queue and maybe drop.
  PACELO_EXPORT void OnSendStart();
  // The connection finished writing this many bytes: feeds the rate estimate.
  PACELO_EXPORT void OnSendDone(int bytes);
  // Only for log lines; null counts as empty.
  PACELO_EXPORT void SetRemoteIP(const char* ip);
  PACELO_EXPORT void SetRemotePort(const char* port);

  // Milliseconds of a monotonic clock; tests drive time by hand.
  using TickSource = std::function<std::uint32_t()>;
  PACELO_INTERNAL explicit VideoFlow(TickSource tick);
  // Bytes queued (57 + dl per packet).
  PACELO_INTERNAL int BufferedBytes() const;

 private:
  TickSource m_tick;
  std::unique_ptr<pacelo::VideoFlowBuf> m_buf;
  std::unique_ptr<pacelo::CSendRateCalc> m_rate;
};
