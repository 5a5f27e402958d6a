/*
 * Holds packets in a list of GOPs, samples its byte total as sends start and drops frame tails
 * when growth persists. m_bufLen mirrors the sum of the GOP sizes, so each path that adds, pops,
 * discards or drops adjusts it under the lock. Eight samples form a decision window; its net
 * growth and its balance of rising over falling samples decide whether to drop, and a floor limits
 * how much.
 */
#include "VideoFlowBuf.h"

#include <new>
#include <utility>

#include "Trace.h"
#include "palvo/Log.h"

namespace pacelo {

bool VideoFlowBuf::Push(VideoPacket* packet) {
  Fundara::MutexProxy hold(m_lock);
  if (packet->dl < 0 || packet->dl > kMaxPayload) {
    PALVO_LOG_ERROR("%s:%s %p Pacelo packet with payload length %d refused", m_remoteIp.c_str(),
                    m_remotePort.c_str(), static_cast<void*>(this), packet->dl);
    return false;
  }
  // Trimming comes before the insert, so an eleventh GOP can stand until a later push. Removing a
  // GOP destroys its frames, which free their packets, so its size must be read first.
  while (m_gops.size() > kMaxGops) {
    m_bufLen -= m_gops.front().Size();
    m_gops.pop_front();
    PALVO_LOG_DETAIL("%s:%s %p Pacelo GOP removed, %d remain", m_remoteIp.c_str(), m_remotePort.c_str(),
                     static_cast<void*>(this), static_cast<int>(m_gops.size()));
  }
  // A drained front GOP goes once a newer one exists; alone it stays, since later packets still
  // join it.
  if (m_gops.size() > 1 && m_gops.front().Size() == 0) m_gops.pop_front();

  CGop* gop = nullptr;
  try {
    if ((packet->gop == 0 && packet->ps == 0) || m_gops.empty()) m_gops.emplace_back();
    gop = &m_gops.back();
  } catch (const std::bad_alloc&) {
    PALVO_LOG_ERROR("No gop availble!");
    return false;
  }
  if (!gop->Add(packet)) return false;
  m_bufLen += PacketBytes(packet);
  return true;
}

VideoPacket* VideoFlowBuf::Pop() {
  Fundara::MutexProxy hold(m_lock);
  for (CGop& gop : m_gops) {
    if (gop.Size() == 0) continue;
    VideoPacket* packet = gop.TakePacket();
    if (packet != nullptr) m_bufLen -= PacketBytes(packet);
    return packet;
  }
  return nullptr;
}

bool VideoFlowBuf::IsEmpty() const {
  Fundara::MutexProxy hold(m_lock);
  return m_bufLen == 0;
}

void VideoFlowBuf::OnSendStart(std::uint32_t now) {
  Fundara::MutexProxy hold(m_lock);
  if (m_bufLen < 0) PALVO_LOG_ERROR("m_nSendBufLen = %d", m_bufLen);
  if (!m_sampled) {
    m_sampled = true;
    m_lastSampleTick = now;
    m_prevBufLen = m_bufLen;
    return;
  }
  // Unsigned difference: right across the tick count's wrap.
  if (now - m_lastSampleTick < kSampleIntervalMs) return;

  m_lastSampleTick = now;
  const int growth = m_bufLen - m_prevBufLen;
  m_windowGrowth += growth;
  // Unlike the window growth, this sum runs on across windows until a drop resets it.
  m_growthSinceDrop += growth;
  if (growth > 0) ++m_incCount;
  if (growth < 0) --m_incCount;
  m_prevBufLen = m_bufLen;
  auto it = m_gops.begin();
  const unsigned sizeGop1 = it != m_gops.end() ? static_cast<unsigned>((it++)->Size()) : 0u;
  const unsigned sizeGop2 = it != m_gops.end() ? static_cast<unsigned>(it->Size()) : 0u;
  Trace("0x%p BufRate=%i tick=%u BufLen=%i GopCount=%zu SizeGop1=%u SizeGop2=%u\n", static_cast<void*>(this),
        growth, now, m_bufLen, m_gops.size(), sizeGop1, sizeGop2);

  int target = 0;
  if (++m_sampleCount >= kSamplesPerDecision) {
    if (m_windowGrowth <= kMinWindowGrowth || m_incCount < kMinIncreases) {
      target = 0;
    } else if (m_gops.size() == 1 && m_bufLen / 2 < m_windowGrowth) {
      // Eight samples of 12500 bytes in one GOP make a growth of 100000; half the queue is 50000,
      // less than that, so the target is 50000.
      target = m_windowGrowth / 2;
    } else {
      target = m_growthSinceDrop > 0 ? m_growthSinceDrop : m_windowGrowth;
    }
    Trace("0x%p m_nBufRate=%i IncCount=%i, IncFromLastTime=%i\n", static_cast<void*>(this), m_windowGrowth,
          m_incCount, m_growthSinceDrop);
    m_windowGrowth = 0;
    m_incCount = 0;
    m_sampleCount = 0;
  }
  // With 100000 bytes queued and a target of 100000 this leaves 79520. Between decisions the
  // target is 0, or turns negative here for a short queue, and the next line returns.
  if (m_bufLen - target < kMinQueueBytes) target = m_bufLen - kMinQueueBytes;
  if (target <= 0) return;

  m_growthSinceDrop = 0;
  Trace("%s:%s (this=%p) Pacelo(BufLen=%d, Gop=%zu, PaceloSize=%d GopCount=%zu)\n", m_remoteIp.c_str(),
        m_remotePort.c_str(), static_cast<void*>(this), m_bufLen, m_gops.size(), target, m_gops.size());
  PALVO_LOG_DETAIL("%s:%s (this=%p) Pacelo(BufLen=%d, Gop=%zu, PaceloSize=%d GopCount=%zu)",
                   m_remoteIp.c_str(), m_remotePort.c_str(), static_cast<void*>(this), m_bufLen,
                   m_gops.size(), target, m_gops.size());
  DropLocked(target);
}

void VideoFlowBuf::DropLocked(int target) {
  for (const int level : CGop::kDropLevels) {
    // Oldest GOP first: of a target of 79520, 48750 bytes freed in the first leave 30770 for the
    // second.
    for (CGop& gop : m_gops) {
      const int dropped = gop.Drop(level, target);
      m_bufLen -= dropped;
      target -= dropped;
      if (target <= 0) {
        // Moving the baseline keeps the freed bytes from counting as negative growth in the next
        // sample.
        m_prevBufLen = m_bufLen;
        return;
      }
    }
  }
}

void VideoFlowBuf::SetRemoteIP(std::string ip) {
  // Log lines read this string under the same lock.
  Fundara::MutexProxy hold(m_lock);
  m_remoteIp = std::move(ip);
}

void VideoFlowBuf::SetRemotePort(std::string port) {
  Fundara::MutexProxy hold(m_lock);
  m_remotePort = std::move(port);
}

int VideoFlowBuf::BufLen() const {
  Fundara::MutexProxy hold(m_lock);
  return m_bufLen;
}

std::size_t VideoFlowBuf::GopCount() const {
  Fundara::MutexProxy hold(m_lock);
  return m_gops.size();
}

}  // namespace pacelo
