// The pre-processing filters on a stamped test picture, one row each: the
// ones that move samples move the stamp (and give it back when applied
// twice), inversion and black and white give exact sample values, and the
// smoothing and sharpening change the picture and keep its size and stamp.

#include "PreProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Picture.h"
#include "Stamp.h"

namespace {

using lumora::FilterSet;
using palvo::ffmpeg::FramePtr;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const lumora::testhooks::Stamp kStamp{41, 0xBEEF};

FramePtr TestPicture() {
  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = kWidth;
  picture->height = kHeight;
  EXPECT_GE(av_frame_get_buffer(picture.get(), 0), 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture->data[0][y * picture->linesize[0] + x] = (x + 3 * y) % 200 + 20;
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) {
      picture->data[1][y * picture->linesize[1] + x] = 60 + x % 50;
      picture->data[2][y * picture->linesize[2] + x] = 200 - y % 70;
    }
  }
  lumora::DrawStamp(*picture, kStamp);
  return picture;
}

int Sample(const AVFrame& picture, int plane, int x, int y) {
  return picture.data[plane][y * picture.linesize[plane] + x];
}

std::optional<lumora::testhooks::Stamp> StampOf(const AVFrame& picture) {
  vidsurface::FrameBuffer frame(picture.width, picture.height);
  palvo::ffmpeg::SwsPtr scaler;
  EXPECT_TRUE(lumora::ScaleToFrame(scaler, picture, frame));
  return lumora::ReadStampOf(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride());
}

FilterSet Only(int index) {
  FilterSet set;
  set.set(static_cast<std::size_t>(index));
  return set;
}

TEST(LumoraPreProcess, EachFilterOnAStampedPicture) {
  // expected(in, plane, x, y, w, h): the sample the filter leaves at (x, y)
  // of a plane of w x h; none: the picture only has to change.
  using Expected = std::function<int(const AVFrame&, int, int, int, int, int)>;
  struct Row {
    const char* name;
    Expected expected;
    bool stampStays;
  };
  const Row rows[] = {
      {"DeInterLaceSmooth Filter", nullptr, true},
      {"Sharpness Filter", nullptr, true},
      {"UpDown Filter",
       [](const AVFrame& in, int p, int x, int y, int, int h) { return Sample(in, p, x, h - 1 - y); }, false},
      {"Mirror Filter",
       [](const AVFrame& in, int p, int x, int y, int w, int) { return Sample(in, p, w - 1 - x, y); }, false},
      {"Colour Inversion",
       [](const AVFrame& in, int p, int x, int y, int, int) { return 255 - Sample(in, p, x, y); }, false},
      {"Black and White Filter",
       [](const AVFrame& in, int p, int x, int y, int, int) { return p == 0 ? Sample(in, p, x, y) : 128; },
       true},
  };
  const FramePtr in = TestPicture();
  ASSERT_EQ(StampOf(*in), kStamp);
  for (int index = 0; index < lumora::kFilterCount; ++index) {
    const Row& row = rows[index];
    SCOPED_TRACE(row.name);
    ASSERT_EQ(std::string(lumora::kFilterNames[index]), row.name);
    const FramePtr out = lumora::ApplyFilters(*in, Only(index));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width, kWidth);
    ASSERT_EQ(out->height, kHeight);
    int changed = 0;
    int wrong = 0;
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane == 0 ? kWidth : kWidth / 2;
      const int h = plane == 0 ? kHeight : kHeight / 2;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int now = Sample(*out, plane, x, y);
          changed += now != Sample(*in, plane, x, y);
          if (row.expected && now != row.expected(*in, plane, x, y, w, h)) ++wrong;
        }
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(StampOf(*out) == kStamp, row.stampStays);
    if (index == 2 || index == 3) {
      // Applied twice, the move is undone.
      const FramePtr back = lumora::ApplyFilters(*out, Only(index));
      EXPECT_EQ(StampOf(*back), kStamp);
    }
  }
}

TEST(LumoraPreProcess, NoFilterOrAnotherFormatLeavesThePictureAlone) {
  const FramePtr in = TestPicture();
  EXPECT_FALSE(lumora::ApplyFilters(*in, FilterSet()));
  FramePtr rgb(av_frame_alloc());
  rgb->format = AV_PIX_FMT_RGB24;
  rgb->width = 4;
  rgb->height = 4;
  ASSERT_GE(av_frame_get_buffer(rgb.get(), 0), 0);
  EXPECT_FALSE(lumora::ApplyFilters(*rgb, FilterSet().set()));
  // All six at once, in their order, on an odd size.
  FramePtr odd(av_frame_alloc());
  odd->format = AV_PIX_FMT_YUV420P;
  odd->width = 7;
  odd->height = 5;
  ASSERT_GE(av_frame_get_buffer(odd.get(), 0), 0);
  ASSERT_GE(av_frame_make_writable(odd.get()), 0);
  for (int plane = 0; plane < 3; ++plane)
    memset(odd->data[plane], 100, odd->linesize[plane] * (plane ? 3 : 5));
  const FramePtr all = lumora::ApplyFilters(*odd, FilterSet().set());
  ASSERT_TRUE(all);
  EXPECT_EQ(Sample(*all, 0, 6, 4), 155);
  EXPECT_EQ(Sample(*all, 1, 3, 2), 128);
}

}  // namespace
