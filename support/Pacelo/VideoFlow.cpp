/*
 * Forwards calls to a locked packet queue and an unlocked rate estimator, and reads the clock here
 * so that both run on the same tick source.
 */
#include "VideoFlow.h"

#include <utility>

#include "SendRateCalc.h"
#include "Trace.h"
#include "VideoFlowBuf.h"

VideoFlow::VideoFlow() : VideoFlow(&pacelo::MonotonicTickMs) {}

VideoFlow::VideoFlow(TickSource tick)
    : m_tick(std::move(tick)),
      m_buf(std::make_unique<pacelo::VideoFlowBuf>()),
      m_rate(std::make_unique<pacelo::CSendRateCalc>()) {}

// Defined here, where both held types are complete, as unique_ptr needs to delete them.
VideoFlow::~VideoFlow() = default;

bool VideoFlow::Push(VideoPacket* packet) { return packet != nullptr && m_buf->Push(packet); }

VideoPacket* VideoFlow::Pop() { return m_buf->Pop(); }

bool VideoFlow::IsEmpty() const { return m_buf->IsEmpty(); }

void VideoFlow::OnSendStart() {
  // One reading serves both, so they see the same moment.
  const std::uint32_t now = m_tick();
  m_rate->OnSendStart(now);
  m_buf->OnSendStart(now);
}

void VideoFlow::OnSendDone(int bytes) { m_rate->OnSendDone(bytes, m_tick()); }

void VideoFlow::SetRemoteIP(const char* ip) { m_buf->SetRemoteIP(ip != nullptr ? ip : ""); }

void VideoFlow::SetRemotePort(const char* port) { m_buf->SetRemotePort(port != nullptr ? port : ""); }

int VideoFlow::BufferedBytes() const { return m_buf->BufLen(); }
