#pragma once

// The handshake packets of the peer-to-peer links.
//
// One packet is one send on a link: a two-digit code ("%02d") followed by the
// media id's bytes, with no terminator and no length field. The receiver
// takes one data event as one packet.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace p2p {

enum HandshakeCode {
  kSenderHello = 1,    // 01 wire: the Sender's connector reached the Acceptor
  kAccepted = 2,       // 02 wire: the Acceptor takes the Sender's link
  kAcceptorHello = 3,  // 03 wire: the Acceptor's connector reached the Sender
  kDone = 4,           // 04 wire: the Sender made the link its media id's link
  kSenderUp = 5,       // 05 local only: the Sender's connector is up
  kAcceptorUp = 6,     // 06 local only: the Acceptor's connector is up
  kDiscard = 7,        // 07 wire: the answering side already has a peer link
  kUseRelay = 8,       // 08 wire: the answering side already uses the relay
};

// Media ids are short identifiers; a packet that claims a longer one is not ours.
inline constexpr std::size_t kMaxMediaIdLength = 255;

struct HandshakePacket {
  int code = 0;
  std::string mediaId;
};

// The packet's bytes: "%02d" of code, then the media id.
std::string WriteHandshakePacket(int code, std::string_view mediaId);

// Reads one packet received on a link. The bytes count up to the first zero
// byte. Refused (nullopt): fewer than two bytes, a code that is not two
// decimal digits, a code outside 01..08, a local-only code (05, 06) unless
// allowLocal, an empty media id or one over kMaxMediaIdLength, or a media id
// with control bytes.
std::optional<HandshakePacket> ReadHandshakePacket(const char* data, std::size_t length,
                                                   bool allowLocal = false);

// Received bytes for a log line: printable ASCII as it is, anything else as
// \xNN, at most limit input bytes, "..." when cut.
std::string EscapeForLog(const char* data, std::size_t length, std::size_t limit = 64);

}  // namespace p2p
