/*
 * Copies a 4:2:0 picture and runs the chosen filters over the copy's planes, in place and one
 * after the other, so each filter sees the result of those before it and the source stays
 * untouched. A small view of pointer, stride and size lets the same line loops serve luma and
 * chroma. The two filters that look at neighbouring lines keep unfiltered copies of them, since
 * the lines above have already been overwritten.
 */
#include "PreProcess.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumora {

namespace {

// Bit positions in FilterSet, in the same order as kFilterNames; the two must change together.
enum FilterIndex { kDeInterlace, kSharpness, kUpDown, kMirror, kInversion, kBlackAndWhite };

constexpr std::uint8_t kNeutralChroma = 128;

struct Plane {
  std::uint8_t* data;
  int stride;
  int width;
  int height;
  std::uint8_t* Row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Vertical 1 2 1 blend, in place: the line above is kept as it was.
void BlendLines(const Plane& p) {
  if (p.height < 2) return;
  // The top line stands in for the line above it. Where lines alternate between 0 and 255, both
  // kinds come out as (510 + 2) / 4 = 128.
  std::vector<std::uint8_t> above(p.Row(0), p.Row(0) + p.width);
  std::vector<std::uint8_t> current(p.width);
  for (int y = 0; y < p.height; ++y) {
    std::uint8_t* row = p.Row(y);
    const std::uint8_t* below = p.Row(std::min(y + 1, p.height - 1));
    std::copy(row, row + p.width, current.begin());
    for (int x = 0; x < p.width; ++x)
      row[x] = static_cast<std::uint8_t>((above[x] + 2 * current[x] + below[x] + 2) / 4);
    // Hands the unfiltered line on as the next line's upper neighbour; row itself is already
    // blended.
    above.swap(current);
  }
}

// Unsharp on a 3 x 3 (1 2 1) blur, amount 1, in place with the two source
// lines it still needs kept aside. The lines are widened by one sample at
// each side (the edge repeated), so that the inner loop has no bounds to
// check.
void Sharpen(const Plane& p) {
  if (p.width < 3 || p.height < 3) return;
  const auto widen = [&](const std::uint8_t* row, std::vector<std::uint8_t>& out) {
    out[0] = row[0];
    std::copy(row, row + p.width, out.begin() + 1);
    out[p.width + 1] = row[p.width - 1];
  };
  std::vector<std::uint8_t> above(p.width + 2);
  std::vector<std::uint8_t> current(p.width + 2);
  std::vector<std::uint8_t> below(p.width + 2);
  widen(p.Row(0), above);
  widen(p.Row(0), current);
  for (int y = 0; y < p.height; ++y) {
    widen(p.Row(std::min(y + 1, p.height - 1)), below);
    std::uint8_t* row = p.Row(y);
    const std::uint8_t* a = above.data();
    const std::uint8_t* c = current.data();
    const std::uint8_t* b = below.data();
    for (int x = 0; x < p.width; ++x) {
      // Index x + 1 is the sample itself in the widened lines. The weights add up to 16 and the 8
      // rounds: on a vertical edge from 50 to 100, the first 100 has blur 1408 >> 4 = 88 and
      // becomes 200 - 88 = 112, while flat areas stay as they are.
      const int blur = (a[x] + 2 * a[x + 1] + a[x + 2] + 2 * (c[x] + 2 * c[x + 1] + c[x + 2]) + b[x] +
                        2 * b[x + 1] + b[x + 2] + 8) >>
                       4;
      row[x] = Clamp(2 * c[x + 1] - blur);
    }
    // After both swaps, above and current hold source lines y and y + 1, and the oldest buffer is
    // free for the next widen.
    above.swap(current);
    current.swap(below);
  }
}

void FlipLines(const Plane& p) {
  // The middle line of an odd height meets itself and stays.
  for (int top = 0, bottom = p.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(p.Row(top), p.Row(top) + p.width, p.Row(bottom));
}

void MirrorLines(const Plane& p) {
  for (int y = 0; y < p.height; ++y) std::reverse(p.Row(y), p.Row(y) + p.width);
}

void Invert(const Plane& p) {
  for (int y = 0; y < p.height; ++y) {
    std::uint8_t* row = p.Row(y);
    for (int x = 0; x < p.width; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
  }
}

void Fill(const Plane& p, std::uint8_t value) {
  for (int y = 0; y < p.height; ++y) std::fill(p.Row(y), p.Row(y) + p.width, value);
}

}  // namespace

palvo::ffmpeg::FramePtr CopyPicture(const AVFrame& source) {
  if (source.format != AV_PIX_FMT_YUV420P || source.width <= 0 || source.height <= 0) return nullptr;
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  if (!picture) return nullptr;
  picture->format = source.format;
  picture->width = source.width;
  picture->height = source.height;
  if (av_frame_get_buffer(picture.get(), 0) < 0 || av_frame_copy(picture.get(), &source) < 0 ||
      av_frame_copy_props(picture.get(), &source) < 0)
    return nullptr;
  return picture;
}

palvo::ffmpeg::FramePtr ApplyFilters(const AVFrame& source, FilterSet filters) {
  if (filters.none()) return nullptr;
  palvo::ffmpeg::FramePtr picture = CopyPicture(source);
  if (!picture) return nullptr;
  // Rounded up, so that an odd size keeps its last column and line: 5 luma columns have 3 chroma
  // columns.
  const int chromaWidth = (source.width + 1) / 2;
  const int chromaHeight = (source.height + 1) / 2;
  const Plane luma{picture->data[0], picture->linesize[0], source.width, source.height};
  const Plane planes[] = {luma,
                          {picture->data[1], picture->linesize[1], chromaWidth, chromaHeight},
                          {picture->data[2], picture->linesize[2], chromaWidth, chromaHeight}};
  if (filters[kDeInterlace])
    for (const Plane& p : planes) BlendLines(p);
  if (filters[kSharpness]) Sharpen(luma);
  if (filters[kUpDown])
    for (const Plane& p : planes) FlipLines(p);
  if (filters[kMirror])
    for (const Plane& p : planes) MirrorLines(p);
  if (filters[kInversion])
    for (const Plane& p : planes) Invert(p);
  if (filters[kBlackAndWhite]) {
    // Comes after the inversion, which would have turned a neutral 128 into 127.
    Fill(planes[1], kNeutralChroma);
    Fill(planes[2], kNeutralChroma);
  }
  return picture;
}

}  // namespace lumora
