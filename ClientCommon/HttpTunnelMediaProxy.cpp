#include "HttpTunnelMediaProxy.h"

#include <string_view>

#include "MediaController.h"
#include "palvo/Log.h"

CHttpTunnelMediaProxy::CHttpTunnelMediaProxy(CMediaController* pMediaController, bool bUseFilter)
    : CMediaProxy(pMediaController, bUseFilter) {}

CHttpTunnelMediaProxy::~CHttpTunnelMediaProxy() = default;

int CHttpTunnelMediaProxy::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  if (event == IO_EVENT_CLIENT_OPEN_OK) {
    PALVO_LOG_DETAIL("IO_EVENT_CLIENT_OPEN_OK == enuEvent\n");
    {
      CMutexProxy hold(m_Mutex);
      // This side closed it meanwhile: its close ends the proxy.
      if (m_pHandle != handle) return 0;
      m_bOpened = true;
    }
    handle->SetRawMode();
    // Closed before it opened, or its media ids left the map meanwhile
    // (CloseAllMediaChannels): no request, and no connection left behind
    // waiting for an answer.
    if (m_bCloseConnect || (m_pMediaController && m_pMediaController->GetMediaIDOfProxy(this).empty())) {
      CloseConnect();
      return 0;
    }
    if (m_pMediaController) m_pMediaController->dealProxyConnect(this);
    return 0;
  }
  if (event == IO_EVENT_READ_OK && m_nTunnelStatus == kTunnelPending) {
    if (!m_pMediaController) return 0;
    m_sProxyAnswer.append(data, static_cast<std::size_t>(length));
    if (m_sProxyAnswer.find("\r\n\r\n") == std::string::npos && m_sProxyAnswer.size() <= kMaxAnswerHead) {
      return 0;  // the head is not complete yet
    }
    std::string answer = std::move(m_sProxyAnswer);
    m_sProxyAnswer.clear();
    m_pMediaController->dealProxyReply(this, answer.data(), static_cast<int>(answer.size()),
                                       m_pMediaController);
    return 0;
  }
  // What a refused tunnel's proxy still sends is not the module's.
  if ((event == IO_EVENT_READ_OK || event == IO_EVENT_READ2_OK) && m_nTunnelStatus != kTunnelUp) return 0;
  return CMediaProxy::OnIOEvent(handle, event, data, length);
}

void CHttpTunnelMediaProxy::vSendData(const char* data, int length) {
  if (length < 0) return;
  CMutexProxy hold(m_Mutex);
  if (m_bCloseConnect) return;
  if (!m_bConnected || !m_bFlushed || !m_SendQueue.empty()) {
    m_SendQueue.emplace_back(data ? data : "", static_cast<std::size_t>(length));
    return;
  }
  m_pHandle.load()->Send(data, length, 1);
}
