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
  // Sent only on a connection that carries the module's frames (a closing
  // proxy is never connected); dropped otherwise.
  IOHandle* handle = m_bConnected ? m_pHandle.load() : nullptr;
  while (!m_SendQueue.empty()) {
    const std::string item = std::move(m_SendQueue.front());
    m_SendQueue.pop_front();
    if (handle) handle->Send(item.data(), static_cast<int>(item.size()), 1);
  }
  while (!m_SendQueue2.empty()) {
    const std::string item = std::move(m_SendQueue2.front());
    m_SendQueue2.pop_front();
    if (handle) handle->Send(item.data(), static_cast<int>(item.size()));
  }
  m_bFlushed = handle != nullptr;
}

bool CMediaProxy::StartConnection(const std::function<IOHandle*(IOEvent* sink)>& open) {
  CMutexProxy hold(m_Mutex);
  if (m_bCloseConnect || m_pHandle) return false;
  // Counted until the connection ends (a link may be counted already, from
  // its connect task on; then its task ends it when no handle comes).
  if (m_pMediaController && !m_pMediaController->TrackConnection(this)) return false;
  m_pHandle = open(this);
  return m_pHandle != nullptr;
}

void CMediaProxy::CloseConnect() {
  CMutexProxy hold(m_Mutex);
  if (m_bCloseConnect.exchange(true)) return;
  // A tunnel has its handle before it is connected, and every proxy from
  // the start of its connection: closing it then leaves no attempt behind.
  if (IOHandle* handle = m_pHandle.exchange(nullptr)) {
    CloseTakenHandle(handle, [this] { EndAfterOwnClose(); });
  }
}

void CMediaProxy::EndAfterOwnClose() { ReleaseConnectionOnce(); }

void CMediaProxy::CloseHandle() {
  CMutexProxy hold(m_Mutex);
  if (IOHandle* handle = m_pHandle.exchange(nullptr)) {
    CloseTakenHandle(handle, [this] { EndAfterPeerClose(); });
  }
}

void CMediaProxy::CloseTakenHandle(IOHandle* handle, std::function<void()> ended) {
  m_bConnected = false;
  // Under m_Mutex: the last event cannot take the handle meanwhile, so it is
  // still the proxy's when Close is called. The connection's reference
  // keeps the proxy until ended has run.
  handle->Close([this, ended = std::move(ended)] {
    ended();
    FinishConnection();
  });
}

void CMediaProxy::EndAfterPeerClose() {
  if (!m_pMediaController) return;
  m_pMediaController->dealCloseConnect(this);
  ReleaseConnectionOnce();
}

bool CMediaProxy::TakeEndedConnection() {
  CMutexProxy hold(m_Mutex);
  m_bConnected = false;
  IOHandle* handle = m_pHandle.exchange(nullptr);
  // Ended: only the owner's close is left, from inside the event.
  if (handle) handle->Close(std::function<void()>());
  return handle != nullptr;
}

void CMediaProxy::SendNow(const char* data, int length, bool reportWrite) {
  CMutexProxy hold(m_Mutex);
  if (IOHandle* handle = m_pHandle; handle && m_bOpened && !m_bCloseConnect)
    handle->Send(data, length, reportWrite ? 1 : 0);
}

void CMediaProxy::ReleaseUnstarted() {
  ReleaseConnectionOnce();
  FinishConnection();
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
    // This side closed it meanwhile: its close ends the proxy.
    if (m_pHandle != handle) return;
    m_bOpened = true;
    m_bConnected = true;
  }
  if (m_bUseFilter) handle->Attach(this, CreateGatlow(kGatlowPassThrough));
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
  if (!TakeEndedConnection()) return;
  if (m_pMediaController) {
    m_pMediaController->sendTimerReConnectServer(this);
    ReleaseConnectionOnce();
  }
  FinishConnection();
}

void CMediaProxy::OnClosed() {
  PALVO_LOG_DETAIL("IO_EVENT_CLOSED == %p", static_cast<void*>(this));
  if (!TakeEndedConnection()) return;
  PALVO_LOG_DETAIL("m_pMediaController = %p", static_cast<void*>(m_pMediaController));
  EndAfterPeerClose();
  FinishConnection();
}

void CMediaProxy::ReleaseConnectionOnce() {
  if (m_pMediaController && !m_bReleased.exchange(true)) m_pMediaController->vReleaseConnection(this);
}

void CMediaProxy::FinishConnection() {
  DropControllerHold();
  Release();
}

void CMediaProxy::HoldController() { m_nControllerHolds.fetch_add(1, std::memory_order_relaxed); }

void CMediaProxy::DropControllerHold() {
  // The controller may go as soon as the last of its connections is off
  // its count; the proxy's work that dropped the last hold touches it no more.
  if (m_nControllerHolds.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_pMediaController)
    m_pMediaController->UntrackConnection(this);
}
