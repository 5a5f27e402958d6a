/*
 * Feeds one connection's video packets out in order and keeps the state of what it receives. Push
 * copies, numbers and queues a packet, OnWriteDataOK takes the report that one was written, and
 * both then try SendNextLocked, so each event can start the next send. Sending, the media id and
 * the receive side have a lock each, and no method here holds two of them.
 */
#include "VideoPacelo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "MediaProxy.h"
#include "VideoFlow.h"
#include "base/Assert.h"

namespace optrel {

namespace {

// Digits of an owner read from a media id, at most.
constexpr std::size_t kMaxOwnerDigits = 31;

}  // namespace

VideoPacelo::VideoPacelo(CMediaProxy* connection) : m_connection(connection), m_flow(new VideoFlow()) {}

VideoPacelo::~VideoPacelo() = default;

void VideoPacelo::Push(const VideoPacket& packet, int length) {
  FUNDARA_ASSERT(length == kVideoPacketHeaderSize + packet.dl);
  VideoPacket* copy = AllocVideoPacket(packet.dl);
  if (!copy) return;
  std::memcpy(copy, &packet, static_cast<std::size_t>(length));
  VideoPacket* sent = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // The number is given before the flow decides, so a refused packet still uses one up and
    // leaves a gap for the receiver. The cast keeps the low byte: count 256 goes out as 0.
    copy->seq = static_cast<std::uint8_t>(++m_sequence);
    // A refusal does not end the call: the send below still runs, since older packets may be
    // waiting.
    if (!m_flow->Push(copy)) {
      ++m_counters.refused;
      FreeVideoPacket(copy);
    }
    sent = SendNextLocked();
  }
  FreeVideoPacket(sent);
}

void VideoPacelo::OnWriteDataOK(int bytes) {
  VideoPacket* sent = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // With 1200 and 800 on their way, a report of 500 changes nothing, and one of 1200 frees the
    // way for the next packet.
    if (m_onTheirWay.empty() || m_onTheirWay.front() != bytes) return;
    m_onTheirWay.pop_front();
    m_flow->OnSendDone(bytes);
    ++m_counters.writes;
    m_counters.writtenBytes += bytes;
    m_ready = true;
    sent = SendNextLocked();
  }
  FreeVideoPacket(sent);
}

VideoPacket* VideoPacelo::SendNextLocked() {
  if (m_connection->GetNetworkType() == ENETWORKTYPE_UDX) {
    if (!m_connection->CanSend()) return nullptr;
  } else if (!m_ready) {
    return nullptr;
  }
  VideoPacket* packet = m_flow->Pop();
  if (!packet) return nullptr;
  // Cleared only once a packet was really popped. With an empty queue the flag stays true, so the
  // next Push on a TCP connection sends at once.
  m_ready = false;
  const int length = kVideoPacketHeaderSize + packet->dl;
  m_connection->vSendData(reinterpret_cast<const char*>(packet), length);
  // A write report from the I/O thread waits at the send lock until this length is listed, so it
  // cannot miss it.
  m_onTheirWay.push_back(length);
  m_flow->OnSendStart();
  ++m_counters.sent;
  m_counters.sentBytes += length;
  return packet;
}

void VideoPacelo::SetMediaID(const std::string& mediaId) {
  std::int64_t owner = 0;
  // "1234:5" gives owner 1234; text without leading digits gives 0.
  if (const std::size_t colon = mediaId.find(':'); colon != std::string::npos)
    owner = std::strtoll(mediaId.substr(0, std::min(colon, kMaxOwnerDigits)).c_str(), nullptr, 10);
  std::lock_guard<std::mutex> lock(m_idMutex);
  m_mediaId = mediaId;
  m_owner = owner;
}

std::string VideoPacelo::MediaID() const {
  std::lock_guard<std::mutex> lock(m_idMutex);
  return m_mediaId;
}

std::int64_t VideoPacelo::Owner() const {
  std::lock_guard<std::mutex> lock(m_idMutex);
  return m_owner;
}

void VideoPacelo::AddView(std::int32_t view, int remoteChannel, std::uint32_t format, bool replace) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  if (replace || m_views.count(view) == 0) m_views[view] = RemoteView{remoteChannel, format};
}

void VideoPacelo::RemoveView(std::int32_t view) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  m_views.erase(view);
}

void VideoPacelo::SetRenderCh(std::int32_t view, int remoteChannel, std::uint32_t format) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  if (const auto it = m_views.find(view); it != m_views.end()) it->second = RemoteView{remoteChannel, format};
}

void VideoPacelo::ForgetRenderCh(std::int32_t view, int remoteChannel) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  // The view stays listed with channel -1. If it holds channel 7 by now, a late call for channel 5
  // leaves it alone.
  if (const auto it = m_views.find(view); it != m_views.end() && it->second.remoteChannel == remoteChannel)
    it->second = RemoteView{};
}

VideoPacelo::RemoteViews VideoPacelo::Views() const {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  return m_views;
}

void VideoPacelo::RestoreWindows(const RemoteViews& views) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  for (const auto& [view, shown] : views) m_views[view] = shown;
}

void VideoPacelo::SetKeyFrameRequest(bool request) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  m_keyFrameRequest = request;
}

bool VideoPacelo::TakeKeyFrameRequest() {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  const bool request = m_keyFrameRequest;
  m_keyFrameRequest = false;
  return request;
}

bool VideoPacelo::CheckSequence(std::uint8_t seq) {
  std::lock_guard<std::mutex> lock(m_receiveMutex);
  // The cast wraps, so 0 follows 255. After 41, a 43 returns false but is remembered, so 44 is
  // whole again and one gap is told once.
  const bool whole = m_lastSequence == 0 || seq == static_cast<std::uint8_t>(m_lastSequence + 1);
  m_lastSequence = seq;
  return whole;
}

VideoPacelo::Counters VideoPacelo::GetCounters() const {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  Counters counters = m_counters;
  counters.sequence = m_sequence;
  return counters;
}

std::pair<std::int64_t, std::int64_t> VideoPacelo::DrainForTest() {
  std::pair<std::int64_t, std::int64_t> drained{0, 0};
  std::lock_guard<std::mutex> lock(m_sendMutex);
  while (VideoPacket* packet = m_flow->Pop()) {
    ++drained.first;
    drained.second += kVideoPacketHeaderSize + packet->dl;
    FreeVideoPacket(packet);
  }
  return drained;
}

}  // namespace optrel
