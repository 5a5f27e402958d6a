// Fuzz target for the voice message player's decode step: a file from a
// peer, read in the player's chunks, decoded into the player's buffer.
//
// Besides "no crash, no leak, no read past the input", it checks that the
// buffer never holds more than the cap allows at the stream's rate, and
// that the playback side hands out exactly what was decoded.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "VoiceDecoder.h"

namespace {

using palvo::fuzz::Check;

// The player reads the file this much at a time.
constexpr std::size_t kChunk = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sonvex::CVoiceDecoder decoder;
  Check(decoder.Ok(), "the decoder starts");
  sonvex::CVoiceBuffer buffer;
  for (std::size_t at = 0; at < size; at += kChunk) {
    // A copy of exactly the bytes read, so that ASan sees any read past them.
    const std::vector<std::uint8_t> chunk(data + at, data + std::min(size, at + kChunk));
    if (!decoder.Feed(chunk.data(), chunk.size(), buffer)) break;
  }
  if (!decoder.HeaderParsed()) {
    Check(buffer.Size() == 0, "no samples without a stream header");
    return 0;
  }
  Check(decoder.Rate() > 0, "a parsed header has a rate");
  Check(buffer.Size() <=
            static_cast<std::size_t>(sonvex::kMaxVoiceSeconds) * static_cast<std::size_t>(decoder.Rate()),
        "the cap holds");
  std::vector<std::uint8_t> out(4096);
  std::size_t handed = 0;
  buffer.Rewind();
  while (buffer.RemainingBytes() > 0) handed += buffer.Take(out.data(), out.size());
  Check(handed == buffer.Size() * sizeof(std::int16_t), "playback hands out what was decoded");
  Check(buffer.Take(out.data(), out.size()) == 0 && out[0] == 0 && out.back() == 0, "then silence");
  return 0;
}
