/*
 * Checks the STUN encoder and parser against byte strings put together by hand, so that a mistake
 * made alike in both would still show. Header, Attr and Message build the big-endian wire form;
 * the encode tests compare whole buffers with it, and the parse tests feed it in, intact or
 * damaged on purpose. The table suite ties malformed inputs to typed errors, and the
 * StunParseValues tests look at what lands in the record. The tests share only constants, so they
 * may run in any order.
 */
#include "StunUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace duplet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first four bytes are not the magic cookie, so a message with this id counts as the classic
// form and its XOR-MAPPED-ADDRESS cannot be decoded. All 16 bytes after type and length are
// treated as one id, which makes the header 4 + 16 = 20 bytes.
const Bytes kId = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                   0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
// An id that carries the RFC 5389 magic cookie.
const Bytes kCookieId = {0x21, 0x12, 0xA4, 0x42, 0xB7, 0xE7, 0xA7, 0x01,
                         0xBC, 0x34, 0xD6, 0x86, 0xFA, 0x87, 0xDF, 0xAE};

// The length is written as given and is not compared with any body, which lets a test state a
// wrong one. Each 16-bit number goes out high byte first: type 0x0111 becomes 0x01, 0x11.
Bytes Header(std::uint16_t type, std::uint16_t length, const Bytes& id = kId) {
  Bytes out = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), id.begin(), id.end());
  return out;
}

// A claimedLength of 0 or more replaces the true size in the length field while the value stays as
// it is: kAddress with 12 claims 12 bytes and carries 8. No padding is added, so a 3-byte value
// makes a 7-byte attribute and the next one follows directly.
Bytes Attr(std::uint16_t type, const Bytes& value, int claimedLength = -1) {
  const auto length = static_cast<std::uint16_t>(claimedLength < 0 ? value.size() : claimedLength);
  Bytes out = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// Header whose length is the attributes' size, then the attributes.
Bytes Message(std::uint16_t type, std::initializer_list<Bytes> attrs, const Bytes& id = kId) {
  // The length in the header counts the attributes alone. One address attribute gives 4 + 8 = 12,
  // although the message is 32 bytes long.
  Bytes body;
  for (const Bytes& a : attrs) body.insert(body.end(), a.begin(), a.end());
  Bytes out = Header(type, static_cast<std::uint16_t>(body.size()), id);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// 203.0.113.7:54321 as an address value.
const Bytes kAddress = {0x00, 0x01, 0xD4, 0x31, 0xCB, 0x00, 0x71, 0x07};
constexpr std::uint32_t kAddressHost = 0xCB007107;
constexpr std::uint16_t kPortHost = 54321;

// The record belongs to the caller, so a test can still look at it after a failure or use it for a
// second parse.
StunParseResult Parse(const Bytes& bytes, StunMsg& msg) {
  return ParseStunMessage(bytes.data(), bytes.size(), msg);
}

TEST(StunEncode, BindingRequestIsTheBareHeader) {
  StunMsg request;
  request.msgHdr.msgType = kStunBindingRequest;
  std::memcpy(request.msgHdr.id.data(), kId.data(), kId.size());
  std::uint8_t buffer[2048];
  const std::size_t size = EncodeStunMessage(buffer, sizeof buffer, request);
  // The returned size includes the header, so exactly 20 bytes are compared, with a length field
  // of 0 because there are no attributes.
  EXPECT_EQ(Bytes(buffer, buffer + size), Header(0x0001, 0));

  // Too small for the header: nothing is written.
  EXPECT_EQ(EncodeStunMessage(buffer, 19, request), 0u);
}

// The fields are set in a different order from the expected bytes, integrity first, to show that
// the order on the wire comes from the encoder and not from the caller.
TEST(StunEncode, WritesAttributesInRecordOrderWithIntegrityLast) {
  StunMsg msg;
  msg.msgHdr.msgType = kStunBindingResponse;
  std::memcpy(msg.msgHdr.id.data(), kId.data(), kId.size());
  msg.hasMessageIntegrity = true;
  // Rising values make every byte different, so a shifted or swapped byte would fail the
  // comparison.
  for (std::size_t i = 0; i < kStunIntegritySize; ++i)
    msg.messageIntegrity[i] = static_cast<std::uint8_t>(0xA0 + i);
  msg.hasMappedAddress = true;
  msg.mappedAddress = {0, 1, kPortHost, kAddressHost};
  msg.hasChangeRequest = true;
  msg.changeRequest = 6;
  msg.hasUsername = true;
  // Eight letters, because a string size has to be a multiple of 4; the next test shows 6 being
  // refused.
  std::memcpy(msg.username.value, "abcdefgh", 8);
  msg.username.sizeValue = 8;
  msg.hasUnknownAttributes = true;
  msg.unknownAttributes.attrType[0] = 0x0030;
  msg.unknownAttributes.attrType[1] = 0x0031;
  msg.unknownAttributes.attrType[2] = 0x0032;
  msg.unknownAttributes.numAttributes = 3;
  msg.xorOnly = true;

  Bytes integrity(msg.messageIntegrity.begin(), msg.messageIntegrity.end());
  const Bytes expected = Message(0x0101, {Attr(0x0001, kAddress), Attr(0x0003, {0, 0, 0, 6}),
                                          Attr(0x0006, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}),
                                          // An odd count repeats the last type.
                                          Attr(0x000A, {0x00, 0x30, 0x00, 0x31, 0x00, 0x32, 0x00, 0x32}),
                                          Attr(0x0021, {}), Attr(0x0008, integrity)});
  std::uint8_t buffer[2048];
  const std::size_t size = EncodeStunMessage(buffer, sizeof buffer, msg);
  EXPECT_EQ(Bytes(buffer, buffer + size), expected);

  // Every byte of it reads back.
  StunMsg back;
  ASSERT_TRUE(Parse(expected, back).ok());
  EXPECT_EQ(back.mappedAddress.addr, kAddressHost);
  EXPECT_EQ(back.changeRequest, 6u);
  // No closing zero was on the wire, so this also shows that the parsed value ends in one.
  EXPECT_STREQ(back.username.value, "abcdefgh");
  // Four and not the three that were set: the repeated last type, written to fill the attribute,
  // reads back as an entry of its own.
  EXPECT_EQ(back.unknownAttributes.numAttributes, 4);
  EXPECT_TRUE(back.xorOnly);
  EXPECT_EQ(back.messageIntegrity, msg.messageIntegrity);

  // Output that would not fit is not written at all.
  EXPECT_EQ(EncodeStunMessage(buffer, expected.size() - 1, msg), 0u);
}

// Each record here must give size 0 rather than a shortened or altered message.
TEST(StunEncode, RefusesRecordsItCannotWriteFaithfully) {
  StunMsg msg;
  msg.hasUsername = true;
  msg.username.sizeValue = 6;  // not a multiple of 4
  std::uint8_t buffer[2048];
  EXPECT_EQ(EncodeStunMessage(buffer, sizeof buffer, msg), 0u);

  StunMsg classic;  // XOR-MAPPED-ADDRESS needs the cookie in the header
  classic.hasXorMappedAddress = true;
  EXPECT_EQ(EncodeStunMessage(buffer, sizeof buffer, classic), 0u);

  StunMsg unknown;
  unknown.hasUnknownAttributes = true;
  unknown.unknownAttributes.numAttributes = 9;
  EXPECT_EQ(EncodeStunMessage(buffer, sizeof buffer, unknown), 0u);
}

TEST(StunEncode, XorMappedAddressRoundTripsThroughTheCookie) {
  StunMsg msg;
  msg.msgHdr.msgType = kStunBindingResponse;
  std::memcpy(msg.msgHdr.id.data(), kCookieId.data(), kCookieId.size());
  msg.hasXorMappedAddress = true;
  // The value is XORed with the cookie 0x2112A442, the port with its upper half: 32853 is 0x8055,
  // and 0x8055 ^ 0x2112 = 0xA147; 0xC0000201 ^ 0x2112A442 = 0xE112A643.
  msg.xorMappedAddress = {0, 1, 32853, 0xC0000201};  // 192.0.2.1:32853
  std::uint8_t buffer[64];
  const std::size_t size = EncodeStunMessage(buffer, sizeof buffer, msg);
  // RFC 5769's IPv4 value: port 0xA147, address 0xE112A643.
  const Bytes expected =
      Message(0x0101, {Attr(0x8020, {0x00, 0x01, 0xA1, 0x47, 0xE1, 0x12, 0xA6, 0x43})}, kCookieId);
  // The expected bytes carry type 0x8020 and not the 0x0020 of RFC 5389, so this fixes the number
  // the encoder writes as well as the value.
  EXPECT_EQ(Bytes(buffer, buffer + size), expected);
}

struct ParseCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits.
  const char* name;
  Bytes bytes;
  StunParseError error;
  std::string description;  // of the failure
};

class StunParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StunParse, GivesTheTypedError) {
  const ParseCase& c = GetParam();
  StunMsg msg;
  const StunParseResult result = Parse(c.bytes, msg);
  EXPECT_EQ(result.error, c.error);
  // An empty description means that the text is not checked, not that it has to be empty.
  if (!c.description.empty()) {
    // The size passed is that of the whole input, header included. In "12 - 30" the first number
    // is the header's length field and the second this size.
    EXPECT_EQ(DescribeStunError(result, c.bytes.size()), c.description);
  }
}

// Works on a copy and leaves the length field alone, so a shortened message no longer agrees with
// its header. A size above the current one would add zero bytes instead.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Needs at least the four bytes of type and length. Only the length field changes; the attributes
// stay as they were.
Bytes WithHeaderLength(Bytes bytes, std::uint16_t length) {
  bytes[2] = static_cast<std::uint8_t>(length >> 8);
  bytes[3] = static_cast<std::uint8_t>(length);
  return bytes;
}

// Must stay below kId and kAddress: constants of one file are initialised in the order they are
// defined, and this one reads both.
const Bytes kMapped = Message(0x0101, {Attr(0x0001, kAddress)});

// Several rows sit right beside a limit. kMapped has 32 bytes: cut to 19 it lacks a full header,
// cut to 30 it has one that promises 12 bytes where 10 follow. LengthTwelveBodySixteen is 20 + 12
// + 4 = 36 bytes. ServerName256 and UnknownAttributes20 are multiples of 4, so they fail for their
// size alone, while UsernameSix and UnknownAttributesSix fail for not being one. Type 0x0030 is
// below 0x8000 and therefore mandatory, so it ends the parse even with a good address behind it;
// 0x8001 is skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, StunParse,
    ::testing::Values(
        ParseCase{"BareRequest", Header(0x0001, 0), StunParseError::None, ""},
        ParseCase{"Mapped", kMapped, StunParseError::None, ""},
        ParseCase{"Empty", {}, StunParseError::BadMessage, "Bad message"},
        ParseCase{"HeaderCut", Cut(kMapped, 19), StunParseError::BadMessage, ""},
        ParseCase{"Truncated", Cut(kMapped, 30), StunParseError::LengthMismatch,
                  "Message header length doesn't match message size: 12 - 30"},
        ParseCase{"LengthTwelveBodySixteen",
                  WithHeaderLength(Message(0x0101, {Attr(0x0001, kAddress), Attr(0x8001, {})}), 12),
                  StunParseError::LengthMismatch,
                  "Message header length doesn't match message size: 12 - 36"},
        ParseCase{"AttributeLongerThanMessage", Message(0x0101, {Attr(0x0001, kAddress, 12)}),
                  StunParseError::AttributeTooLarge, ""},
        ParseCase{"AttributeHeaderCut", Message(0x0101, {Bytes{0x00, 0x01}}),
                  StunParseError::AttributeTooLarge, ""},
        ParseCase{"AddressShort", Message(0x0101, {Attr(0x0001, Cut(kAddress, 4))}),
                  StunParseError::BadAddressLength, ""},
        ParseCase{"IPv6", Message(0x0101, {Attr(0x0001, {0, 2, 0, 1, 0, 0, 0, 1})}),
                  StunParseError::IPv6NotSupported, "ipv6 not supported (attribute type=0x0001)"},
        ParseCase{"FamilyNine", Message(0x0101, {Attr(0x0004, {0, 9, 0, 1, 0, 0, 0, 1})}),
                  StunParseError::BadAddressFamily, "bad address family: 9 (attribute type=0x0004)"},
        ParseCase{"ChangeRequestShort", Message(0x0001, {Attr(0x0003, {0, 0})}),
                  StunParseError::BadChangeRequest, ""},
        ParseCase{"UsernameSix", Message(0x0001, {Attr(0x0006, {'a', 'b', 'c', 'd', 'e', 'f'})}),
                  StunParseError::BadStringLength, "Bad length string 6 (attribute type=0x0006)"},
        ParseCase{"ServerName256", Message(0x0101, {Attr(0x8022, Bytes(256, 'x'))}),
                  StunParseError::StringTooLarge, ""},
        ParseCase{"IntegrityShort", Message(0x0101, {Attr(0x0008, Bytes(16, 0))}),
                  StunParseError::BadMessageIntegrity, ""},
        ParseCase{"ErrorCodeShort", Message(0x0111, {Attr(0x0009, {0, 0, 4})}), StunParseError::BadErrorCode,
                  ""},
        ParseCase{"ErrorCode262", Message(0x0111, {Attr(0x0009, Bytes(262, 'r'))}),
                  StunParseError::BadErrorCode, ""},
        ParseCase{"UnknownAttributes20", Message(0x0111, {Attr(0x000A, Bytes(20, 0))}),
                  StunParseError::BadUnknownAttributes, ""},
        ParseCase{"UnknownAttributesSix", Message(0x0111, {Attr(0x000A, Bytes(6, 0))}),
                  StunParseError::BadUnknownAttributes, ""},
        ParseCase{"MandatoryUnknown", Message(0x0101, {Attr(0x0030, {}), Attr(0x0001, kAddress)}),
                  StunParseError::UnknownMandatoryAttribute, "Unknown attribute: (attribute type=0x0030)"},
        ParseCase{"OptionalUnknownSkipped",
                  Message(0x0101, {Attr(0x8001, {1, 2, 3}), Attr(0x0001, kAddress)}), StunParseError::None,
                  ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(StunParseValues, MappedAddressInHostOrder) {
  StunMsg msg;
  ASSERT_TRUE(Parse(kMapped, msg).ok());
  EXPECT_EQ(msg.msgHdr.msgType, kStunBindingResponse);
  // The 4-byte attribute header and its 8-byte value; the 20 bytes of the message header are not
  // counted.
  EXPECT_EQ(msg.msgHdr.msgLength, 12);
  EXPECT_EQ(Bytes(msg.msgHdr.id.begin(), msg.msgHdr.id.end()), kId);
  EXPECT_TRUE(msg.hasMappedAddress);
  EXPECT_EQ(msg.mappedAddress.family, 1);
  EXPECT_EQ(msg.mappedAddress.port, kPortHost);
  EXPECT_EQ(msg.mappedAddress.addr, kAddressHost);
  EXPECT_EQ(PrintStunAddress(msg.mappedAddress), "203.0.113.7:54321");
  EXPECT_FALSE(msg.hasXorMappedAddress);
}

TEST(StunParseValues, WhatWasReadBeforeAFailureStays) {
  StunMsg msg;
  const Bytes bytes = Message(0x0101, {Attr(0x0001, {0, 2, 0, 1, 0, 0, 0, 1})});
  EXPECT_EQ(Parse(bytes, msg).error, StunParseError::IPv6NotSupported);
  // A set flag alone does not mean a usable address, so callers have to look at the result before
  // the record.
  EXPECT_TRUE(msg.hasMappedAddress);
  EXPECT_EQ(msg.mappedAddress.addr, 0u);
  // And a new parse clears the record first.
  ASSERT_TRUE(Parse(Header(0x0001, 0), msg).ok());
  EXPECT_FALSE(msg.hasMappedAddress);
}

TEST(StunParseValues, XorMappedAddressOnlyWithTheCookie) {
  const Bytes value = {0x00, 0x01, 0xA1, 0x47, 0xE1, 0x12, 0xA6, 0x43};
  StunMsg msg;
  // RFC 5389 form: decoded with the cookie, under either type number.
  for (std::uint16_t type : {kStunXorMappedAddress, kStunXorMappedAddress5389}) {
    ASSERT_TRUE(Parse(Message(0x0101, {Attr(type, value)}, kCookieId), msg).ok());
    EXPECT_TRUE(msg.hasXorMappedAddress);
    EXPECT_EQ(PrintStunAddress(msg.xorMappedAddress), "192.0.2.1:32853");
  }
  // Classic form: no agreed way to decode it, so it is left out.
  ASSERT_TRUE(Parse(Message(0x0101, {Attr(kStunXorMappedAddress, value), Attr(0x0001, kAddress)}), msg).ok());
  // kId does not begin with the cookie. The attribute is passed over without an error, so the
  // plain address behind it is still read.
  EXPECT_FALSE(msg.hasXorMappedAddress);
  EXPECT_TRUE(msg.hasMappedAddress);
}

TEST(StunParseValues, TextErrorAndUnknownAttributes) {
  // Two zero bytes, then class 4 and number 20, which together mean code 420; the record keeps the
  // two apart.
  Bytes reason = {0, 0, 4, 20};
  for (char c : std::string("Unauthorized")) reason.push_back(static_cast<std::uint8_t>(c));
  // The longest ERROR-CODE reason fits the record with its zero.
  Bytes longest = {0, 0, 5, 0};
  // 4 bytes of code and 257 of text. One more makes the 262 that the table expects to be refused.
  longest.resize(261, 'z');
  StunMsg msg;
  ASSERT_TRUE(Parse(Message(0x0111, {Attr(0x0009, reason), Attr(0x000A, {0, 1, 0, 2, 0, 3, 0, 4}),
                                     Attr(0x8022, {'c', 'o', 't', 'u', 'r', 'n', 0, 0})}),
                    msg)
                  .ok());
  EXPECT_EQ(msg.errorCode.errorClass, 4);
  EXPECT_EQ(msg.errorCode.number, 20);
  EXPECT_STREQ(msg.errorCode.reason, "Unauthorized");
  EXPECT_EQ(msg.unknownAttributes.numAttributes, 4);
  EXPECT_EQ(msg.unknownAttributes.attrType[3], 4);
  // The size counts the two zeros that fill the value up to 8, while the text compared below ends
  // after six letters.
  EXPECT_EQ(msg.serverName.sizeValue, 8);
  EXPECT_STREQ(msg.serverName.value, "coturn");

  ASSERT_TRUE(Parse(Message(0x0111, {Attr(0x0009, longest)}), msg).ok());
  EXPECT_EQ(msg.errorCode.sizeReason, 257);
  // Index 257 is the place just after the last of the 257 letters.
  EXPECT_EQ(msg.errorCode.reason[257], '\0');
}

}  // namespace
}  // namespace duplet
