#include "MediaProxy.h"

#include "MediaController.h"
#include "netfilter/Gatlow.h"
#include "palvo/Log.h"

CMediaProxy::CMediaProxy(CMediaController* pMediaController, bool bUseFilter)
    : m_pMediaController(pMediaController), m_bUseFilter(bUseFilter) {}

CMediaProxy::~CMediaProxy() = default;

void CMediaProxy::AddRef() { m_nRefs.fetch_add(1, std::memory_order_relaxed); }

void CMediaProxy::Release() {
  if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CMediaProxy::SetRemote(const std::string& ip, int port) {
  m_sIP = ip;
  m_nPort = port;
}

std::string CMediaProxy::GetIP() { return m_sIP; }

int CMediaProxy::GetPort() { return m_nPort; }

void CMediaProxy::vSendData(const char* data, int length) {
  if (length < 0) return;
  CMutexProxy hold(m_Mutex);
  if (m_bCloseConnect) {
    PALVO_LOG_ERROR("m_bCloseConnect == true CMediaProxy::vSendData is failure ...");
    return;
  }
  if (!m_bConnected || !m_bFlushed || !m_SendQueue.empty()) {
    m_SendQueue.emplace_back(data ? data : "", static_cast<std::size_t>(length));
    return;
  }
  m_pHandle.load()->Send(data, length, 1);
}

void CMediaProxy::vSendData2(const char* data, int length) {
  if (length < 0) return;
  CMutexProxy hold(m_Mutex);
  if (m_bCloseConnect) {
    PALVO_LOG_ERROR("m_bCloseConnect == true CMediaProxy::vSendData is failure ...");
    return;
  }
  // Waits for the connection to carry the module's frames: for a tunnel,
  // for the tunnel, not only for the HTTP proxy server.
  if (!m_bConnected || !m_bFlushed || !m_SendQueue2.empty()) {
    m_SendQueue2.emplace_back(data ? data : "", static_cast<std::size_t>(length));
    return;
  }
  m_pHandle.load()->Send(data, length);
}

void CMediaProxy::FlushPendingData() {
  CMutexProxy hold(m_Mutex);
  while (!m_SendQueue.empty()) {
    const std::string item = std::move(m_SendQueue.front());
    m_SendQueue.pop_front();
    if (IOHandle* handle = m_pHandle; handle && !m_bCloseConnect) {
      handle->Send(item.data(), static_cast<int>(item.size()), 1);
    }
  }
  while (!m_SendQueue2.empty()) {
    const std::string item = std::move(m_SendQueue2.front());
    m_SendQueue2.pop_front();
    if (IOHandle* handle = m_pHandle; handle && !m_bCloseConnect) {
      handle->Send(item.data(), static_cast<int>(item.size()));
    }
  }
  m_bFlushed = m_pHandle != nullptr;
}

void CMediaProxy::CloseConnect() {
  CMutexProxy hold(m_Mutex);
  // A tunnel has its handle before it is connected: closing it then leaves
  // no connection to the HTTP proxy behind.
  if (!m_bCloseConnect && m_pHandle) {
    m_bCloseConnect = true;
    m_pHandle.load()->Close();
  } else {
    m_bCloseConnect = true;
  }
}

void CMediaProxy::CloseHandle() {
  CMutexProxy hold(m_Mutex);
  if (IOHandle* handle = m_pHandle) handle->Close();
}

void CMediaProxy::SendNow(const char* data, int length, bool reportWrite) {
  CMutexProxy hold(m_Mutex);
  if (IOHandle* handle = m_pHandle; handle && !m_bCloseConnect)
    handle->Send(data, length, reportWrite ? 1 : 0);
}

bool CMediaProxy::CanSend() {
  CMutexProxy hold(m_Mutex);
  IOHandle* handle = m_pHandle;
  return handle && handle->CanSend();
}

void CMediaProxy::SetParam(int value) {
  CMutexProxy hold(m_Mutex);
  if (IOHandle* handle = m_pHandle) handle->SetParam(value);
}

int CMediaProxy::GetNetworkType() {
  CMutexProxy hold(m_Mutex);
  IOHandle* handle = m_pHandle;
  return handle ? handle->GetNetworkType() : 0;
}

int CMediaProxy::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  switch (event) {
    case IO_EVENT_CLIENT_OPEN_OK:
      OnOpenOK(handle);
      break;
    case IO_EVENT_READ_OK:
    case IO_EVENT_READ2_OK:
      OnData(event, data, length);
      break;
    case IO_EVENT_WRITE_OK:
      if (m_pMediaController) m_pMediaController->vOnWriteDataOK(this, data, length);
      break;
    case IO_EVENT_OPEN_FAILED:
      OnOpenFailed();
      break;
    case IO_EVENT_CLOSED:
      OnClosed();
      break;
    default:
      break;
  }
  return 0;
}

void CMediaProxy::OnOpenOK(IOHandle* handle) {
  {
    CMutexProxy hold(m_Mutex);
    m_pHandle = handle;
    m_bConnected = true;
  }
  if (m_bUseFilter) handle->Attach(this, CreateGatlow(kGatlowPassThrough));
  if (m_bCloseConnect) {
    handle->Close();
    return;
  }
  if (m_pMediaController) m_pMediaController->dealConnectOK(this);
}

void CMediaProxy::OnData(int event, const char* data, int length) {
  if (m_bCloseConnect || !m_pMediaController) return;
  if (m_bFirstData) {
    m_pMediaController->vOnUsingRelayProxy(this);
    m_bFirstData = false;
  }
  if (event == IO_EVENT_READ_OK) {
    m_pMediaController->vOnRecvNetData(this, data, length);
  } else {
    m_pMediaController->vOnRecvNetMsgData(this, data, length);
  }
}

void CMediaProxy::OnOpenFailed() {
  PALVO_LOG_DETAIL("IO_EVENT_OPEN_FAILED == %p", static_cast<void*>(this));
  if (m_pMediaController) {
    m_pMediaController->sendTimerReConnectServer(this);
    ReleaseConnectionOnce();
  }
  Release();
}

void CMediaProxy::OnClosed() {
  PALVO_LOG_DETAIL("IO_EVENT_CLOSED == %p", static_cast<void*>(this));
  bool closing;
  {
    CMutexProxy hold(m_Mutex);
    m_bConnected = false;
    m_pHandle = nullptr;
    closing = m_bCloseConnect;
  }
  PALVO_LOG_DETAIL("m_pMediaController = %p", static_cast<void*>(m_pMediaController));
  if (m_pMediaController) {
    PALVO_LOG_DETAIL("m_bCloseConnect = %d", closing ? 1 : 0);
    if (!closing) m_pMediaController->dealCloseConnect(this);
    ReleaseConnectionOnce();
  }
  Release();
}

void CMediaProxy::ReleaseConnectionOnce() {
  if (m_pMediaController && !m_bReleased.exchange(true)) m_pMediaController->vReleaseConnection(this);
}
