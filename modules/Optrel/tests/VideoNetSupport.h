#pragma once

// The far ends of the video module's connections in its tests and its
// benchmark: a plain listener of the network library that takes any number
// of connections and records, per connection, the frames it receives (or
// only counts them), and the packets the tests send. The first frame of a
// connection is the module's connect data (the media id's apply): kept
// apart, never counted as a frame.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoPacket.h"
#include "lumora/MediaSample.h"
#include "netio/IOService.h"

namespace optrel::test {

class FrameListener : public IOEvent {
 public:
  // keepFrames false: the frames are counted, not kept. connectData false:
  // the far ends send no connect data (plain connections of a test).
  explicit FrameListener(bool keepFrames = true, bool connectData = true)
      : m_keep(keepFrames), m_connectData(connectData) {
    m_listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, this);
  }
  ~FrameListener() override {
    if (m_listener) m_listener->Release();
    std::vector<IOHandle*> handles;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto& [handle, link] : m_links)
        if (!link.ended) handles.push_back(handle);
    }
    // Outside the lock: Close waits for a callback under way, which takes it.
    for (IOHandle* handle : handles) handle->Close();
  }
  FrameListener(const FrameListener&) = delete;
  FrameListener& operator=(const FrameListener&) = delete;

  int Port() const { return m_listener ? std::stoi(m_listener->GetInfo(IO_INFO_LOCAL_PORT)) : 0; }

  // The frames of the first connection that came (its payloads).
  std::vector<std::string> Frames() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_links.empty() ? std::vector<std::string>() : First().frames;
  }
  // The connect data of every connection, in order of arrival.
  std::vector<std::string> Applies() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_applies;
  }
  // Frames and bytes (framing excluded) received on every connection.
  std::int64_t FrameCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
  }
  std::int64_t ByteCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
  }
  bool WaitFrames(std::int64_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_frames >= count; });
  }
  bool WaitConnections(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_links.size() >= count; });
  }

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event == IO_EVENT_ACCEPT) {
      m_order.push_back(handle);
      m_links[handle];
      handle->Attach(this, nullptr);
    } else if (event == IO_EVENT_READ_OK && m_connectData && !m_links[handle].applied) {
      m_links[handle].applied = true;
      m_applies.emplace_back(data, static_cast<std::size_t>(length));
    } else if (event == IO_EVENT_READ_OK) {
      ++m_frames;
      m_bytes += length;
      if (m_keep) m_links[handle].frames.emplace_back(data, static_cast<std::size_t>(length));
    } else if (event == IO_EVENT_CLOSED) {
      m_links[handle].ended = true;
      handle->Close();
    }
    m_changed.notify_all();
    return 0;
  }

 private:
  struct Link {
    bool applied = false;
    std::vector<std::string> frames;
    bool ended = false;
  };
  Link& First() { return m_links[m_order.front()]; }

  const bool m_keep;
  const bool m_connectData;
  IOListener* m_listener = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<IOHandle*, Link> m_links;
  std::vector<IOHandle*> m_order;
  std::vector<std::string> m_applies;
  std::int64_t m_frames = 0;
  std::int64_t m_bytes = 0;
};

// A peer on 127.0.0.1 that takes one connection and never reads from it,
// with a small receive buffer, so that its sender soon has nowhere to write.
class StalledPeer {
 public:
  // The receive buffer the accepted connection inherits.
  static constexpr int kReceiveBuffer = 4096;

  StalledPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int size = kReceiveBuffer;
    ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 1);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { m_peer = ::accept(m_listen, nullptr, nullptr); });
  }
  ~StalledPeer() {
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    if (m_peer >= 0) ::close(m_peer);
    ::close(m_listen);
  }
  StalledPeer(const StalledPeer&) = delete;
  StalledPeer& operator=(const StalledPeer&) = delete;
  int Port() const { return m_port; }

 private:
  int m_listen = -1;
  int m_port = 0;
  std::atomic<int> m_peer{-1};
  std::thread m_thread;
};

// The header of a received frame, copied out.
inline VideoPacket HeaderOf(const std::string& frame) {
  VideoPacket header{};
  if (frame.size() >= static_cast<std::size_t>(kVideoPacketHeaderSize))
    std::memcpy(&header, frame.data(), kVideoPacketHeaderSize);
  return header;
}

// A packet block of payload bytes of one value; frame `frame` of its GOP
// (gop 0 starts one), packet ps of its frame. The caller frees it.
inline VideoPacket* TestPacket(int payload, std::uint16_t frame, std::uint16_t ps = 0, std::uint8_t typ = 1) {
  VideoPacket* packet = AllocVideoPacket(payload);
  packet->typ = typ;
  packet->gop = frame;
  packet->ps = ps;
  packet->pn = 1;
  packet->siz = payload;
  std::memset(VideoPacketPayload(packet), 0x5A, static_cast<std::size_t>(payload));
  return packet;
}

inline int PacketLength(const VideoPacket* packet) { return kVideoPacketHeaderSize + packet->dl; }

}  // namespace optrel::test
