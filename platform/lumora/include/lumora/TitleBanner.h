#pragma once

// The record of one title text (a caption or a banner) that the video
// module hands to the engine's LumoTitleBanner: 2168 bytes, little-endian,
// zero-filled before use. Colours are 0x00BBGGRR.

#include <cstddef>
#include <cstdint>

inline constexpr int kTitleFaceUnits = 32;  // UTF-16 units, terminator included
inline constexpr int kTitleTextUnits = 1024;

struct TitleBannerInfo {
  std::int32_t alignment;  // 1 left, 2 right, 3 centred
  std::uint8_t roll;       // 1: the text scrolls
  std::int32_t direction;  // 1 to the left, 2 to the right
  std::int32_t reserved;
  std::int32_t speed;    // scrolling speed code
  std::uint8_t bgClear;  // 1: no background
  std::int32_t bgColor;
  std::int32_t height;  // of the band, in percent of the picture
  std::int32_t y;       // of the band, in percent: 0 top, 100 bottom
  float fontHeight;     // in 1/160 of the picture's height
  std::int32_t charSet;
  std::int32_t fontColor;
  std::uint8_t italic;
  std::uint8_t bold;
  std::uint8_t strikeOut;
  std::uint8_t underline;
  std::uint8_t padding[4];
  char16_t faceName[kTitleFaceUnits];
  char16_t text[kTitleTextUnits];  // lines end in CR LF
};
static_assert(sizeof(TitleBannerInfo) == 2168, "the title record is 2168 bytes");
static_assert(offsetof(TitleBannerInfo, speed) == 16 && offsetof(TitleBannerInfo, bgColor) == 24 &&
                  offsetof(TitleBannerInfo, fontHeight) == 36 && offsetof(TitleBannerInfo, italic) == 48 &&
                  offsetof(TitleBannerInfo, faceName) == 56 && offsetof(TitleBannerInfo, text) == 120,
              "the title record's fields sit where the video module writes them");
