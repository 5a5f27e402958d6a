/*
 * The test's end of a framed loopback connection: it builds and reads frames, and carries out the
 * handshake and login that a signalling test begins with. Each step reads its answer before the
 * next is sent, so that a later read starts at the frame the test expects.
 */
#include "StandinSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "Fingerprint.h"

namespace standin {

FramedSocket::FramedSocket(int port) {
  m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Resetting m_fd makes a second Close do nothing.
void FramedSocket::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// The port of this end, which the server sees as its peer's port.
int FramedSocket::LocalPort() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

void FramedSocket::SendRaw(const std::string& bytes) {
  ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// The header is the payload size in four bytes, highest first, then the kind; the size leaves the
// header out. A payload of 300 bytes with kind 1 starts 00 00 01 2C 01.
std::string FramedSocket::Frame(const std::string& payload, int kind) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  std::string header{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n), static_cast<char>(kind)};
  return header + payload;
}

// Returns fewer than limit bytes when the peer closes, recv fails or nothing arrives for waitMs,
// which starts anew with every poll.
std::string FramedSocket::Read(std::size_t limit, int waitMs) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) break;
    // The bound keeps bytes of the following frame in the socket for the next read.
    const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, limit - bytes.size()), 0);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Data still waiting is read and thrown away until the end of the stream shows. Silence for waitMs
// and a recv error, such as a reset, both give false.
bool FramedSocket::ClosedByPeer(int waitMs) {
  char buffer[4096];
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

std::string ReadFrame(FramedSocket& socket) {
  const std::string header = socket.Read(5);
  if (header.size() < 5) return {};
  // Read as unsigned, since a signed char of 80 hex or more would spread its sign bit over the
  // size.
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  const std::size_t size =
      (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) | (std::size_t{h[2]} << 8) | h[3];
  // The kind byte is dropped, and an empty result can also be a frame without payload.
  return socket.Read(size);
}

QuarvMessage FreshHandshake() {
  // The role refuses an identify it has seen before, so every call needs a new one. The large base
  // keeps the last group at twelve digits: the first call ends in 100000000001.
  static std::atomic<int> n{0};
  const std::string identify = "5f0e2c1a-0000-4000-8000-" + std::to_string(100000000000 + ++n);
  QuarvMessage hello = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
  hello.mutable_mprotocolmsg()->set_sidentify(identify);
  hello.mutable_mprotocolmsg()->set_ssecret(Md5UpperHex(identify));
  hello.mutable_mprotocolmsg()->set_sserverip("127.0.0.1");
  hello.mutable_mprotocolmsg()->set_sversion("Test_4.0.0.548");
  return hello;
}

QuarvMessage SendLogin(FramedSocket& socket, const QuarvMessage& login) {
  socket.Send(FreshHandshake().SerializePartialAsString());
  ReadFrame(socket);
  socket.Send(login.SerializePartialAsString());
  return Next<QuarvMessage>(socket);
}

QuarvMessage Login(FramedSocket& socket, const std::string& account, const std::string& password) {
  const QuarvMessage answer = SendLogin(socket, LoginEnvelope(account, password));
  // A successful login is followed by the media configuration envelope, which is read here so that
  // the caller's next read does not get it. has_eresult is asked as well because a missing field
  // reads as its default.
  if (answer.eresult() == QUARV_SUCCESS && answer.has_eresult()) Next<QuarvMessage>(socket);
  return answer;
}

}  // namespace standin
