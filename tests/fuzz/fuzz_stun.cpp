// Fuzz target for the STUN parser of the NAT discovery module.
//
// Besides "no crash, no leak, no read past the datagram", it checks that a
// message the parser accepts can be written again, that the written form
// parses, and that writing what that parse gave reproduces it byte for byte
// (the parser and the encoder agree on every field they keep).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "StunUtil.h"

namespace {

using palvo::fuzz::Fail;

// Larger than any datagram: the header and 64 KiB of attributes.
constexpr std::size_t kOutputSize = duplet::kStunHeaderSize + 0x10000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so that ASan sees any read past the end.
  std::vector<std::uint8_t> input(data, data + size);
  duplet::StunMsg msg;
  const duplet::StunParseResult result = duplet::ParseStunMessage(input.data(), input.size(), msg);
  if (duplet::DescribeStunError(result, size).empty()) Fail("empty error text");
  if (!result.ok()) return 0;
  if (msg.msgHdr.msgLength + duplet::kStunHeaderSize != size) Fail("accepted a length mismatch");

  std::vector<std::uint8_t> first(kOutputSize);
  const std::size_t firstSize = duplet::EncodeStunMessage(first.data(), first.size(), msg);
  if (firstSize < duplet::kStunHeaderSize) Fail("accepted message cannot be written");
  first.resize(firstSize);

  duplet::StunMsg again;
  if (!duplet::ParseStunMessage(first.data(), first.size(), again).ok())
    Fail("written message does not parse");
  std::vector<std::uint8_t> second(kOutputSize);
  const std::size_t secondSize = duplet::EncodeStunMessage(second.data(), second.size(), again);
  second.resize(secondSize);
  if (first != second) Fail("parse and encode disagree");
  return 0;
}
