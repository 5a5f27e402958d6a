#pragma once

// The stamp of the test-pattern cameras: 56 bits (the frame counter, a tag
// of the camera's name and a CRC-8 of both) as a grid of 8 x 7 black and
// white cells over the top half of the picture. Cells that big survive the
// encoder at low bit rates and any scaling; the reader samples the middle of
// each cell.

#include <cstdint>
#include <optional>
#include <string_view>

#include "lumora/LumoraTestHooks.h"

struct AVFrame;

namespace lumora {

std::uint16_t StampTagOf(std::string_view name);
// picture: writable 8-bit 4:2:0 (YUV420P).
void DrawStamp(AVFrame& picture, testhooks::Stamp stamp);
std::optional<testhooks::Stamp> ReadStampOf(const std::uint32_t* pixels, int width, int height, int stride);

}  // namespace lumora
