#pragma once

// STUN messages in the RFC 3489 format: a 20-byte header (type, length of the
// attributes, 16-byte transaction id) and type-length-value attributes, all
// numbers in network byte order. The client sends Binding Requests without
// attributes and reads the transaction id and mapped address of the answer;
// the parser reads every attribute below and the encoder can write them.
//
// Differences from the RFC as the server speaks it:
// - attribute values are taken exactly at their given lengths; no padding
//   between attributes is skipped or written;
// - XOR-MAPPED-ADDRESS (0x8020, and 0x0020, the number RFC 5389 gave it) is
//   decoded as RFC 5389 says, with the magic cookie, only in a message whose
//   header carries the cookie; in the classic form it is skipped;
// - MESSAGE-INTEGRITY is read and written as 20 opaque bytes: nothing is
//   computed or verified here.
//
// The datagrams come from the network: the parser reports a typed error and
// never trusts a length it has not checked. Nothing here logs; callers log
// the error once and drop the datagram. No state: any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace duplet {

inline constexpr std::size_t kStunHeaderSize = 20;
inline constexpr std::size_t kStunTransactionIdSize = 16;

inline constexpr std::uint16_t kStunBindingRequest = 0x0001;
inline constexpr std::uint16_t kStunBindingResponse = 0x0101;
inline constexpr std::uint16_t kStunBindingErrorResponse = 0x0111;

// RFC 5389: the first four bytes of the transaction id as this format keeps it.
inline constexpr std::uint32_t kStunMagicCookie = 0x2112A442;

// Attribute types.
inline constexpr std::uint16_t kStunMappedAddress = 0x0001;
inline constexpr std::uint16_t kStunResponseAddress = 0x0002;
inline constexpr std::uint16_t kStunChangeRequest = 0x0003;
inline constexpr std::uint16_t kStunSourceAddress = 0x0004;
inline constexpr std::uint16_t kStunChangedAddress = 0x0005;
inline constexpr std::uint16_t kStunUsername = 0x0006;
inline constexpr std::uint16_t kStunPassword = 0x0007;
inline constexpr std::uint16_t kStunMessageIntegrity = 0x0008;
inline constexpr std::uint16_t kStunErrorCode = 0x0009;
inline constexpr std::uint16_t kStunUnknownAttributes = 0x000A;
inline constexpr std::uint16_t kStunReflectedFrom = 0x000B;
inline constexpr std::uint16_t kStunXorMappedAddress = 0x8020;
inline constexpr std::uint16_t kStunXorMappedAddress5389 = 0x0020;
inline constexpr std::uint16_t kStunXorOnly = 0x0021;
inline constexpr std::uint16_t kStunServerName = 0x8022;
inline constexpr std::uint16_t kStunSecondaryAddress = 0x8050;

// Types up to this one must be understood: a message with an unknown one fails.
inline constexpr std::uint16_t kStunLastMandatoryType = 0x7FFF;

inline constexpr std::uint8_t kStunFamilyIPv4 = 1;
inline constexpr std::uint8_t kStunFamilyIPv6 = 2;

// Text attributes: a multiple of 4 bytes, at most this many.
inline constexpr std::size_t kStunMaxString = 255;
// ERROR-CODE: its length must stay below this, so the reason holds at most 257 bytes.
inline constexpr std::size_t kStunErrorCodeLimit = 262;
inline constexpr std::size_t kStunMaxErrorReason = kStunErrorCodeLimit - 1 - 4;
// UNKNOWN-ATTRIBUTES: a multiple of 4 bytes below 18, so at most 8 types.
inline constexpr std::size_t kStunMaxUnknownTypes = 8;
inline constexpr std::size_t kStunUnknownLimit = 18;
inline constexpr std::size_t kStunIntegritySize = 20;

struct StunMsgHdr {
  std::uint16_t msgType = 0;                              // host order
  std::uint16_t msgLength = 0;                            // host order: the attribute bytes after the header
  std::array<std::uint8_t, kStunTransactionIdSize> id{};  // as on the wire
};

struct StunAddressAttr {
  std::uint8_t pad = 0;
  std::uint8_t family = 0;
  std::uint16_t port = 0;  // host order
  std::uint32_t addr = 0;  // host order
};

struct StunStringAttr {
  char value[kStunMaxString + 1] = {};  // with a terminating zero after sizeValue bytes
  std::uint16_t sizeValue = 0;
};

struct StunErrorAttr {
  std::uint16_t pad = 0;
  std::uint8_t errorClass = 0;
  std::uint8_t number = 0;
  char reason[kStunMaxErrorReason + 1] = {};
  std::uint16_t sizeReason = 0;
};

struct StunUnknownAttr {
  std::uint16_t attrType[kStunMaxUnknownTypes] = {};
  std::uint16_t numAttributes = 0;
};

struct StunMsg {
  StunMsgHdr msgHdr;

  bool hasMappedAddress = false;
  StunAddressAttr mappedAddress;
  bool hasResponseAddress = false;
  StunAddressAttr responseAddress;
  bool hasChangeRequest = false;
  std::uint32_t changeRequest = 0;
  bool hasSourceAddress = false;
  StunAddressAttr sourceAddress;
  bool hasChangedAddress = false;
  StunAddressAttr changedAddress;
  bool hasUsername = false;
  StunStringAttr username;
  bool hasPassword = false;
  StunStringAttr password;
  bool hasMessageIntegrity = false;
  std::array<std::uint8_t, kStunIntegritySize> messageIntegrity{};
  bool hasErrorCode = false;
  StunErrorAttr errorCode;
  bool hasUnknownAttributes = false;
  StunUnknownAttr unknownAttributes;
  bool hasReflectedFrom = false;
  StunAddressAttr reflectedFrom;
  // The real address, already decoded (RFC 5389 form only, see above).
  bool hasXorMappedAddress = false;
  StunAddressAttr xorMappedAddress;
  bool xorOnly = false;
  bool hasServerName = false;
  StunStringAttr serverName;
  bool hasSecondaryAddress = false;
  StunAddressAttr secondaryAddress;
};

enum class StunParseError {
  None,
  BadMessage,                 // fewer bytes than a header
  LengthMismatch,             // header length + 20 is not the datagram's size
  AttributeTooLarge,          // an attribute claims more bytes than remain
  BadAddressLength,           // an address value that is not 8 bytes
  IPv6NotSupported,           // address family 2
  BadAddressFamily,           // any other family but 1
  BadChangeRequest,           // CHANGE-REQUEST not 4 bytes
  StringTooLarge,             // text over 255 bytes
  BadStringLength,            // text not a multiple of 4 bytes
  BadMessageIntegrity,        // MESSAGE-INTEGRITY not 20 bytes
  BadErrorCode,               // ERROR-CODE below 4 or from 262 bytes
  BadUnknownAttributes,       // UNKNOWN-ATTRIBUTES not a multiple of 4 below 18
  UnknownMandatoryAttribute,  // an unknown type up to 0x7FFF
};

struct StunParseResult {
  StunParseError error = StunParseError::None;
  std::uint16_t attributeType = 0;  // the attribute that failed
  std::uint32_t detail = 0;         // its length, the family, or the header's length
  bool ok() const { return error == StunParseError::None; }
};

// One log line for a failed parse, e.g. "Bad length string 6 (attribute type=0x0006)".
std::string DescribeStunError(const StunParseResult& result, std::size_t size);

// Reads one datagram into msg, which is cleared first; whatever was read
// before a failure stays in it.
StunParseResult ParseStunMessage(const std::uint8_t* data, std::size_t size, StunMsg& msg);

// Writes msg: the header, then each attribute marked present in the order of
// the record, MESSAGE-INTEGRITY (the record's 20 bytes) last. Returns the
// number of bytes written, or 0 when the buffer is too small or the record
// cannot be written (a text length that is not a multiple of 4 or over 255,
// over 8 unknown types, a reason over 257 bytes, an XOR-MAPPED-ADDRESS in a
// header without the magic cookie).
std::size_t EncodeStunMessage(std::uint8_t* buf, std::size_t bufLen, const StunMsg& msg);

// "a.b.c.d:port".
std::string PrintStunAddress(const StunAddressAttr& address);
// The address's four bytes in decimal, most significant first.
std::string StunAddressText(std::uint32_t addr);

// Whether the header's first four transaction-id bytes are the magic cookie.
bool HasMagicCookie(const StunMsgHdr& header);

}  // namespace duplet
