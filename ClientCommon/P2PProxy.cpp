#include "P2PProxy.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "P2PNetController.h"
#include "P2PPacket.h"
#include "base/ProcessEnd.h"
#include "palvo/Log.h"

int CP2PProxy::NextState(int state, int rule) {
  // Closing, closed and abandoned hold against every rule that does not name them.
  if (state == P2P_STATE_CLOSED || state == P2P_STATE_ABANDONED) return state;
  switch (rule) {
    case kRuleTaskStarts:
      return state == P2P_STATE_CLOSING ? P2P_STATE_ABANDONED : P2P_STATE_CONNECTING;
    case kRuleOpenOK:
    case kRuleAccepted:
      return state == P2P_STATE_CLOSING ? state : P2P_STATE_CONNECTED;
    case kRuleOpenFailed:
      return state == P2P_STATE_CLOSING ? P2P_STATE_ABANDONED : P2P_STATE_OPEN_FAILED;
    case kRuleClosed:
      return state == P2P_STATE_CLOSING ? P2P_STATE_CLOSED : P2P_STATE_PEER_CLOSED;
    case kRuleWaitEnded:
      return state == P2P_STATE_CONNECTING ? P2P_STATE_TIMEOUT : state;
    case kRuleCloseConnect:
      if (state == P2P_STATE_INIT || state == P2P_STATE_CONNECTING || state == P2P_STATE_CONNECTED ||
          state == P2P_STATE_TIMEOUT)
        return P2P_STATE_CLOSING;
      return state;
    default:
      return state;
  }
}

CP2PProxy::CP2PProxy(CP2PNetController* pMediaProxyInterface)
    : CMediaProxy(pMediaProxyInterface, true), m_pP2PNetController(pMediaProxyInterface) {
  PALVO_LOG_DETAIL("CP2PProxy::CP2PProxy pMediaProxyInterface=%p this=%p",
                   static_cast<void*>(pMediaProxyInterface), static_cast<void*>(this));
  m_nAddrType = 2;
  m_pConnectPool = std::make_unique<Fundara::ThreadPool>(1, "P2PConnect");
}

CP2PProxy::~CP2PProxy() {
  PALVO_LOG_DETAIL("CP2PProxy::~CP2PProxy %p", static_cast<void*>(this));
  // From the link's own worker (its connect task held the last reference)
  // the pool lets the thread go instead of waiting for itself.
  m_pConnectPool.reset();
}

int CP2PProxy::ApplyRule(int rule) {
  std::lock_guard<std::mutex> lock(m_StateMutex);
  const int next = NextState(m_eConnectState, rule);
  m_eConnectState = next;
  return next;
}

bool CP2PProxy::Connect(int nLocalPort, const std::string& ip, int port) {
  PALVO_LOG_DETAIL(" CP2PProxy::Connect ip=%s port=%d", ip.c_str(), port);
  // Counted by the controller from now: the task calls back into it until
  // the link ends. A controller that shuts down takes no more.
  if (!m_pP2PNetController->TrackConnection(this)) {
    End();
    return false;
  }
  // The task's: it calls the controller until it returns, also after the
  // connection it issued has ended.
  HoldController();
  AddRef();
  m_pConnectPool->PostRoundRobin(
      Fundara::callback::MakeFunctor(this, &CP2PProxy::ConnectTask, nLocalPort, std::string(ip), port), true);
  return true;
}

void CP2PProxy::ConnectTask(int nLocalPort, std::string ip, int port) {
  DoConnect(nLocalPort, ip, port);
  DropControllerHold();
  Release();
}

void CP2PProxy::DoConnect(int nLocalPort, const std::string& ip, int port) {
  (void)nLocalPort;
  {
    CMutexProxy hold(m_Mutex);
    m_sIP = ip;
    m_nPort = port;
  }
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> listenerLock(m_pP2PNetController->LockListener(listener));
  if (!listener) {
    listenerLock.reset();
    m_pP2PNetController->dealP2PConnectFailure(this);
    End();
    return;
  }
  const int state = ApplyRule(kRuleTaskStarts);
  if (state == P2P_STATE_ABANDONED) {
    listenerLock.reset();
    End();
    return;
  }
  if (state != P2P_STATE_CONNECTING) return;

  // The end of the process cuts the wait short too, so that it never waits
  // on a silent candidate. Declared first: it goes after the lock is let go.
  Fundara::processend::TWatch endWatch([this] { WakeConnectTask(); });

  std::unique_lock<std::mutex> connectLock(m_ConnectMutex);
  if (!StartConnection([&](IOEvent* sink) { return listener->Connect(ip.c_str(), port, sink); })) {
    // Closed since the task started (or the controller shuts down): nothing
    // was opened, so the task ends the link.
    listenerLock.reset();
    connectLock.unlock();
    End();
    return;
  }
  // The connect is issued; the wait holds no listener lock, so the other
  // candidates of the module connect meanwhile.
  listenerLock.reset();
  const auto deadline = std::chrono::steady_clock::now() + m_pP2PNetController->GetConnectWait();
  m_ConnectCond.wait_until(connectLock, deadline, [this] { return m_bOutcome || m_bWakeTask; });
  bool timedOut = false;
  {
    std::lock_guard<std::mutex> lock(m_StateMutex);
    if (m_eConnectState == P2P_STATE_CONNECTING) {
      m_eConnectState = NextState(P2P_STATE_CONNECTING, kRuleWaitEnded);
      timedOut = true;
    }
  }
  if (timedOut) {
    PALVO_LOG_DETAIL(" CP2PProxy::Connect ip=%s port=%d <TIMEOUT>", ip.c_str(), port);
    connectLock.unlock();
    m_pP2PNetController->dealP2PConnectFailure(this);
    CloseConnect();
  }
}

int CP2PProxy::OnIOEvent(IOHandle* handle, int event, const char* data, int length) {
  switch (event) {
    case IO_EVENT_CLIENT_OPEN_OK:
      OnOpenOKEvent(handle);
      break;
    case IO_EVENT_READ_OK:
    case IO_EVENT_READ2_OK:
      OnDataEvent(event, data, length);
      break;
    case IO_EVENT_WRITE_OK:
      if (m_bSendEstablished) m_pP2PNetController->vOnWriteDataOK(this, data, length);
      break;
    case IO_EVENT_OPEN_FAILED:
      OnOpenFailedEvent();
      break;
    case IO_EVENT_CLOSED:
      OnClosedEvent(handle);
      break;
    default:
      break;
  }
  return 0;
}

void CP2PProxy::OnOpenOKEvent(IOHandle* handle) {
  PALVO_LOG_DETAIL("CP2PProxy::OnIOEvent(IO_EVENT_CLIENT_OPEN_OK) --this =%p ioHandle=%p m_pHandle=%p",
                   static_cast<void*>(this), static_cast<void*>(handle),
                   static_cast<void*>(m_pHandle.load()));
  std::lock_guard<std::mutex> connectLock(m_ConnectMutex);
  const int state = ApplyRule(kRuleOpenOK);
  bool open = false;
  {
    CMutexProxy hold(m_Mutex);
    // Closed by this side meanwhile: that close ends the link.
    if (state != P2P_STATE_CLOSING && m_pHandle == handle) {
      m_bOpened = true;
      m_bConnected = true;
      open = true;
    }
  }
  if (open) {
    // Sends queued before the open (none normally) go now; later ones at once.
    FlushPendingData();
    PALVO_LOG_DETAIL("------------------Connected %s:%d Success %p handle=%p", GetIP().c_str(), GetPort(),
                     static_cast<void*>(this), static_cast<void*>(handle));
    m_pP2PNetController->TrackHandshake(this);
    m_pP2PNetController->dealP2PConnectOK(this);
  } else {
    PALVO_LOG_DETAIL("-----------------close connection!");
  }
  m_bOutcome = true;
  m_ConnectCond.notify_all();
}

void CP2PProxy::OnDataEvent(int event, const char* data, int length) {
  if (m_eConnectState != P2P_STATE_CONNECTED || length < 0) return;
  if (!m_bRecvEstablished) {
    const auto size = static_cast<std::size_t>(length);
    PALVO_LOG_DETAIL("Onconnected firstpacket %p %s len=%d", static_cast<void*>(this),
                     p2p::EscapeForLog(data, size).c_str(), length);
    if (!p2p::ReadHandshakePacket(data, size)) {
      PALVO_LOG(3, "CP2PProxy: refused a handshake packet from %s:%d", GetIP().c_str(), GetPort());
      CloseConnect();
      return;
    }
    const void* zero = std::memchr(data, '\0', size);
    const std::size_t textLength =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size;
    m_pP2PNetController->OnHandShakePacket(std::string(data, textLength), this);
    return;
  }
  if (event == IO_EVENT_READ_OK) {
    m_pP2PNetController->vOnRecvNetData(this, data, length);
  } else {
    m_pP2PNetController->vOnRecvNetMsgData(this, data, length);
  }
}

void CP2PProxy::OnOpenFailedEvent() {
  PALVO_LOG_DETAIL("CP2PProxy::OnIOEvent(IO_EVENT_OPEN_FAILED)--Connected  %s:%d failed %p", GetIP().c_str(),
                   GetPort(), static_cast<void*>(this));
  const bool mine = TakeEndedConnection();
  int state;
  {
    std::lock_guard<std::mutex> connectLock(m_ConnectMutex);
    state = ApplyRule(kRuleOpenFailed);
    m_bOutcome = true;
    m_ConnectCond.notify_all();
  }
  // Closed by this side first: that close ends the link.
  if (!mine) return;
  if (state == P2P_STATE_OPEN_FAILED) m_pP2PNetController->dealP2PConnectFailure(this);
  End();
}

void CP2PProxy::OnClosedEvent(IOHandle* handle) {
  PALVO_LOG_DETAIL("CP2PProxy::OnIOEvent(IO_EVENT_CLOSED) this=%p,ioHandle=%p m_pHandle=%p",
                   static_cast<void*>(this), static_cast<void*>(handle),
                   static_cast<void*>(m_pHandle.load()));
  if (!TakeEndedConnection()) return;
  const int state = ApplyRule(kRuleClosed);
  if (state == P2P_STATE_PEER_CLOSED) m_pP2PNetController->dealP2PCloseConnect(this);
  End();
}

void CP2PProxy::Forget() {
  m_pP2PNetController->ForgetLink(this);
  ReleaseConnectionOnce();
}

void CP2PProxy::End() {
  Forget();
  FinishConnection();
}

void CP2PProxy::EndAfterOwnClose() { Forget(); }

void CP2PProxy::CloseConnect() {
  PALVO_LOG_DETAIL("CP2PProxy::CloseConnect ! %p", static_cast<void*>(this));
  {
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_eConnectState = NextState(m_eConnectState, kRuleCloseConnect);
  }
  // A link without a handle yet ends in its connect task.
  CMediaProxy::CloseConnect();
  // A connect task still waiting ends now.
  m_bWakeTask = true;
  m_ConnectCond.notify_all();
}

void CP2PProxy::WakeConnectTask() {
  {
    std::lock_guard<std::mutex> lock(m_ConnectMutex);
    m_bWakeTask = true;
  }
  m_ConnectCond.notify_all();
}

void CP2PProxy::vSendData(const char* data, int length) { CMediaProxy::vSendData(data, length); }

std::string CP2PProxy::GetIP() {
  CMutexProxy hold(m_Mutex);
  return m_sIP;
}

int CP2PProxy::GetPort() {
  CMutexProxy hold(m_Mutex);
  return m_nPort;
}

bool CP2PProxy::OnAccepted(IOHandle* handle) {
  ApplyRule(kRuleAccepted);
  if (!StartConnection([handle](IOEvent*) { return handle; })) return false;
  {
    CMutexProxy hold(m_Mutex);
    m_sIP = handle->GetInfo(IO_INFO_PEER_IP);
    m_nPort = std::atoi(handle->GetInfo(IO_INFO_PEER_PORT).c_str());
    m_bOpened = true;
    m_bConnected = true;
  }
  FlushPendingData();
  handle->Attach(this, nullptr);
  return true;
}

void CP2PProxy::SetEstablished() {
  m_bRecvEstablished = true;
  m_bSendEstablished = true;
}
