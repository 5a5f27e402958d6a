#pragma once

// Reads what the export refuses from a presentation's OOXML (zip container,
// presProps.xml, presentation.xml and its slides): a show that loops until
// stopped, hidden slides, and media objects. Input from outside: every
// failure is a result, never an assertion.
//
// Any thread; no state.

#include <cstddef>
#include <string>

namespace palvo::slidex {

// Result codes of the checks, as ChangePptFile returns them.
inline constexpr int kResultOk = 0;
inline constexpr int kResultUnreadable = 107;
inline constexpr int kResultMedia = 109;
inline constexpr int kResultHidden = 110;
inline constexpr int kResultLoop = 111;

// A presentation part larger than this is no presentation we can show.
inline constexpr std::size_t kMaxPartBytes = 64 << 20;
// Nor one with more slides than this.
inline constexpr int kMaxSlides = 10000;

struct PptxCheck {
  int result = kResultUnreadable;
  int slideCount = 0;  // the slides of presentation.xml, 0 when not read
};

// In the order of the export: the loop setting (111), then slide by slide
// hidden (110) and media (109); the first finding ends the scan.
PptxCheck CheckPptxFile(const std::string& path);
PptxCheck CheckPptxBytes(const void* data, std::size_t size);

}  // namespace palvo::slidex
