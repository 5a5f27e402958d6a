// Title texts: a band drawn on a plain picture changes only its own rows
// (its background, and its text in the text's colour), each style property
// changes the text's rendering, a clear background keeps the picture around
// the letters, a scrolling text moves with time, the rendering is kept
// until the text, its style or the picture's height changes, and a face
// fontconfig does not know still gives letters. Through the engine: a
// caption shown on a channel appears in its playout's surface and goes
// again when hidden.

#include "TitleBand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "EngineHandles.h"
#include "LumoraTestSupport.h"
#include "Picture.h"
#include "PreProcess.h"
#include "lumora/LumoraTestHooks.h"

namespace {

using palvo::ffmpeg::FramePtr;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::uint8_t kGrey = 120;

FramePtr Plain(int width = kWidth, int height = kHeight) {
  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  EXPECT_GE(av_frame_get_buffer(picture.get(), 0), 0);
  for (int plane = 0; plane < 3; ++plane)
    std::memset(picture->data[plane], plane == 0 ? kGrey : 128,
                static_cast<std::size_t>(picture->linesize[plane]) * (plane == 0 ? height : height / 2));
  return picture;
}

// A caption record as the video module makes one of its defaults.
TitleBannerInfo Caption(std::u16string_view text) {
  TitleBannerInfo info{};
  info.alignment = 3;
  info.direction = 1;
  info.speed = 11;
  info.bgColor = 0x0a7bd1;  // 0x00BBGGRR
  info.height = 9;
  info.y = 9;
  info.fontHeight = 10.0f;
  info.fontColor = 0xffffff;
  std::u16string_view face = u"Arial";
  std::copy(face.begin(), face.end(), info.faceName);
  std::copy(text.begin(), text.end(), info.text);
  return info;
}

struct Changes {
  int outside = 0;  // luma samples changed outside the band's rows
  int text = 0;     // luma samples in the band unlike its background
  int first = -1;   // the first changed row
};

Changes Compare(const AVFrame& before, const AVFrame& after, lumora::TitleBand::Rows rows, int background) {
  Changes changes;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const int was = before.data[0][y * before.linesize[0] + x];
      const int now = after.data[0][y * after.linesize[0] + x];
      const bool inBand = y >= rows.top && y < rows.top + rows.height;
      if (now != was && changes.first < 0) changes.first = y;
      if (!inBand && now != was) ++changes.outside;
      if (inBand && now != background) ++changes.text;
    }
  }
  return changes;
}

TEST(LumoraTitleBand, ACaptionChangesOnlyItsBand) {
  const FramePtr before = Plain();
  const FramePtr after = lumora::CopyPicture(*before);
  lumora::TitleBand band(Caption(u"Palvo\r\ncaption"), 0);
  band.Draw(*after, 0);
  const lumora::TitleBand::Rows rows = band.BandRows(kHeight);
  // Two lines at a 15-pixel size need more than 9 % of 240 lines.
  EXPECT_GT(rows.height, kHeight * 9 / 100);
  EXPECT_LT(rows.top, kHeight / 4);
  const int background = after->data[0][rows.top * after->linesize[0]];
  EXPECT_NE(background, kGrey);
  const Changes changes = Compare(*before, *after, rows, background);
  EXPECT_EQ(changes.outside, 0);
  EXPECT_GT(changes.text, 50) << "letters in the text's colour";
  EXPECT_EQ(changes.first, rows.top);
}

TEST(LumoraTitleBand, EachStyleChangesTheLetters) {
  const auto letters = [](const TitleBannerInfo& info, std::int64_t time = 0) {
    const FramePtr before = Plain();
    const FramePtr after = lumora::CopyPicture(*before);
    lumora::TitleBand band(info, 0);
    band.Draw(*after, time);
    const lumora::TitleBand::Rows rows = band.BandRows(kHeight);
    std::string mask;
    for (int y = rows.top; y < rows.top + rows.height; ++y)
      for (int x = 0; x < kWidth; ++x) mask += after->data[0][y * after->linesize[0] + x] > 200 ? '#' : '.';
    return mask;
  };
  const TitleBannerInfo plain = Caption(u"Style");
  const std::string reference = letters(plain);
  ASSERT_NE(reference.find('#'), std::string::npos);
  struct Row {
    const char* what;
    std::function<void(TitleBannerInfo&)> change;
  };
  const Row rows[] = {
      {"bold", [](TitleBannerInfo& i) { i.bold = 1; }},
      {"italic", [](TitleBannerInfo& i) { i.italic = 1; }},
      {"underline", [](TitleBannerInfo& i) { i.underline = 1; }},
      {"strike-out", [](TitleBannerInfo& i) { i.strikeOut = 1; }},
      {"aligned left", [](TitleBannerInfo& i) { i.alignment = 1; }},
      {"a bigger font", [](TitleBannerInfo& i) { i.fontHeight = 13.125f; }},
      {"another face",
       [](TitleBannerInfo& i) {
         const std::u16string_view face = u"DejaVu Serif";
         std::fill(std::begin(i.faceName), std::end(i.faceName), 0);
         std::copy(face.begin(), face.end(), i.faceName);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TitleBannerInfo info = plain;
    row.change(info);
    const std::string mask = letters(info);
    EXPECT_NE(mask, reference);
    EXPECT_NE(mask.find('#'), std::string::npos);
  }
  // A face fontconfig cannot match falls back to its default face.
  TitleBannerInfo unknown = plain;
  const std::u16string_view face = u"No Such Face 4711";
  std::fill(std::begin(unknown.faceName), std::end(unknown.faceName), 0);
  std::copy(face.begin(), face.end(), unknown.faceName);
  EXPECT_NE(letters(unknown).find('#'), std::string::npos);
  // A scrolling text moves with time, to the left or to the right.
  TitleBannerInfo rolling = plain;
  rolling.roll = 1;
  const std::int64_t second = 10'000'000;
  EXPECT_NE(letters(rolling, second), letters(rolling, 2 * second));
  TitleBannerInfo right = rolling;
  right.direction = 2;
  EXPECT_NE(letters(rolling, second), letters(right, second));
}

TEST(LumoraTitleBand, AClearBackgroundKeepsThePictureAroundTheLetters) {
  TitleBannerInfo info = Caption(u"Clear");
  info.bgClear = 1;
  const FramePtr before = Plain();
  const FramePtr after = lumora::CopyPicture(*before);
  lumora::TitleBand band(info, 0);
  band.Draw(*after, 0);
  const Changes changes = Compare(*before, *after, band.BandRows(kHeight), kGrey);
  EXPECT_EQ(changes.outside, 0);
  EXPECT_GT(changes.text, 0);
  EXPECT_LT(changes.text, kWidth * band.BandRows(kHeight).height / 2) << "only the letters";
}

TEST(LumoraTitleBand, TheRenderingIsKeptUntilTextStyleOrSizeChange) {
  lumora::TitleBand band(Caption(u"Kept"), 0);
  const FramePtr picture = Plain();
  band.Draw(*picture, 0);
  band.Draw(*picture, 1);
  band.Set(Caption(u"Kept"));
  band.Draw(*picture, 2);
  EXPECT_EQ(band.Renders(), 1);
  band.Set(Caption(u"Changed"));
  band.Draw(*picture, 3);
  EXPECT_EQ(band.Renders(), 2);
  TitleBannerInfo bold = Caption(u"Changed");
  bold.bold = 1;
  band.Set(bold);
  band.Draw(*picture, 4);
  EXPECT_EQ(band.Renders(), 3);
  const FramePtr bigger = Plain(640, 480);
  band.Draw(*bigger, 5);
  EXPECT_EQ(band.Renders(), 4);
  // A text that fills the record, and an odd picture, draw within bounds.
  TitleBannerInfo full = Caption(u"");
  std::fill(std::begin(full.text), std::end(full.text), u'W');
  band.Set(full);
  const FramePtr odd = Plain(33, 17);
  band.Draw(*odd, 6);
}

TEST(LumoraTitleBand, TheEngineShowsAndHidesACaptionOnAChannel) {
  lumora::testhooks::UseManualClock();
  lumora::test::EngineHandles e;
  ASSERT_TRUE(e.initialised);
  LumoTitleBanner* titles = LumoTitleBanner::GetInterface(e.engine);
  int channel = -1;
  ASSERT_EQ(e.base->Lumo_CreateLocalChannel(channel), 0);
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  ASSERT_EQ(e.base->Lumo_ConstructLocalPlayout(channel, false, 0), 0);
  ASSERT_EQ(e.base->Lumo_StartLocalPlayout(channel, surface), 0);
  ASSERT_EQ(e.window->Lumo_SetLocalWindowRect(channel, surface, LumoRect{0, 0, kWidth, kHeight}), 0);
  const FramePtr plain = Plain();
  const auto shown = [&] {
    EXPECT_EQ(lumora::testhooks::FeedPicture(e.engine, channel, *plain, 0), 0);
    const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < frame.buffer->Height(); ++y)
      for (int x = 0; x < frame.buffer->Width(); ++x)
        colours.insert(frame.buffer->Pixels()[y * frame.buffer->Stride() / 4 + x]);
    return colours.size();
  };
  EXPECT_EQ(shown(), 1u) << "a plain picture";
  const TitleBannerInfo caption = Caption(u"Engine");
  EXPECT_EQ(titles->ShowCaption(channel, &caption), 0);
  EXPECT_GT(shown(), 2u) << "background and letters";
  EXPECT_EQ(titles->HideCaption(channel), 0);
  EXPECT_EQ(shown(), 1u);
  titles->Release();
  e.base->Lumo_DeleteChannel(channel);
  vidsurface::DestroySurface(surface);
  lumora::testhooks::UseRealClock();
}

}  // namespace
