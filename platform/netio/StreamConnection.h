#pragma once

// A TCP connection: framed (types 1 and 5, the listener's connections) or,
// once switched, raw.

#include <asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "Connection.h"

namespace netio {

class StreamConnection final : public Connection {
 public:
  StreamConnection(asio::io_context& context, int networkType);

  // Any thread. Opens the connection; with reusePort the socket may share
  // its local port with a listener.
  void StartClient(IOEvent* sink, std::string localIp, int localPort, std::string remoteIp, int remotePort,
                   bool reusePort);
  // The socket a listener accepts into, before StartAccepted.
  asio::ip::tcp::socket& Socket() { return m_socket; }
  // Any thread, once the listener accepted into Socket(). The first event,
  // IO_EVENT_ACCEPT, and every later one until Attach go through gate.
  void StartAccepted(std::shared_ptr<SinkGate> gate);

  void SetRawMode() override;
  void StartFraming(const void* pending, int length) override;

 private:
  // Strand.
  void Connect(const asio::ip::tcp::endpoint& remote);
  void OpenedStream(int first);
  void ReadSome();
  void OnRead(const std::error_code& error, std::size_t bytes);
  void ProcessInput();
  void StartWrite() override;
  void BeginClose() override;
  void CloseSocket() override;
  void CloseGracefully();

  asio::ip::tcp::socket m_socket;
  asio::ip::tcp::resolver m_resolver;

  // Strand.
  std::string m_localIp;
  int m_localPort = 0;
  bool m_reusePort = false;
  bool m_framedIn = true;
  std::vector<char> m_in;  // received bytes m_in[m_inBegin, m_inEnd) not yet delivered
  std::size_t m_inBegin = 0;
  std::size_t m_inEnd = 0;
  std::vector<char> m_pendingFramed;  // handed over by StartFraming, parsed before m_in
  bool m_switchedToFraming = false;
  Burst m_onWire;  // the write under way
};

}  // namespace netio
