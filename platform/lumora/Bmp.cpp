#include "Bmp.h"

namespace lumora {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
// 2835 pixels a metre: 72 dots an inch.
constexpr std::uint32_t kPixelsPerMetre = 2835;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value);
  Put16(out, at + 2, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const std::uint32_t* pixels, int width, int height, int stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return {};
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t dataBytes = rowBytes * static_cast<std::size_t>(height);
  const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes;
  std::vector<std::uint8_t> out(offset + dataBytes);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(out.size()));
  Put32(out, 10, static_cast<std::uint32_t>(offset));
  Put32(out, 14, kInfoHeaderBytes);
  Put32(out, 18, static_cast<std::uint32_t>(width));
  Put32(out, 22, static_cast<std::uint32_t>(height));  // positive: bottom-up
  Put16(out, 26, 1);                                   // planes
  Put16(out, 28, 24);                                  // bits a pixel
  Put32(out, 30, 0);                                   // BI_RGB
  Put32(out, 34, static_cast<std::uint32_t>(dataBytes));
  Put32(out, 38, kPixelsPerMetre);
  Put32(out, 42, kPixelsPerMetre);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(height - 1 - y) * stride);
    std::uint8_t* target = out.data() + offset + rowBytes * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = line[x];
      target[x * 3] = static_cast<std::uint8_t>(p);
      target[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
      target[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
    }
  }
  return out;
}

}  // namespace lumora
