/*
 * Reads and writes STUN messages in network byte order, with no state kept between calls.
 * ParseStunMessage checks the header, then walks the attributes and hands each to ParseAttribute,
 * which fills one part of a StunMsg and sets its has flag; the first error ends the walk.
 * EncodeStunMessage goes the other way through a bounded Writer and fills in the length at the
 * end. Errors travel as a StunParseResult, which DescribeStunError turns into log text.
 */
#include "StunUtil.h"

#include <cstdio>
#include <cstring>

namespace duplet {

namespace {

// An attribute starts with two bytes of type and two of value length; the length does not count
// these four bytes.
constexpr std::size_t kAttrHeaderSize = 4;
// One pad byte, one family byte, two of port and four of IPv4 address.
constexpr std::size_t kAddressSize = 8;
constexpr std::size_t kChangeRequestSize = 4;
// Two pad bytes, the error class and the number; the reason text follows.
constexpr std::size_t kErrorHeadSize = 4;

// Most significant byte first: 0x0D 0x96 gives 0x0D96, port 3478.
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Each byte is widened before the shift, since shifting a promoted int by 24 could run into its
// sign bit.
std::uint32_t Read32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

StunParseResult Fail(StunParseError error, std::uint16_t type, std::uint32_t detail) {
  return StunParseResult{error, type, detail};
}

// The length is tested before any byte is read. It also comes before the family, so a 20-byte IPv6
// value is reported as a wrong length. The address is kept in host order: C0 00 02 01 becomes
// 0xC0000201.
StunParseResult ParseAddress(const std::uint8_t* value, std::size_t length, std::uint16_t type,
                             StunAddressAttr& out) {
  if (length != kAddressSize)
    return Fail(StunParseError::BadAddressLength, type, static_cast<std::uint32_t>(length));
  const std::uint8_t family = value[1];
  if (family == kStunFamilyIPv6) return Fail(StunParseError::IPv6NotSupported, type, family);
  if (family != kStunFamilyIPv4) return Fail(StunParseError::BadAddressFamily, type, family);
  out.pad = value[0];
  out.family = family;
  out.port = Read16(value + 2);
  out.addr = Read32(value + 4);
  return {};
}

// Takes only lengths that are a multiple of 4, as this attribute carries no padding of its own.
// The upper limit is tested before the copy, and the text gets a terminator that sizeValue does
// not count.
StunParseResult ParseString(const std::uint8_t* value, std::size_t length, std::uint16_t type,
                            StunStringAttr& out) {
  if (length > kStunMaxString)
    return Fail(StunParseError::StringTooLarge, type, static_cast<std::uint32_t>(length));
  if (length % 4 != 0) return Fail(StunParseError::BadStringLength, type, static_cast<std::uint32_t>(length));
  std::memcpy(out.value, value, length);
  out.value[length] = '\0';
  out.sizeValue = static_cast<std::uint16_t>(length);
  return {};
}

// The lower bound keeps the subtraction below from wrapping; the upper one bounds the copy. A
// length of exactly 4 is valid and gives an empty reason.
StunParseResult ParseErrorCode(const std::uint8_t* value, std::size_t length, StunErrorAttr& out) {
  if (length >= kStunErrorCodeLimit || length < kErrorHeadSize) {
    return Fail(StunParseError::BadErrorCode, kStunErrorCode, static_cast<std::uint32_t>(length));
  }
  out.pad = Read16(value);
  out.errorClass = value[2];
  out.number = value[3];
  const std::size_t reason = length - kErrorHeadSize;
  std::memcpy(out.reason, value + kErrorHeadSize, reason);
  out.reason[reason] = '\0';
  out.sizeReason = static_cast<std::uint16_t>(reason);
  return {};
}

// The value is a plain list of 16-bit types, so 8 bytes give four entries. The limit is tested
// before the loop writes into the fixed array.
StunParseResult ParseUnknownAttributes(const std::uint8_t* value, std::size_t length, StunUnknownAttr& out) {
  if (length % 4 != 0 || length >= kStunUnknownLimit) {
    return Fail(StunParseError::BadUnknownAttributes, kStunUnknownAttributes,
                static_cast<std::uint32_t>(length));
  }
  out.numAttributes = static_cast<std::uint16_t>(length / 2);
  for (std::size_t i = 0; i < out.numAttributes; ++i) out.attrType[i] = Read16(value + 2 * i);
  return {};
}

// XOR-MAPPED-ADDRESS as RFC 5389 has it: port with the cookie's upper half,
// IPv4 address with the whole cookie. Encoding and decoding are the same step.
StunAddressAttr XorWithCookie(const StunAddressAttr& address) {
  StunAddressAttr out = address;
  out.port = static_cast<std::uint16_t>(address.port ^ (kStunMagicCookie >> 16));
  out.addr = address.addr ^ kStunMagicCookie;
  return out;
}

// The caller guarantees that length bytes can be read at value. For most types the has flag is set
// before the value is checked, so msg is meaningful only when the whole parse succeeded. If a type
// occurs twice, the later value replaces the earlier one.
StunParseResult ParseAttribute(std::uint16_t type, const std::uint8_t* value, std::size_t length,
                               StunMsg& msg) {
  switch (type) {
    case kStunMappedAddress:
      msg.hasMappedAddress = true;
      return ParseAddress(value, length, type, msg.mappedAddress);
    case kStunResponseAddress:
      msg.hasResponseAddress = true;
      return ParseAddress(value, length, type, msg.responseAddress);
    case kStunChangeRequest:
      msg.hasChangeRequest = true;
      if (length != kChangeRequestSize) {
        return Fail(StunParseError::BadChangeRequest, type, static_cast<std::uint32_t>(length));
      }
      msg.changeRequest = Read32(value);
      return {};
    case kStunSourceAddress:
      msg.hasSourceAddress = true;
      return ParseAddress(value, length, type, msg.sourceAddress);
    case kStunChangedAddress:
      msg.hasChangedAddress = true;
      return ParseAddress(value, length, type, msg.changedAddress);
    case kStunUsername:
      msg.hasUsername = true;
      return ParseString(value, length, type, msg.username);
    case kStunPassword:
      msg.hasPassword = true;
      return ParseString(value, length, type, msg.password);
    case kStunMessageIntegrity:
      msg.hasMessageIntegrity = true;
      if (length != kStunIntegritySize) {
        return Fail(StunParseError::BadMessageIntegrity, type, static_cast<std::uint32_t>(length));
      }
      std::memcpy(msg.messageIntegrity.data(), value, kStunIntegritySize);
      return {};
    case kStunErrorCode:
      msg.hasErrorCode = true;
      return ParseErrorCode(value, length, msg.errorCode);
    case kStunUnknownAttributes:
      msg.hasUnknownAttributes = true;
      return ParseUnknownAttributes(value, length, msg.unknownAttributes);
    case kStunReflectedFrom:
      msg.hasReflectedFrom = true;
      return ParseAddress(value, length, type, msg.reflectedFrom);
    case kStunXorMappedAddress:
    case kStunXorMappedAddress5389: {
      StunAddressAttr raw;
      // The value is checked even if it is then skipped, so a malformed one still fails the whole
      // message. Two type codes exist for the same content, and both end in the same field.
      if (StunParseResult r = ParseAddress(value, length, type, raw); !r.ok()) return r;
      // Without the cookie there is no agreed way to undo the XOR: skipped.
      if (HasMagicCookie(msg.msgHdr)) {
        msg.hasXorMappedAddress = true;
        msg.xorMappedAddress = XorWithCookie(raw);
      }
      return {};
    }
    case kStunXorOnly:
      msg.xorOnly = true;
      return {};
    case kStunServerName:
      msg.hasServerName = true;
      return ParseString(value, length, type, msg.serverName);
    case kStunSecondaryAddress:
      msg.hasSecondaryAddress = true;
      return ParseAddress(value, length, type, msg.secondaryAddress);
    default:
      // STUN splits the type range: unknown types up to this limit must be understood, so the
      // message is refused, while those above it may be skipped.
      if (type <= kStunLastMandatoryType) return Fail(StunParseError::UnknownMandatoryAttribute, type, 0);
      return {};
  }
}

// Appends to a bounded buffer; remembers when something did not fit.
class Writer {
 public:
  Writer(std::uint8_t* buf, std::size_t size) : m_buf(buf), m_size(size) {}

  void Put8(std::uint8_t v) { PutBytes(&v, 1); }
  void Put16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    PutBytes(b, 2);
  }
  void Put32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    PutBytes(b, 4);
  }
  void PutBytes(const void* data, std::size_t n) {
    // m_used never passes m_size, so the subtraction cannot wrap. The failure sticks: otherwise a
    // smaller piece could still fit after a missing one and leave a gap in the message.
    if (m_failed || n > m_size - m_used) {
      m_failed = true;
      return;
    }
    if (n != 0) std::memcpy(m_buf + m_used, data, n);
    m_used += n;
  }
  // Lets an encoder reject bad input through the same flag as a full buffer, so that
  // EncodeStunMessage has one check at its end.
  void Refuse() { m_failed = true; }
  // Rewrites two bytes already written.
  void Patch16(std::size_t at, std::uint16_t v) {
    m_buf[at] = static_cast<std::uint8_t>(v >> 8);
    m_buf[at + 1] = static_cast<std::uint8_t>(v);
  }

  bool failed() const { return m_failed; }
  std::size_t used() const { return m_used; }

 private:
  std::uint8_t* m_buf;
  std::size_t m_size;
  std::size_t m_used = 0;
  bool m_failed = false;
};

// Writes 12 bytes, four of header and eight of value. The family field of the input is not used.
void EncodeAddress(Writer& w, std::uint16_t type, const StunAddressAttr& a) {
  w.Put16(type);
  w.Put16(kAddressSize);
  w.Put8(a.pad);
  w.Put8(kStunFamilyIPv4);  // the only family written
  w.Put16(a.port);
  w.Put32(a.addr);
}

// Applies the same limits as ParseString, so what is written here can be read back. The check
// comes before the first byte.
void EncodeStunString(Writer& w, std::uint16_t type, const StunStringAttr& s) {
  if (s.sizeValue % 4 != 0 || s.sizeValue > kStunMaxString) {
    w.Refuse();
    return;
  }
  w.Put16(type);
  w.Put16(s.sizeValue);
  w.PutBytes(s.value, s.sizeValue);
}

void EncodeStunErrorCode(Writer& w, const StunErrorAttr& e) {
  if (e.sizeReason > kStunMaxErrorReason) {
    w.Refuse();
    return;
  }
  w.Put16(kStunErrorCode);
  // The length counts the four fixed bytes too: a reason of 8 characters gives 12.
  w.Put16(static_cast<std::uint16_t>(kErrorHeadSize + e.sizeReason));
  w.Put16(e.pad);
  w.Put8(e.errorClass);
  w.Put8(e.number);
  w.PutBytes(e.reason, e.sizeReason);
}

void EncodeStunUnknownAttributes(Writer& w, const StunUnknownAttr& u) {
  if (u.numAttributes > kStunMaxUnknownTypes) {
    w.Refuse();
    return;
  }
  // An odd count repeats the last type, so the value stays a multiple of 4.
  const std::size_t written = u.numAttributes + (u.numAttributes % 2);
  w.Put16(kStunUnknownAttributes);
  w.Put16(static_cast<std::uint16_t>(written * 2));
  for (std::size_t i = 0; i < u.numAttributes; ++i) w.Put16(u.attrType[i]);
  if (u.numAttributes % 2 != 0) w.Put16(u.attrType[u.numAttributes - 1]);
}

}  // namespace

// The cookie takes the first four bytes of the 16-byte id field, so an id from NewTransactionId,
// which starts with 1, does not match.
bool HasMagicCookie(const StunMsgHdr& header) { return Read32(header.id.data()) == kStunMagicCookie; }

// Works on exactly one whole datagram. On an error msg may be partly filled and should not be
// used.
StunParseResult ParseStunMessage(const std::uint8_t* data, std::size_t size, StunMsg& msg) {
  // Clears flags and values from an earlier use of the same object.
  msg = StunMsg{};
  if (data == nullptr || size < kStunHeaderSize) return Fail(StunParseError::BadMessage, 0, 0);
  msg.msgHdr.msgType = Read16(data);
  msg.msgHdr.msgLength = Read16(data + 2);
  std::memcpy(msg.msgHdr.id.data(), data + 4, kStunTransactionIdSize);
  // The header's length leaves out the header itself: a 32-byte answer must say 12. Once this
  // holds, left is the true number of bytes behind p, and the loop can rely on it.
  if (size != std::size_t{msg.msgHdr.msgLength} + kStunHeaderSize) {
    return Fail(StunParseError::LengthMismatch, 0, msg.msgHdr.msgLength);
  }
  const std::uint8_t* p = data + kStunHeaderSize;
  std::size_t left = msg.msgHdr.msgLength;
  while (left > 0) {
    // Fewer than four bytes cannot hold a type and a length, so they are not read.
    if (left < kAttrHeaderSize)
      return Fail(StunParseError::AttributeTooLarge, 0, static_cast<std::uint32_t>(left));
    const std::uint16_t type = Read16(p);
    const std::size_t length = Read16(p + 2);
    // Without this check a false length would send ParseAttribute past the end of the datagram.
    // With 12 bytes left, a value of 8 fits exactly and one of 9 fails.
    if (left < length + kAttrHeaderSize) {
      return Fail(StunParseError::AttributeTooLarge, type, static_cast<std::uint32_t>(length));
    }
    if (StunParseResult r = ParseAttribute(type, p + kAttrHeaderSize, length, msg); !r.ok()) return r;
    // Moves straight to the next attribute without rounding up, so the length field must already
    // cover any padding.
    p += kAttrHeaderSize + length;
    left -= kAttrHeaderSize + length;
  }
  return {};
}

// Returns the number of bytes written, or 0 when the message could not be encoded; the buffer may
// hold part of it then.
std::size_t EncodeStunMessage(std::uint8_t* buf, std::size_t bufLen, const StunMsg& msg) {
  if (buf == nullptr || bufLen < kStunHeaderSize) return 0;
  Writer w(buf, bufLen);
  w.Put16(msg.msgHdr.msgType);
  // Holds the place of the length, which is known only after the last attribute.
  w.Put16(0);
  w.PutBytes(msg.msgHdr.id.data(), kStunTransactionIdSize);

  if (msg.hasMappedAddress) EncodeAddress(w, kStunMappedAddress, msg.mappedAddress);
  if (msg.hasResponseAddress) EncodeAddress(w, kStunResponseAddress, msg.responseAddress);
  if (msg.hasChangeRequest) {
    w.Put16(kStunChangeRequest);
    w.Put16(kChangeRequestSize);
    w.Put32(msg.changeRequest);
  }
  if (msg.hasSourceAddress) EncodeAddress(w, kStunSourceAddress, msg.sourceAddress);
  if (msg.hasChangedAddress) EncodeAddress(w, kStunChangedAddress, msg.changedAddress);
  if (msg.hasUsername) EncodeStunString(w, kStunUsername, msg.username);
  if (msg.hasPassword) EncodeStunString(w, kStunPassword, msg.password);
  if (msg.hasErrorCode) EncodeStunErrorCode(w, msg.errorCode);
  if (msg.hasUnknownAttributes) EncodeStunUnknownAttributes(w, msg.unknownAttributes);
  if (msg.hasReflectedFrom) EncodeAddress(w, kStunReflectedFrom, msg.reflectedFrom);
  if (msg.hasXorMappedAddress) {
    // The receiver needs the cookie to undo the XOR, so without it the message is refused as a
    // whole.
    if (!HasMagicCookie(msg.msgHdr)) return 0;
    EncodeAddress(w, kStunXorMappedAddress, XorWithCookie(msg.xorMappedAddress));
  }
  if (msg.xorOnly) {
    w.Put16(kStunXorOnly);
    w.Put16(0);
  }
  if (msg.hasServerName) EncodeStunString(w, kStunServerName, msg.serverName);
  if (msg.hasSecondaryAddress) EncodeAddress(w, kStunSecondaryAddress, msg.secondaryAddress);
  // Comes last because in STUN the integrity value covers what stands before it. The bytes are
  // copied from msg as given.
  if (msg.hasMessageIntegrity) {
    w.Put16(kStunMessageIntegrity);
    w.Put16(kStunIntegritySize);
    w.PutBytes(msg.messageIntegrity.data(), kStunIntegritySize);
  }
  if (w.failed()) return 0;
  // Cannot wrap: bufLen was checked to hold the header, so at least that much was written.
  const std::size_t attributes = w.used() - kStunHeaderSize;
  // The length field holds 16 bits.
  if (attributes > 0xFFFF) return 0;
  // Byte 2 is where the length field starts, right after the message type.
  w.Patch16(2, static_cast<std::uint16_t>(attributes));
  return w.used();
}

std::string StunAddressText(std::uint32_t addr) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (addr >> 24) & 0xFFu, (addr >> 16) & 0xFFu,
                (addr >> 8) & 0xFFu, addr & 0xFFu);
  return text;
}

std::string PrintStunAddress(const StunAddressAttr& address) {
  return StunAddressText(address.addr) + ":" + std::to_string(address.port);
}

// The meaning of detail depends on the error: a length in most cases, the family for a bad address
// family. The size is used just for a length mismatch.
std::string DescribeStunError(const StunParseResult& result, std::size_t size) {
  char type[32];
  std::snprintf(type, sizeof type, " (attribute type=0x%04X)", result.attributeType);
  const std::string detail = std::to_string(result.detail);
  switch (result.error) {
    case StunParseError::None:
      return "ok";
    case StunParseError::BadMessage:
      return "Bad message";
    case StunParseError::LengthMismatch:
      // Shows the header's length, then the size of the whole datagram. A datagram of 30 bytes
      // whose header says 12 gives "12 - 30", where 32 bytes would have matched.
      return "Message header length doesn't match message size: " + detail + " - " + std::to_string(size);
    case StunParseError::AttributeTooLarge:
      return "claims attribute is larger than size of message" + std::string(type);
    case StunParseError::BadAddressLength:
      return "hdrLen wrong for Address" + std::string(type);
    case StunParseError::IPv6NotSupported:
      return "ipv6 not supported" + std::string(type);
    case StunParseError::BadAddressFamily:
      return "bad address family: " + detail + type;
    case StunParseError::BadChangeRequest:
      return "Incorrect size for ChangeRequest: " + detail;
    case StunParseError::StringTooLarge:
      return "String is too large" + std::string(type);
    case StunParseError::BadStringLength:
      return "Bad length string " + detail + type;
    case StunParseError::BadMessageIntegrity:
      return "MessageIntegrity must be 20 bytes";
    case StunParseError::BadErrorCode:
      return "problem parsing ErrorCode: length " + detail;
    case StunParseError::BadUnknownAttributes:
      return "problem parsing UnknownAttribute: length " + detail;
    case StunParseError::UnknownMandatoryAttribute:
      return "Unknown attribute:" + std::string(type);
  }
  return "unknown error";
}

}  // namespace duplet
