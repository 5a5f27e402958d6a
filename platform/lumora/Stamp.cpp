/*
 * Draws a frame counter and a camera tag into a picture as black and white cells and reads them
 * back from 32-bit pixels. Bytes packs the stamp into six bytes and their CRC; DrawStamp paints
 * them bit by bit. ReadStampOf finds the cells with the same bit order and the same Edge formula
 * at whatever size it gets, so the two must change together.
 */
#include "Stamp.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavutil/frame.h>
}

namespace lumora {

namespace {

// Eight columns make each row one byte of the stamp: rows 0 to 3 the counter, 4 and 5 the tag, 6
// the CRC.
constexpr int kColumns = 8;
constexpr int kRows = 7;
constexpr int kBits = kColumns * kRows;
// Luma of a set and a clear cell: video range, as the encoder expects.
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kNeutralChroma = 128;
// The smallest picture that carries a stamp: a few pixels per cell.
constexpr int kMinWidth = kColumns * 4;
// Twice the rows, as the grid fills just the top half; a picture needs 32 x 56 pixels or more.
constexpr int kMinHeight = kRows * 2 * 4;

// A start value other than 0, so that an all-black band is no stamp.
std::uint8_t Crc8(const std::uint8_t* bytes, int count) {
  std::uint8_t crc = 0xA5;
  for (int i = 0; i < count; ++i) {
    crc ^= bytes[i];
    // Top bit first; 0x07 is the polynomial x^8 + x^2 + x + 1 without its highest term.
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::array<std::uint8_t, 7> Bytes(testhooks::Stamp stamp) {
  std::array<std::uint8_t, 7> bytes = {static_cast<std::uint8_t>(stamp.counter >> 24),
                                       static_cast<std::uint8_t>(stamp.counter >> 16),
                                       static_cast<std::uint8_t>(stamp.counter >> 8),
                                       static_cast<std::uint8_t>(stamp.counter),
                                       static_cast<std::uint8_t>(stamp.tag >> 8),
                                       static_cast<std::uint8_t>(stamp.tag),
                                       0};
  bytes[6] = Crc8(bytes.data(), 6);
  return bytes;
}

bool Bit(const std::array<std::uint8_t, 7>& bytes, int index) {
  // Top bit first within each byte: index 13 is byte 1 shifted by 2.
  return (bytes[index / 8] >> (7 - index % 8)) & 1;
}

// Cell edges: column c spans [c * width / 8, (c + 1) * width / 8), row r
// [r * height / 14, (r + 1) * height / 14).
int Edge(int index, int count, int length) { return index * length / count; }

}  // namespace

std::uint16_t StampTagOf(std::string_view name) {
  // FNV-1a, folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    // Through unsigned char, or bytes of 0x80 and above would be sign-extended and change the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

void DrawStamp(AVFrame& picture, testhooks::Stamp stamp) {
  const int width = picture.width;
  const int height = picture.height;
  // A smaller picture stays as it is; ReadStampOf gives nothing at these sizes either.
  if (width < kMinWidth || height < kMinHeight) return;
  const auto bytes = Bytes(stamp);
  for (int row = 0; row < kRows; ++row) {
    const int top = Edge(row, kRows * 2, height);
    // The next row's top by the same formula, so no line is left out when the height does not
    // divide: at 100 lines rows 0 to 5 have 7 lines each and row 6, from 42 to 50, has 8.
    const int bottom = Edge(row + 1, kRows * 2, height);
    for (int column = 0; column < kColumns; ++column) {
      const int left = Edge(column, kColumns, width);
      const int right = Edge(column + 1, kColumns, width);
      const std::uint8_t luma = Bit(bytes, row * kColumns + column) ? kWhite : kBlack;
      for (int y = top; y < bottom; ++y) {
        std::uint8_t* line = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
        for (int x = left; x < right; ++x) line[x] = luma;
      }
    }
  }
  // No colour over the whole band: grey cells stay grey in RGB.
  const int chromaRows = Edge(kRows, kRows * 2, height) / 2;
  // Rounded up, as the last column of an odd width has a chroma sample of its own.
  const int chromaWidth = (width + 1) / 2;
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < chromaRows; ++y) {
      std::uint8_t* line = picture.data[plane] + static_cast<std::ptrdiff_t>(y) * picture.linesize[plane];
      for (int x = 0; x < chromaWidth; ++x) line[x] = kNeutralChroma;
    }
  }
}

std::optional<testhooks::Stamp> ReadStampOf(const std::uint32_t* pixels, int width, int height, int stride) {
  // The stride counts bytes, and a negative one is refused too.
  if (!pixels || width < kMinWidth || height < kMinHeight || stride < width * 4) return std::nullopt;
  std::array<std::uint8_t, 7> bytes{};
  for (int index = 0; index < kBits; ++index) {
    const int row = index / kColumns;
    const int column = index % kColumns;
    const int top = Edge(row, kRows * 2, height);
    const int bottom = Edge(row + 1, kRows * 2, height);
    const int left = Edge(column, kColumns, width);
    const int right = Edge(column + 1, kColumns, width);
    // The middle half of the cell, away from edges the encoder blurs.
    const int y0 = top + (bottom - top) / 4;
    const int y1 = std::max(y0 + 1, bottom - (bottom - top) / 4);
    const int x0 = left + (right - left) / 4;
    const int x1 = std::max(x0 + 1, right - (right - left) / 4);
    long sum = 0;
    long count = 0;
    for (int y = y0; y < y1; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = line[x];
        sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        // Three channels went into the sum; the top byte of the pixel is ignored.
        count += 3;
      }
    }
    if (sum > 128 * count)
      bytes[static_cast<std::size_t>(index / 8)] |= static_cast<std::uint8_t>(1 << (7 - index % 8));
  }
  // One in 256 random patterns passes an 8-bit check as well.
  if (Crc8(bytes.data(), 6) != bytes[6]) return std::nullopt;
  testhooks::Stamp stamp;
  // Widened before the shift, as a byte of 0x80 or more shifted by 24 does not fit an int.
  stamp.counter = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                  static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  stamp.tag = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  return stamp;
}

}  // namespace lumora
