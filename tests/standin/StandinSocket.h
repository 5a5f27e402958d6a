#pragma once

// A test's own framed connection to the stand-in, on a plain blocking
// socket, and the signalling steps a test takes in place of a client: the
// handshake and a login, built as the client builds them.

#include <cstdint>
#include <string>

#include "ProtoUtil.h"
#include "StandinLogin.h"
#include "message.pb.h"

namespace standin {

// A blocking framed client on a plain socket.
class FramedSocket {
 public:
  explicit FramedSocket(int port);
  ~FramedSocket() { Close(); }
  FramedSocket(const FramedSocket&) = delete;
  FramedSocket& operator=(const FramedSocket&) = delete;
  void Close();
  bool connected() const { return m_connected; }
  int LocalPort() const;

  void SendRaw(const std::string& bytes);
  void Send(const std::string& payload, int kind = 1) { SendRaw(Frame(payload, kind)); }
  static std::string Frame(const std::string& payload, int kind);
  // Bytes until limit came or nothing more arrived for waitMs.
  std::string Read(std::size_t limit, int waitMs = 5000);
  // Whether the server closed the connection within waitMs; what it sent
  // before closing is read and dropped.
  bool ClosedByPeer(int waitMs = 5000);

 private:
  int m_fd = -1;
  bool m_connected = false;
};

// The next frame's payload; "" when none came.
std::string ReadFrame(FramedSocket& socket);

template <typename Message>
Message Next(FramedSocket& socket) {
  Message m;
  palvo::proto::Parse(ReadFrame(socket), m);
  return m;
}

// A handshake whose identify no other handshake of the process used.
QuarvMessage FreshHandshake();

// The signalling role's answer to a handshake then to this login envelope.
QuarvMessage SendLogin(FramedSocket& socket, const QuarvMessage& login);

// A registered user's login; on success the media configuration that
// follows is read too. The socket then holds the user's session.
QuarvMessage Login(FramedSocket& socket, const std::string& account, const std::string& password);

}  // namespace standin
