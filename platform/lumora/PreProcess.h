#pragma once

// The pre-processing filters of a local channel, applied to each captured
// picture before it is shown and encoded. Each works on the planes of an
// 8-bit 4:2:0 picture directly, in index order:
//   0 de-interlace   each line blended with its neighbours (1 2 1), which
//                    smooths the comb of two interlaced fields
//   1 sharpness      luma plus its difference from a 3 x 3 blur (unsharp)
//   2 up-down        lines in reverse order
//   3 mirror         each line reversed
//   4 inversion      every sample v becomes 255 - v
//   5 black and white  chroma neutral (128)
// Any thread; no state.

#include <bitset>
#include <iterator>

#include "palvo/FfmpegPtr.h"

namespace lumora {

// The filters by index, under the names the video module's users know them by.
inline constexpr const char* kFilterNames[] = {
    "DeInterLaceSmooth Filter", "Sharpness Filter",      "UpDown Filter", "Mirror Filter",
    "Colour Inversion",         "Black and White Filter"};
inline constexpr int kFilterCount = static_cast<int>(std::size(kFilterNames));
using FilterSet = std::bitset<kFilterCount>;

// A writable copy of an 8-bit 4:2:0 picture (time and size too); null when
// FFmpeg has no buffer for it or it is of another format.
palvo::ffmpeg::FramePtr CopyPicture(const AVFrame& source);

// The filtered picture (time and size of the source), or null when no
// filter is on, the source is not 8-bit 4:2:0 or FFmpeg has no buffer for
// it: the source is then used as it is.
palvo::ffmpeg::FramePtr ApplyFilters(const AVFrame& source, FilterSet filters);

}  // namespace lumora
