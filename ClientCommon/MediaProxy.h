#pragma once

// One network connection of a module to a media or relay server.
//
// The proxy is the event sink and the owner of its connection: it starts the
// connection (StartConnection) and keeps its handle, queues what the module
// sends before the connection is open, hands every event to the
// CMediaController that made it, and lets go of itself when the connection
// failed or closed.
//
// Lifetime: a proxy is reference counted. Its connection holds one reference
// from construction until the connection has ended: its last event
// (IO_EVENT_OPEN_FAILED or IO_EVENT_CLOSED) was handled, or, when this side
// closed it, the network library reported the close done (no callback runs
// or will start, netio/IOService.h). Each media-map entry holds one; a thread
// that keeps the pointer outside the media-map lock holds a CMediaProxyRef.
// The proxy is deleted when the last reference goes, which frees what is
// still queued without sending it. The end of the connection is reported to
// the controller once (vReleaseConnection), and the controller counts the
// connection from its start to that end (CMediaController::CloseAllConnections).
//
// Threads: module threads call the send paths, CloseConnect, GetIP and
// GetPort; the network library's I/O threads call OnIOEvent. The queues are
// guarded by the controller's media-map lock (modules send while holding it)
// and by m_Mutex, which every use of the handle also holds: whoever takes the
// handle out under m_Mutex (a close of this side, or the last event) ends the
// connection, so the library never frees a handle that another thread is
// about to use. Closing never waits (Close with a released callback), so any
// lock may be held around CloseConnect. Lock order: the media-map lock, then
// m_Mutex; the last event releases m_Mutex before it calls the controller.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "netio/IOService.h"
#include "netio/Mutex.h"

class CMediaController;

class CMediaProxy : public IOEvent {
 public:
  CMediaProxy(CMediaController* pMediaController, bool bUseFilter);
  ~CMediaProxy() override;
  CMediaProxy(const CMediaProxy&) = delete;
  CMediaProxy& operator=(const CMediaProxy&) = delete;

  // I/O threads. Returns 0.
  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;
  // Any thread, any lock held. Starts the connection: open (a call of the
  // network library with this proxy as sink) returns its handle, which the
  // proxy owns from then on. False, and nothing opened, when the proxy is
  // closing or its controller takes no more connections.
  bool StartConnection(const std::function<IOHandle*(IOEvent* sink)>& open);
  // A proxy whose connection never started (StartConnection said no): its
  // end is reported and the connection's reference goes.
  void ReleaseUnstarted();
  // Any thread, any lock held. Marks the proxy as closed by this side and
  // closes its connection (an attempt still opening is dropped); the module
  // hears of it only through vReleaseConnection, once the library reports
  // the close done.
  virtual void CloseConnect();
  // Any thread, media-map lock held. First send path: queued until the
  // connection is open and while older data waits; refused while closing.
  virtual void vSendData(const char* data, int length);
  // The same on the second path, with its own queue.
  virtual void vSendData2(const char* data, int length);
  // Media-map lock held. Sends what both queues hold, first path first.
  virtual void FlushPendingData();
  virtual std::string GetIP();
  virtual int GetPort();

  // The handle's CanSend, false without one.
  bool CanSend();
  // Hands the value to the handle's SetParam when there is a handle.
  void SetParam(int value);

  // Any thread.
  void AddRef();
  void Release();

  // Media-map lock held, before the connection is opened.
  void SetRemote(const std::string& ip, int port);
  bool IsConnected() const { return m_bConnected; }
  // Whether the proxy has an open connection, up or (for a tunnel) still
  // waiting for the HTTP proxy's answer.
  bool HasConnection() const { return m_bOpened && m_pHandle != nullptr; }
  bool IsClosing() const { return m_bCloseConnect; }
  // ENETWORKTYPE of the connection; 0 without one.
  int GetNetworkType();

 protected:
  friend class CMediaController;

  // I/O thread: event handling of a plain connection.
  void OnOpenOK(IOHandle* handle);
  void OnData(int event, const char* data, int length);
  void OnOpenFailed();
  void OnClosed();
  // I/O thread, last event: takes the handle out under m_Mutex and closes
  // it; false when this side had closed the connection first (its close
  // ends the proxy).
  bool TakeEndedConnection();
  // Any thread, any lock held. Closes the handle without marking the proxy
  // as closing: once the close is done the controller learns of it as of a
  // close by the other side (dealCloseConnect), which reopens the channel.
  void CloseHandle();
  // m_Mutex held: closes handle (taken out of m_pHandle); ended runs once
  // the library reports the close done, then the connection's reference goes.
  void CloseTakenHandle(IOHandle* handle, std::function<void()> ended);
  // A close of the other side, or one that CloseHandle stands in for.
  void EndAfterPeerClose();
  // Once a close of this side (CloseConnect) is done: what the connection's
  // end tells the controller (vReleaseConnection only).
  virtual void EndAfterOwnClose();
  // Any thread. Sends on the first path now when there is a handle and the
  // proxy is not closing; reportWrite asks for IO_EVENT_WRITE_OK.
  void SendNow(const char* data, int length, bool reportWrite);
  // vReleaseConnection once per proxy, whichever end path comes first.
  void ReleaseConnectionOnce();
  // The last step of every end of the connection: its hold on the
  // controller's count goes (DropControllerHold), then the connection's
  // reference goes (which may delete the proxy).
  void FinishConnection();
  // Any thread. Work of the proxy's own besides its connection that calls
  // the controller (a link's connect task) holds the proxy on the
  // controller's count until it drops its hold, also when the connection
  // has ended first; the last hold that goes takes the proxy off the count,
  // after which the controller may go.
  void HoldController();
  void DropControllerHold();

  std::atomic<bool> m_bCloseConnect{false};
  std::atomic<bool> m_bConnected{false};
  // The library reported the open (for a tunnel: of the connection to the
  // HTTP proxy).
  std::atomic<bool> m_bOpened{false};
  // The connection's handle, owned from StartConnection until the connection
  // ends; changed under m_Mutex.
  std::atomic<IOHandle*> m_pHandle{nullptr};
  CMediaController* const m_pMediaController;
  std::string m_sIP;
  int m_nPort = 0;
  bool m_bUseFilter;
  int m_nAddrType = 0;
  bool m_bFirstData = true;  // I/O thread
  std::deque<std::string> m_SendQueue;
  std::deque<std::string> m_SendQueue2;
  CMutex m_Mutex;
  // FlushPendingData has run (under m_Mutex): until then both send paths
  // queue, so nothing sent right after the open overtakes what was queued
  // before it, on either path.
  bool m_bFlushed = false;

 private:
  std::atomic<int> m_nRefs{1};             // the connection's own reference
  std::atomic<int> m_nControllerHolds{1};  // the connection's own hold
  std::atomic<bool> m_bReleased{false};
  // When the channel became usable (dealConnectOK), for the back-off of
  // links that close right after opening; written and read on the I/O thread.
  std::chrono::steady_clock::time_point m_openedAt{};
};

// A counted reference to a proxy.
class CMediaProxyRef {
 public:
  CMediaProxyRef() = default;
  explicit CMediaProxyRef(CMediaProxy* proxy) : m_proxy(proxy) {
    if (m_proxy) m_proxy->AddRef();
  }
  CMediaProxyRef(const CMediaProxyRef& other) : CMediaProxyRef(other.m_proxy) {}
  CMediaProxyRef(CMediaProxyRef&& other) noexcept : m_proxy(other.m_proxy) { other.m_proxy = nullptr; }
  CMediaProxyRef& operator=(CMediaProxyRef other) noexcept {
    std::swap(m_proxy, other.m_proxy);
    return *this;
  }
  ~CMediaProxyRef() {
    if (m_proxy) m_proxy->Release();
  }

  CMediaProxy* get() const { return m_proxy; }
  CMediaProxy* operator->() const { return m_proxy; }
  explicit operator bool() const { return m_proxy != nullptr; }

 private:
  CMediaProxy* m_proxy = nullptr;
};
