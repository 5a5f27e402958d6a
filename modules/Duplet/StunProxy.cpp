/*
 * Turns the I/O events of one query's connection into calls on its owner. Data goes straight to
 * vOnRecvNetData, and both ways of closing lead to EndAfterPeerClose, so a stored answer is posted
 * whichever side closed. Other events, the open among them, take the base class's path.
 */
#include "StunProxy.h"

#include <cstdlib>

#include "MediaController.h"
#include "palvo/Log.h"

CStunProxy::CStunProxy(CMediaController* owner) : CMediaProxy(owner, false) {}

int CStunProxy::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  switch (event) {
    case IO_EVENT_READ_OK:
      if (m_pMediaController) m_pMediaController->vOnRecvNetData(this, data, length);
      return 0;
    case IO_EVENT_READ2_OK:
      return 0;  // a datagram socket has one path only
    case IO_EVENT_CLOSED:
      // False when this side had already begun to close; EndAfterOwnClose then does the work, so
      // the end is not handled twice.
      if (!TakeEndedConnection()) return 0;  // this side's close ends it
      PALVO_LOG_DETAIL("CStunProxy IO_EVENT_CLOSED == %p", static_cast<void*>(this));
      EndAfterPeerClose();
      FinishConnection();
      return 0;
    default:
      return CMediaProxy::OnIOEvent(handle, event, data, length);
  }
}

void CStunProxy::EndAfterOwnClose() {
  // The answer is posted from the owner's close hook, also for this side's close.
  EndAfterPeerClose();
}

void CStunProxy::SetTransactionId(const std::array<std::uint8_t, duplet::kStunTransactionIdSize>& id) {
  m_id = id;
  m_bHasId = true;
}

bool CStunProxy::MatchesTransactionId(
    const std::array<std::uint8_t, duplet::kStunTransactionIdSize>& id) const {
  // The flag keeps a datagram from being compared with an id that was never set.
  return m_bHasId && m_id == id;
}

void CStunProxy::GetLocalAddress(std::string& ip, int& port) {
  ip.clear();
  port = 0;
  // Held to the end, because the handle is still used after it has been read.
  CMutexProxy hold(m_Mutex);
  IOHandle* handle = m_pHandle;
  if (handle == nullptr) return;
  ip = handle->GetInfo(IO_INFO_LOCAL_IP);
  const std::string text = handle->GetInfo(IO_INFO_LOCAL_PORT);
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Text without a number and values out of range, such as "70000", give 0.
  port = value > 0 && value <= 65535 ? static_cast<int>(value) : 0;
}
