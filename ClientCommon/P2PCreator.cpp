/*
 * Receives the events of a listening service: it keeps the listening handle from the init event
 * and turns accepted connections into links of the controller. A new link must take its handle in
 * OnAccepted before the controller tracks its handshake; if that fails, the link is ended and the
 * handle closed here.
 */
#include "P2PCreator.h"

#include "P2PNetController.h"
#include "palvo/Log.h"

CP2PCreator::CP2PCreator(CP2PNetController* pController) : m_pController(pController) {
  PALVO_LOG_DETAIL("CP2PCreator::CP2PCreator this=%p", static_cast<void*>(this));
}

CP2PCreator::~CP2PCreator() {
  PALVO_LOG_DETAIL("CP2PCreator::~~CP2PCreator this=%p", static_cast<void*>(this));
  // The exchange leaves null behind, so GetListenHandle no longer returns a handle that is being
  // released.
  if (IOListener* listener = m_pListenHandle.exchange(nullptr)) {
    PALVO_LOG_DETAIL("CP2PCreator::~~CP2PCreator delete connector =%p", static_cast<void*>(listener));
    listener->Release();
  }
}

int CP2PCreator::OnP2PIOEvent(IOListener* handle, int event, int, int) {
  if (event == IO_EVENT_INIT) {
    PALVO_LOG_DETAIL("CP2PCreator::OnP2PIOEvent IO_EVENT_INIT connector =%p", static_cast<void*>(handle));
    m_pListenHandle = handle;
  }
  return 0;
}

int CP2PCreator::OnIOEvent(IOHandle* handle, int event, const char*, int) {
  if (!handle) return 0;
  if (event == IO_EVENT_ACCEPT) {
    const std::string ip = handle->GetInfo(IO_INFO_PEER_IP);
    const std::string port = handle->GetInfo(IO_INFO_PEER_PORT);
    PALVO_LOG_DETAIL("Accept Connected %s,%s", ip.c_str(), port.c_str());
    CP2PProxy* link = m_pController->CreateP2PProxy(handle);
    if (link && link->OnAccepted(handle)) {
      PALVO_LOG_DETAIL("Create new proxy %p", static_cast<void*>(link));
      // Still inside the connection's first event: its handshake cannot
      // arrive before the link is tracked.
      m_pController->TrackHandshake(link);
    } else {
      PALVO_LOG_DETAIL("Ignore the connection from %s:%s", ip.c_str(), port.c_str());
      // There may be no link at all, but the refused connection still has to be closed.
      if (link) link->End();
      handle->Close();
    }
  } else if (event == IO_EVENT_CLOSED) {
    PALVO_LOG_DETAIL("CP2PProxy::OnIOEvent(IO_EVENT_CLOSED) ioHandle=%p", static_cast<void*>(handle));
  }
  return 0;
}
