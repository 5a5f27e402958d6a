#pragma once

// The flow controller of one video connection: the connection's outgoing
// video packets wait in a Pacelo VideoFlow (which keeps them by GOP and
// drops the tails of GOPs when the queue keeps growing), and go out one at
// a time: on a TCP connection the next leaves once the network library
// reports the previous one written; on a UDX connection whenever the
// connection says it can take more (it holds at most kSendLimit bytes
// waiting, set when the connection opens). Each packet carries the
// connection's own 8-bit sequence in its header's seq byte.
//
// The controller lives as long as its connection: the module makes it
// with the connection and deletes it when the connection is released.
//
// It also keeps the connection's receive side: the sequence byte of the
// last packet received, whether the sender is to be asked for a key frame
// with the next one, and the views that show the connection's video, each
// with its remote channel (-1 until the video thread made one) and the
// format word it was made for.
//
// Threads: Push comes from the engine's encoder threads, OnWriteDataOK from
// the connection's I/O thread; both meet under the send lock, so one packet
// at a time is popped and handed to the connection. Lock order: the media
// map's lock, then the send lock, then the connection's own.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "VideoPacket.h"

class CMediaProxy;
class VideoFlow;

namespace optrel {

class VideoPacelo {
 public:
  // What a video connection may hold waiting to be written, in bytes,
  // before a UDX connection takes no more: about a second of video at the
  // highest bit rates sent, so that a slow link is paced by Pacelo's drops
  // rather than by a long queue in the network library.
  static constexpr int kSendLimit = 350000;

  explicit VideoPacelo(CMediaProxy* connection);
  ~VideoPacelo();
  VideoPacelo(const VideoPacelo&) = delete;
  VideoPacelo& operator=(const VideoPacelo&) = delete;

  // Queues a copy of the packet (length: its header and payload) with the
  // connection's next sequence byte, then sends what may go.
  void Push(const VideoPacket& packet, int length);
  // The connection finished writing bytes. Reports of what others sent on
  // the connection (its connect data, a mixer message) are not this
  // controller's: reports come in send order, and one whose length is not
  // that of the oldest packet still on its way is passed over.
  void OnWriteDataOK(int bytes);

  // The media id the connection carries, and its owner: the user id before
  // its first ":" (0 without one).
  void SetMediaID(const std::string& mediaId);
  std::string MediaID() const;
  std::int64_t Owner() const;

  // The receive side. Any thread.
  struct RemoteView {
    int remoteChannel = -1;
    std::uint32_t format = 0;
    bool operator==(const RemoteView&) const = default;
  };
  using RemoteViews = std::map<std::int32_t, RemoteView>;
  // Adds the view, or (replace) sets its channel and format when it is
  // listed.
  void AddView(std::int32_t view, int remoteChannel, std::uint32_t format, bool replace = true);
  void RemoveView(std::int32_t view);
  // Sets a listed view's channel and format (a view removed meanwhile
  // stays removed).
  void SetRenderCh(std::int32_t view, int remoteChannel, std::uint32_t format);
  // Forgets a view's channel that is no longer its own; a channel set
  // meanwhile stays.
  void ForgetRenderCh(std::int32_t view, int remoteChannel);
  RemoteViews Views() const;
  // The views of the connection this one replaces.
  void RestoreWindows(const RemoteViews& views);
  void SetKeyFrameRequest(bool request);
  // Whether the sender is to be asked for a key frame; clears it.
  bool TakeKeyFrameRequest();
  // Takes a received packet's sequence byte: false when a packet was lost
  // before it (never after a packet with sequence 0, nor for the first).
  bool CheckSequence(std::uint8_t seq);

  // For tests.
  struct Counters {
    std::uint32_t sequence = 0;     // packets given a sequence
    std::int64_t refused = 0;       // packets Pacelo did not take
    std::int64_t sent = 0;          // packets handed to the connection
    std::int64_t sentBytes = 0;     // their bytes
    std::int64_t writes = 0;        // write reports of the connection
    std::int64_t writtenBytes = 0;  // their bytes
  };
  Counters GetCounters() const;
  // Takes every packet still queued out of the flow and frees it: their
  // number and bytes.
  std::pair<std::int64_t, std::int64_t> DrainForTest();

 private:
  // Under m_sendMutex: hands the next packet to the connection when it may
  // go; the packet handed over, for the caller to free once the lock is
  // released.
  VideoPacket* SendNextLocked();

  CMediaProxy* const m_connection;
  std::unique_ptr<VideoFlow> m_flow;

  mutable std::mutex m_sendMutex;  // the send lock: guards what follows
  std::uint32_t m_sequence = 0;
  bool m_ready = true;           // no packet of this controller is on its way (TCP)
  std::deque<int> m_onTheirWay;  // lengths of the packets not reported written
  Counters m_counters;

  mutable std::mutex m_idMutex;  // guards the two below
  std::string m_mediaId;
  std::int64_t m_owner = 0;

  mutable std::mutex m_receiveMutex;  // guards the three below
  std::uint8_t m_lastSequence = 0;
  bool m_keyFrameRequest = false;
  RemoteViews m_views;
};

}  // namespace optrel
