// The engine's building blocks that need no camera and no codec: reassembly of
// frames from peer packets, the key-frame plan, the stamp of test-pattern
// pictures, BMP snapshots and the UTF-16 names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "Assembler.h"
#include "Bmp.h"
#include "Encoder.h"
#include "Picture.h"
#include "Stamp.h"
#include "Text.h"

namespace {

using lumora::FrameAssembler;
using lumora::PacketView;
using Result = FrameAssembler::Result;

// Packets of one frame of siz bytes cut into pn packets.
struct FrameBytes {
  int typ;
  std::uint16_t gop;
  std::vector<std::uint8_t> bytes;
  std::int64_t time;
  int pn;

  PacketView Packet(int ps) const {
    const int per = (static_cast<int>(bytes.size()) + pn - 1) / pn;
    PacketView p;
    p.typ = typ;
    p.gop = gop;
    p.ps = static_cast<std::uint16_t>(ps);
    p.pn = static_cast<std::uint16_t>(pn);
    p.siz = static_cast<std::int32_t>(bytes.size());
    p.time = time;
    p.data = bytes.data() + ps * per;
    p.length = std::min(per, static_cast<int>(bytes.size()) - ps * per);
    return p;
  }
};

FrameBytes MakeFrame(int index, int typ, std::uint16_t gop, int pn = 3) {
  std::vector<std::uint8_t> bytes(30 + static_cast<std::size_t>(index));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(index * 7 + i);
  return FrameBytes{typ, gop, bytes, index * 1000, pn};
}

// Feeds a frame's packets in the order given; the last answer.
Result Feed(FrameAssembler& assembler, const FrameBytes& frame, const std::vector<int>& order) {
  Result last = Result::Dropped;
  for (const int ps : order) last = assembler.Add(frame.Packet(ps));
  return last;
}

TEST(LumoraAssembler, WholeFramesInAnyOrderAfterAKeyFrame) {
  FrameAssembler assembler;
  const FrameBytes p0 = MakeFrame(0, 1, 5);
  EXPECT_EQ(Feed(assembler, p0, {0, 1, 2}), Result::Skipped) << "no key frame yet";
  const FrameBytes key = MakeFrame(1, 0, 0);
  EXPECT_EQ(assembler.Add(key.Packet(2)), Result::Pending);
  EXPECT_EQ(assembler.Add(key.Packet(0)), Result::Pending);
  EXPECT_EQ(assembler.Add(key.Packet(1)), Result::Frame);
  EXPECT_EQ(assembler.Frame(), key.bytes);
  EXPECT_EQ(assembler.FrameType(), 0);
  const FrameBytes next = MakeFrame(2, 2, 1, 1);
  EXPECT_EQ(Feed(assembler, next, {0}), Result::Frame);
  EXPECT_EQ(assembler.Frame(), next.bytes);
  // A late repeat of it is dropped, not a new frame.
  EXPECT_EQ(assembler.Add(next.Packet(0)), Result::Dropped);
  EXPECT_EQ(assembler.Counters().duplicates, 1);
  EXPECT_EQ(assembler.Counters().complete, 3);
  EXPECT_EQ(assembler.Counters().lost, 0);
}

// A packet missing in a frame, or a frame missing in a GOP: frames are
// skipped until the next key frame.
TEST(LumoraAssembler, LossWaitsForTheNextKeyFrame) {
  struct Case {
    const char* what;
    std::vector<FrameBytes> frames;
    std::vector<std::vector<int>> orders;
    std::vector<Result> last;
  };
  const Case cases[] = {
      {"a packet of frame 1 missing",
       {MakeFrame(0, 0, 0), MakeFrame(1, 1, 1), MakeFrame(2, 1, 2), MakeFrame(3, 0, 0)},
       {{0, 1, 2}, {0, 2}, {0, 1, 2}, {0, 1, 2}},
       {Result::Frame, Result::Pending, Result::Skipped, Result::Frame}},
      {"frame 1 missing whole",
       {MakeFrame(0, 0, 0), MakeFrame(2, 1, 2), MakeFrame(3, 1, 3), MakeFrame(4, 0, 0)},
       {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
       {Result::Frame, Result::Skipped, Result::Skipped, Result::Frame}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameAssembler assembler;
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(Feed(assembler, c.frames[i], c.orders[i]), c.last[i]) << i;
    EXPECT_EQ(assembler.Counters().lost, 1);
  }
  // The decoder may ask to wait as well.
  FrameAssembler assembler;
  EXPECT_EQ(Feed(assembler, MakeFrame(0, 0, 0), {0, 1, 2}), Result::Frame);
  assembler.WaitForKeyFrame();
  EXPECT_EQ(Feed(assembler, MakeFrame(1, 1, 1), {0, 1, 2}), Result::Skipped);
}

// Packets whose sizes do not add up go without being read past their end
// (ASan would see it) and without spoiling the frame in progress.
TEST(LumoraAssembler, MalformedPacketsAreDropped) {
  const FrameBytes key = MakeFrame(0, 0, 0);
  const std::vector<std::uint8_t> huge(64);
  struct Case {
    const char* what;
    PacketView packet;
  };
  std::vector<Case> cases;
  const auto with = [&](const char* what, auto change) {
    PacketView p = key.Packet(1);
    change(p);
    cases.push_back({what, p});
  };
  with("ps not below pn", [](PacketView& p) { p.ps = p.pn; });
  with("no packets", [](PacketView& p) {
    p.pn = 0;
    p.ps = 0;
  });
  with("payload beyond siz", [&](PacketView& p) {
    p.data = huge.data();
    p.length = p.siz + 1;
  });
  with("siz above the cap", [](PacketView& p) { p.siz = lumora::kMaxFrameBytes + 1; });
  with("negative siz", [](PacketView& p) { p.siz = -5; });
  with("no payload", [](PacketView& p) { p.length = 0; });
  with("no data", [](PacketView& p) { p.data = nullptr; });
  with("frame type 3", [](PacketView& p) { p.typ = 3; });
  with("more packets than bytes", [](PacketView& p) { p.pn = static_cast<std::uint16_t>(p.siz + 1); });
  // Fits the frame under way, but its bytes would overflow it.
  with("bytes beyond the frame's siz", [&](PacketView& p) {
    p.data = huge.data();
    p.length = p.siz;
  });

  FrameAssembler assembler;
  EXPECT_EQ(assembler.Add(key.Packet(0)), Result::Pending);
  for (const Case& c : cases) EXPECT_EQ(assembler.Add(c.packet), Result::Dropped) << c.what;
  EXPECT_EQ(assembler.Counters().malformed, static_cast<std::int64_t>(cases.size()));
  EXPECT_EQ(Feed(assembler, key, {1, 2}), Result::Frame);
  EXPECT_EQ(assembler.Frame(), key.bytes);
  EXPECT_EQ(assembler.Counters().lost, 0);

  // Every packet there, yet fewer bytes than the frame claimed.
  FrameBytes shortFrame = MakeFrame(1, 0, 0, 1);
  PacketView p = shortFrame.Packet(0);
  p.siz += 10;
  EXPECT_EQ(assembler.Add(p), Result::Dropped);
}

TEST(LumoraKeyFramePlan, TypesNumbersAndRequests) {
  lumora::KeyFramePlan plan(4);
  std::vector<int> types;
  std::vector<int> gops;
  for (int i = 0; i < 9; ++i) {
    const auto frame = plan.Next();
    EXPECT_EQ(frame.key, frame.typ == 0);
    types.push_back(frame.typ);
    gops.push_back(frame.gop);
    if (i == 5) plan.Request(2);
  }
  // Key frames every 4, the last before each droppable; after the request
  // (past frame 5) a key frame at once and then every 2.
  EXPECT_EQ(types, (std::vector<int>{0, 1, 1, 2, 0, 1, 0, 2, 0}));
  EXPECT_EQ(gops, (std::vector<int>{0, 1, 2, 3, 0, 1, 0, 1, 0}));
  EXPECT_EQ(plan.Requests(), 1);
  EXPECT_EQ(plan.Interval(), 2);
  // An interval out of range still asks for the key frame, keeping the interval.
  plan.Request(0);
  EXPECT_TRUE(plan.Next().key);
  EXPECT_EQ(plan.Interval(), 2);
  EXPECT_EQ(plan.Requests(), 2);
  lumora::KeyFramePlan every(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(every.Next().typ, 0);
}

// A picture of a flat grey in the given format, with its own buffers.
palvo::ffmpeg::FramePtr GreyPicture(int width, int height, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  picture->format = format;
  picture->width = width;
  picture->height = height;
  EXPECT_EQ(av_frame_get_buffer(picture.get(), 0), 0);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  for (int plane = 0; plane < 4 && picture->data[plane]; ++plane) {
    const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
    // 0x80 bytes: mid grey at 8 bits, a dark grey at 10.
    std::memset(picture->data[plane], 0x80, static_cast<std::size_t>(picture->linesize[plane]) * rows);
  }
  return picture;
}

TEST(LumoraStamp, ReadBackAtAnySizeAndNeverFromPlainPictures) {
  const lumora::testhooks::Stamp stamp{0xA1B2C3D4u, lumora::StampTagOf("Front camera")};
  EXPECT_NE(lumora::StampTagOf("Front camera"), lumora::StampTagOf("Rear camera"));
  palvo::ffmpeg::FramePtr picture = GreyPicture(640, 480);
  lumora::DrawStamp(*picture, stamp);
  const int sizes[][2] = {{640, 480}, {160, 120}, {1280, 720}, {333, 201}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    vidsurface::FrameBuffer frame(size[0], size[1]);
    palvo::ffmpeg::SwsPtr scaler;
    ASSERT_TRUE(lumora::ScaleToFrame(scaler, *picture, frame));
    EXPECT_EQ(frame.Pixel(0, 0) >> 24, 0xFFu) << "opaque pixels";
    EXPECT_EQ(lumora::ReadStampOf(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride()), stamp);
  }
  // Black, white and grey pictures carry no stamp; neither does one too small.
  for (const std::uint32_t pixel : {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u}) {
    std::vector<std::uint32_t> plain(320 * 240, pixel);
    EXPECT_FALSE(lumora::ReadStampOf(plain.data(), 320, 240, 320 * 4).has_value()) << std::hex << pixel;
  }
  vidsurface::FrameBuffer tiny(16, 16);
  EXPECT_FALSE(lumora::ReadStampOf(tiny.Pixels(), 16, 16, 64).has_value());
}

// Decoded pictures come in whatever format the stream's parameters say;
// the scaler's block writes past the last row must land in the frame's
// slack, not in the memory after it (the heap was corrupted before).
TEST(LumoraScale, TheScalersWritesStayInsideTheFrame) {
  constexpr std::uint32_t kCanary = 0x5A5A5A5Au;
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P,    AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                   AV_PIX_FMT_YUV444P,    AV_PIX_FMT_GRAY8,    AV_PIX_FMT_YUV420P10LE,
                                   AV_PIX_FMT_YUV444P10LE};
  const int sizes[][4] = {{1, 2, 1, 2},         {2, 3, 2, 3},   {31, 4, 31, 4}, {40, 2, 40, 2},
                          {333, 201, 333, 201}, {17, 5, 26, 6}, {1, 1, 3, 2}};
  for (const AVPixelFormat format : formats) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ' ' << size[0] << 'x' << size[1]
                                      << " to " << size[2] << 'x' << size[3]);
      palvo::ffmpeg::FramePtr picture = GreyPicture(size[0], size[1], format);
      vidsurface::FrameBuffer frame(size[2], size[3]);
      const std::size_t shown = static_cast<std::size_t>(size[2]) * size[3];
      std::fill(frame.Pixels() + shown, frame.Pixels() + shown + vidsurface::kScalerSlackPixels, kCanary);
      palvo::ffmpeg::SwsPtr scaler;
      ASSERT_TRUE(lumora::ScaleToFrame(scaler, *picture, frame));
      EXPECT_EQ(frame.Pixel(size[2] - 1, size[3] - 1) >> 24, 0xFFu) << "the last pixel drawn";
      // Half the slack is headroom beyond the widest block seen.
      for (int i = vidsurface::kScalerSlackPixels / 2; i < vidsurface::kScalerSlackPixels; ++i)
        ASSERT_EQ(frame.Pixels()[shown + static_cast<std::size_t>(i)], kCanary) << "slack pixel " << i;
    }
  }
}

TEST(LumoraBmp, HeaderAndBottomUpRows) {
  // 3 x 2: rows of 9 bytes padded to 12.
  const std::uint32_t pixels[] = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  const std::vector<std::uint8_t> bmp = lumora::EncodeBmp(pixels, 3, 2, 12);
  ASSERT_EQ(bmp.size(), 54u + 24u);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
  };
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(u32(2), bmp.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(bmp[28], 24);
  // The bottom row first, each pixel blue, green, red.
  EXPECT_EQ((std::vector<std::uint8_t>(bmp.begin() + 54, bmp.begin() + 57)),
            (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A}));
  EXPECT_EQ((std::vector<std::uint8_t>(bmp.begin() + 66, bmp.begin() + 69)),
            (std::vector<std::uint8_t>{0x03, 0x02, 0x01}));
  EXPECT_TRUE(lumora::EncodeBmp(pixels, 0, 2, 12).empty());
  EXPECT_TRUE(lumora::EncodeBmp(pixels, 3, 2, 8).empty());
}

TEST(LumoraText, Utf16NamesRoundTripAndBadInputIsReplaced) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"Camera", u"Camera"},
      {"\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4", u"\u6444\u50CF\u5934"},
      {"\xF0\x9F\x93\xB7", u"\U0001F4F7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lumora::ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(lumora::ToUtf8(c.utf16.c_str()), c.utf8);
  }
  EXPECT_EQ(lumora::ToUtf16("a\xFF"
                            "b"),
            u"a\uFFFDb");
  EXPECT_EQ(lumora::ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "an overlong slash";
  EXPECT_EQ(lumora::ToUtf16("\xE6\x91"), u"\uFFFD") << "cut short";
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(lumora::ToUtf8(lone),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(lumora::ToUtf8(nullptr), "");

  char16_t buffer[4];
  EXPECT_TRUE(lumora::CopyName("Camera", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"Cam");
  // A pair is not cut in half.
  EXPECT_TRUE(lumora::CopyName("ab\xF0\x9F\x93\xB7", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_FALSE(lumora::CopyName("x", buffer, 0));
  EXPECT_FALSE(lumora::CopyName("x", nullptr, 4));
}

}  // namespace
