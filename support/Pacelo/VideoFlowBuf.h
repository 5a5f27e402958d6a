#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "Gop.h"
#include "VideoPacket.h"
#include "base/Mutex.h"

namespace pacelo {

// The GOP queue of one flow, oldest GOP first. Any thread: one lock guards
// everything, also the drops.
class VideoFlowBuf {
 public:
  // A GOP older than this many newer ones is thrown away unsent.
  static constexpr std::size_t kMaxGops = 10;
  // The queue is sampled at most this often.
  static constexpr std::uint32_t kSampleIntervalMs = 100;
  // A drop is decided on every this-many samples.
  static constexpr int kSamplesPerDecision = 8;
  // Growth over a decision window at or below this is noise, not congestion.
  static constexpr int kMinWindowGrowth = 1024;
  // Samples that must have grown (net of those that shrank) before dropping.
  static constexpr int kMinIncreases = 2;
  // Dropping never takes the queue below this: about a frame or two of video,
  // so the link never runs dry because of a drop.
  static constexpr int kMinQueueBytes = 20480;

  // A connection carries no frame over 16 MiB, header included; the limit
  // also keeps the byte counts far from overflowing.
  static constexpr std::int32_t kMaxPayload = (16 << 20) - kVideoPacketHeaderSize;

  VideoFlowBuf() = default;
  VideoFlowBuf(const VideoFlowBuf&) = delete;
  VideoFlowBuf& operator=(const VideoFlowBuf&) = delete;

  // Takes the packet over; false when refused (the packet stays the caller's).
  bool Push(VideoPacket* packet);
  VideoPacket* Pop();
  bool IsEmpty() const;
  // Samples the queue's growth at most every kSampleIntervalMs and drops the
  // tails of GOPs when it keeps growing. Called one at a time per flow.
  void OnSendStart(std::uint32_t now);

  void SetRemoteIP(std::string ip);
  void SetRemotePort(std::string port);

  int BufLen() const;
  std::size_t GopCount() const;
  // For tests that hold no other thread on the queue.
  const std::list<CGop>& GopsUnlocked() const { return m_gops; }

 private:
  // Drops at least target bytes where it can; under m_lock.
  void DropLocked(int target);

  mutable Fundara::Mutex m_lock;
  std::list<CGop> m_gops;
  int m_bufLen = 0;
  int m_prevBufLen = 0;
  bool m_sampled = false;
  std::uint32_t m_lastSampleTick = 0;
  int m_sampleCount = 0;
  int m_windowGrowth = 0;
  int m_incCount = 0;
  int m_growthSinceDrop = 0;
  std::string m_remoteIp;
  std::string m_remotePort;
};

}  // namespace pacelo
