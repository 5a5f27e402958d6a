#pragma once

// A connected UDP socket: one Send is one datagram, each datagram received is
// one IO_EVENT_READ_OK. Serves the STUN query.

#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <string>
#include <vector>

#include "Connection.h"

namespace netio {

class DatagramConnection final : public Connection {
 public:
  explicit DatagramConnection(asio::io_context& context);

  // Any thread.
  void StartClient(IOEvent* sink, std::string localIp, int localPort, std::string remoteIp, int remotePort);

  // No framing on datagrams: both do nothing.
  void SetRawMode() override {}
  void StartFraming(const void*, int) override {}

 private:
  // Strand.
  void Open(const asio::ip::udp::endpoint& remote);
  // Strand. Binds the socket to a port that TCP has free as well, for a
  // caller that leaves the port to the library: the address learnt through
  // this socket (STUN) is what peers dial over TCP, at the same port number,
  // and a UDP port the system picks freely may be held on the TCP side (by a
  // connection, or one in TIME-WAIT), so that the listen there fails. False
  // (the socket unbound) when no such port is found.
  bool BindToTcpFreePort(const asio::ip::address& local);
  void Receive();
  void StartWrite() override;
  void BeginClose() override;
  void CloseSocket() override;

  asio::ip::udp::socket m_socket;
  asio::ip::udp::resolver m_resolver;

  // Strand.
  std::string m_localIp;
  int m_localPort = 0;
  std::vector<char> m_in;
  Burst m_onWire;          // taken from the queue, sent one datagram at a time
  std::size_t m_next = 0;  // the next datagram of m_onWire to send
  bool m_sending = false;  // a datagram is under way
};

}  // namespace netio
