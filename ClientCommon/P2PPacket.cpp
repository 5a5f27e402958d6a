/*
 * Turns a code and media id into handshake bytes and back, and makes raw bytes printable for logs.
 * The writer checks nothing; the reader does all the checking and returns its own copy of the id,
 * so the receive buffer may be reused. No state is shared between calls.
 */
#include "P2PPacket.h"

#include <cstdio>
#include <cstring>

namespace p2p {

std::string WriteHandshakePacket(int code, std::string_view mediaId) {
  // Codes must stay within 0..99: 100 would print three digits, and the reader would take the last
  // one as part of the id.
  char head[16];
  std::snprintf(head, sizeof head, "%02d", code);
  std::string packet(head);
  packet.append(mediaId);
  return packet;
}

std::optional<HandshakePacket> ReadHandshakePacket(const char* data, std::size_t length, bool allowLocal) {
  if (!data) return std::nullopt;
  // The search is bounded by length because the data needs no terminator; "01ab\0x" with length 6
  // is cut to 4.
  const void* zero = std::memchr(data, '\0', length);
  if (zero) length = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
  if (length < 2) return std::nullopt;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(data[0]) || !digit(data[1])) return std::nullopt;
  const int code = (data[0] - '0') * 10 + (data[1] - '0');
  if (code < kSenderHello || code > kUseRelay) return std::nullopt;
  if (!allowLocal && (code == kSenderUp || code == kAcceptorUp)) return std::nullopt;
  const std::string_view id(data + 2, length - 2);
  if (id.empty() || id.size() > kMaxMediaIdLength) return std::nullopt;
  for (char c : id) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 ids
    // would be refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  return HandshakePacket{code, std::string(id)};
}

std::string EscapeForLog(const char* data, std::size_t length, std::size_t limit) {
  std::string out;
  if (!data) return out;
  const std::size_t n = length < limit ? length : limit;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    // The backslash is escaped too (as \x5c), so a literal "\x0a" in the input can't be mistaken
    // for an escaped newline.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    }
  }
  if (n < length) out += "...";
  return out;
}

}  // namespace p2p
