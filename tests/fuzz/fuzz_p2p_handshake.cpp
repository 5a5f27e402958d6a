// Fuzz target for the reader of the peer-to-peer handshake packets.
//
// Besides "no crash, no leak", it checks that an accepted packet is one the
// writer gives back byte for byte (up to the first zero byte), that the
// wire reader never takes a local-only code, and that the log text of any
// input stays within its bound.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "P2PPacket.h"

namespace {

using palvo::fuzz::Fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const auto wire = p2p::ReadHandshakePacket(bytes, size);
  const auto local = p2p::ReadHandshakePacket(bytes, size, true);
  if (wire && !local) Fail("the wire reader took what the local reader refused");
  if (wire && (wire->code == p2p::kSenderUp || wire->code == p2p::kAcceptorUp))
    Fail("local-only code off the wire");
  if (local) {
    if (local->code < p2p::kSenderHello || local->code > p2p::kUseRelay) Fail("code out of range");
    if (local->mediaId.empty() || local->mediaId.size() > p2p::kMaxMediaIdLength) Fail("media id length");
    const void* zero = std::memchr(bytes, '\0', size);
    const std::size_t text = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
    if (p2p::WriteHandshakePacket(local->code, local->mediaId) != std::string(bytes, text))
      Fail("written packet differs from the one read");
  }
  const std::string logged = p2p::EscapeForLog(bytes, size);
  if (logged.size() > 64 * 4 + 3) Fail("log text over its bound");
  return 0;
}
