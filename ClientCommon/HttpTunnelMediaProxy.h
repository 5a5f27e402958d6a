#pragma once

// A media connection through an HTTP proxy: the connection goes to the HTTP
// proxy server, which is asked with a CONNECT request for a tunnel to the
// media server (m_sIP, m_nPort). Until the proxy's answer head is complete
// the connection runs in the network library's raw mode; after a 200 answer
// it switches to framing, and the bytes that followed the head in the same
// read are the tunnel's first framed bytes. Any other answer closes the
// connection; the proxy's bytes never reach the module.
//
// Threads: as CMediaProxy. m_sProxyAnswer is touched on the I/O thread only.

#include <atomic>
#include <string>

#include "MediaProxy.h"

class CHttpTunnelMediaProxy : public CMediaProxy {
 public:
  // m_nTunnelStatus values.
  static constexpr int kTunnelPending = 0;
  static constexpr int kTunnelUp = 1;
  static constexpr int kTunnelAuthRefused = 2;
  static constexpr int kTunnelRefused = 4;
  // Don't wait for an answer head longer than this: an HTTP proxy's CONNECT
  // answer is a few hundred bytes.
  static constexpr std::size_t kMaxAnswerHead = 16 * 1024;

  CHttpTunnelMediaProxy(CMediaController* pMediaController, bool bUseFilter);
  ~CHttpTunnelMediaProxy() override;

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;
  // Queued until the tunnel is up; nothing (and no log line) while closing.
  void vSendData(const char* data, int length) override;

  int GetTunnelStatus() const { return m_nTunnelStatus; }

 private:
  friend class CMediaController;

  std::atomic<int> m_nTunnelStatus{kTunnelPending};
  std::string m_sProxyAnswer;
};
