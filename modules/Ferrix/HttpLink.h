#pragma once

// The connection of one HTTP transfer (a download or an upload): one plain
// TCP connection, opened to the server or to an HTTP proxy, which the
// transfer switches to raw mode when it opens and keeps raw for its whole
// life. While the connection is its own the transfer keeps itself alive;
// closing lets go once no event of the connection runs any more.
//
// Threads: the derived transfer calls everything here under its own lock.

#include <memory>
#include <string>

#include "netio/IOService.h"

class CHttpLink : public IOEvent {
 public:
  struct Proxy {
    std::string ip;  // empty: connect directly
    int port = 0;
    std::string user;
    std::string password;
  };

  // Before the start.
  void SetProxy(const Proxy& proxy);

  // The Host header of a request for url: host[:port] as the URL writes it
  // (the text after "//" up to the path), so a port the URL names goes with it.
  static std::string HostHeader(const std::string& url);

 protected:
  // Connects to the proxy when one is set, else to host:port; self is the
  // reference that keeps the transfer alive until CloseLink.
  void OpenLink(std::shared_ptr<void> self, const std::string& host, int port);
  // The CONNECT request for host:port, logged with its credentials masked.
  void SendConnect(const std::string& host, int port);
  bool ViaProxy() const { return !m_proxy.ip.empty(); }
  // Closes the connection, never waiting; nothing is delivered afterwards.
  void CloseLink();

  // The connection to ip:port, whose events come to this object. Fuzz
  // targets hand in a connection of their own.
  virtual IOHandle* OpenConnection(const std::string& ip, int port);

  IOHandle* m_handle = nullptr;
  Proxy m_proxy;

 private:
  std::shared_ptr<void> m_self;
};
