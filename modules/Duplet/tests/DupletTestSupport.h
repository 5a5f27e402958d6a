/*
 * Gives a test two ways to have Binding Requests answered: datagrams it builds itself and sends
 * from a loopback socket, or a child process running a real server. BindingResponse fills a
 * StunMsg, Encode turns it into bytes, and UdpSocket sends them; what Receive returns is raw and
 * left to the test to parse. Coturn probes its child with the same socket and encoder, so its port
 * is usable only once Ready is true.
 */
#pragma once

// Test helpers of the NAT discovery tests: UDP sockets that play the STUN
// server (or a spoofer) and real coturn on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "StunUtil.h"

namespace duplet::test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Long enough for a loopback answer that should not come to have come.
inline constexpr auto kQuiet = 300ms;
// An upper bound, not a delay: waits end as soon as the answer comes. It also limits each start
// attempt of coturn.
inline constexpr auto kAnswerLimit = 10s;

// A UDP socket on 127.0.0.1 that plays the STUN server, or a spoofer.
class UdpSocket {
 public:
  // sin_port stays 0, so the kernel picks a free port at bind and getsockname reads it back.
  UdpSocket() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~UdpSocket() { ::close(m_fd); }
  // The destructor closes the descriptor, so a copy would close it twice.
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  int Port() const { return m_port; }

  // One datagram and its sender's port, or nothing in time.
  std::optional<Bytes> Receive(std::chrono::milliseconds limit, int* fromPort = nullptr) {
    pollfd p{m_fd, POLLIN, 0};
    // Without poll, recvfrom would block with no limit. A timeout (0) and an error (-1) both end
    // as no datagram.
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    Bytes data(2048);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        ::recvfrom(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return std::nullopt;
    // An empty datagram comes back as an empty vector, which is distinct from nullopt.
    data.resize(static_cast<std::size_t>(got));
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return data;
  }

  // Leaves from the bound port, so the receiver sees Port() as the source.
  void SendTo(int port, const Bytes& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// A record the encoder refuses gives size 0 and so an empty vector.
inline Bytes Encode(const StunMsg& message) {
  std::uint8_t buffer[2048];
  const std::size_t size = EncodeStunMessage(buffer, sizeof buffer, message);
  return Bytes(buffer, buffer + size);
}

// The id must be copied from the request for the client to accept the answer. Encoded, it takes 32
// bytes: the 20-byte header, 4 for attribute type and length, and 8 for the address.
inline Bytes BindingResponse(const std::array<std::uint8_t, kStunTransactionIdSize>& id, const char* ip,
                             int port) {
  StunMsg answer;
  answer.msgHdr.msgType = kStunBindingResponse;
  answer.msgHdr.id = id;
  answer.hasMappedAddress = true;
  answer.mappedAddress.family = kStunFamilyIPv4;
  answer.mappedAddress.port = static_cast<std::uint16_t>(port);
  in_addr address{};
  ::inet_pton(AF_INET, ip, &address);
  answer.mappedAddress.addr = ntohl(address.s_addr);
  return Encode(answer);
}

// Real coturn in STUN-only mode on a free 127.0.0.1 port, in the foreground.
class Coturn {
 public:
  static constexpr const char* kProgram = "/usr/bin/turnserver";
  static bool Available() { return ::access(kProgram, X_OK) == 0; }

  Coturn() {
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-coturn-XXXXXX").string();
    // mkdtemp replaces the X characters in place, hence the writable buffer. On failure m_dir
    // stays empty and Ready() stays false.
    if (!::mkdtemp(pattern.data())) return;
    m_dir = pattern;
    // Another process may take the port before coturn binds it: a few tries.
    for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
      m_port = standin::FreeLoopbackPort();
      m_child = std::make_unique<standin::ChildProcess>(
          std::vector<std::string>{kProgram, "-n", "--listening-ip=127.0.0.1",
                                   "--listening-port=" + std::to_string(m_port), "--stun-only", "--no-cli",
                                   "--no-tls", "--no-dtls", "--log-file=stdout", "--simple-log",
                                   "--pidfile=" + m_dir + "/turnserver.pid"},
          false);
      m_ready = AnswersBindingRequests();
      if (!m_ready) m_child.reset();
    }
  }
  ~Coturn() {
    m_child.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }

  bool Ready() const { return m_ready; }
  int Port() const { return m_port; }

 private:
  bool AnswersBindingRequests() {
    UdpSocket probe;
    StunMsg request;
    request.msgHdr.msgType = kStunBindingRequest;
    request.msgHdr.id[0] = 1;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    // A child that exits, for instance because its port was taken, ends the wait at once and lets
    // the constructor try another port.
    while (m_child->Alive() && std::chrono::steady_clock::now() < deadline) {
      probe.SendTo(m_port, Encode(request));
      // UDP sent before the server listens is lost, so the request is repeated about every 50 ms.
      // A datagram of whatever content counts as the answer.
      if (probe.Receive(50ms)) return true;
    }
    return false;
  }

  std::string m_dir;
  int m_port = 0;
  bool m_ready = false;
  std::unique_ptr<standin::ChildProcess> m_child;
};

}  // namespace duplet::test
