#pragma once

// Snapshots as files: a 24-bit BMP (BI_RGB, rows bottom-up, each padded to
// four bytes) of a picture of 0xffRRGGBB pixels.

#include <cstdint>
#include <vector>

namespace lumora {

std::vector<std::uint8_t> EncodeBmp(const std::uint32_t* pixels, int width, int height, int stride);

}  // namespace lumora
