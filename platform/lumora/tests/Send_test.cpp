// The send path against a real reader: ten seconds (on the test clock) of a
// 640x480, 15 fps camera at 256 kbit/s through a recording transport. The
// payloads joined per frame make an H.264 stream that ffprobe reads; the
// headers follow the rules the video module and Pacelo rely on.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "LumoraTestSupport.h"
#include "TestClock.h"
#include "TestMedia.h"

namespace {

using namespace lumora::test;

TEST(LumoraSend, TenSecondsOfACameraAsFfprobeAndPaceloReadThem) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr int kFrameRate = 15;
  constexpr int kBitRateKbps = 256;
  // The transport outlives the engine, whose threads call it.
  RecordingTransport transport;
  TestEngine e;
  TestPatternCamera camera("Sender");
  const int channel = e.StartCamera(camera.Name(), kWidth, kHeight, kFrameRate, &transport, kBitRateKbps);
  ASSERT_GE(channel, 0);
  const std::int64_t start = lumora::testhooks::ClockNow();
  ASSERT_TRUE(RunClock(std::chrono::seconds(5)));
  // Frames 0 to 75 are out; the next is a key frame, and then every 40th.
  ASSERT_EQ(e.codec->Lumo_RequestKeyFrame(channel, 40, 1), 0);
  ASSERT_TRUE(RunClock(std::chrono::seconds(5)));
  ASSERT_EQ(e.base->Lumo_StopSend(channel, false), 0);

  const std::vector<SentFrame> frames = Frames(transport.Packets(), channel);
  ASSERT_EQ(frames.size(), 151u) << "frames 0 to 150 fell due in ten seconds";
  const std::set<std::size_t> keys = {0, 60, 76, 116};
  const std::set<std::size_t> droppable = {59, 115};
  const std::uint32_t format = LumoFormatWord(kWidth, kHeight, kLumoCodecH264);
  const std::int64_t frameTicks = lumora::kTicksPerSecond / kFrameRate;
  const auto due = [&](std::size_t i) {
    return start + static_cast<std::int64_t>(i) * lumora::kTicksPerSecond / kFrameRate;
  };
  std::int64_t bytes = 0;
  int gop = -1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Header first = frames[i].First();
    const int typ = keys.count(i) ? 0 : droppable.count(i) ? 2 : 1;
    EXPECT_EQ(first.typ, typ);
    gop = typ == 0 ? 0 : gop + 1;
    EXPECT_EQ(first.gop, gop);
    EXPECT_EQ(first.pn, frames[i].packets.size());
    EXPECT_EQ(first.mtstart, static_cast<std::int64_t>(i));
    EXPECT_EQ(first.tstart, due(i));
    EXPECT_EQ(first.fir, i > 75 ? 1 : 0);
    std::int64_t frameBytes = 0;
    for (std::size_t ps = 0; ps < frames[i].packets.size(); ++ps) {
      const SentPacket& packet = frames[i].packets[ps];
      const Header header = packet.Fields();
      EXPECT_EQ(header.ps, ps);
      EXPECT_EQ(header.pn, first.pn);
      EXPECT_EQ(header.typ, first.typ);
      EXPECT_EQ(header.gop, first.gop);
      EXPECT_EQ(header.siz, first.siz);
      EXPECT_EQ(header.tstart, first.tstart);
      EXPECT_EQ(header.tend - header.tstart, frameTicks);
      EXPECT_EQ(header.syn, typ == 0) << "key frames are the sync points";
      EXPECT_EQ(header.dis, i == 0);
      // Set on droppable frames, and inverted on the wire.
      EXPECT_EQ(header.dr, typ == 2 ? 0 : 1);
      EXPECT_EQ(packet.format, format);
      EXPECT_EQ(static_cast<std::uint32_t>(header.fmt), format);
      EXPECT_LE(header.dl, 1200);
      frameBytes += header.dl;
    }
    EXPECT_EQ(frameBytes, first.siz);
    bytes += frameBytes;
  }
  // The bit rate over the ten seconds, within a quarter.
  const double kbps = static_cast<double>(bytes) * 8 / 1000 / 10;
  EXPECT_GT(kbps, kBitRateKbps * 0.75);
  EXPECT_LT(kbps, kBitRateKbps * 1.25);

  mediolo::test::TempDir dir;
  const std::string path = dir.File("sent.h264");
  {
    std::ofstream out(path, std::ios::binary);
    for (const SentFrame& frame : frames) {
      const std::vector<std::uint8_t> payload = frame.Payload();
      out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    }
  }
  const auto probe = mediolo::test::Probe(path);
  EXPECT_EQ(probe.count("error"), 0u) << probe.at("error");
  EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "h264");
  EXPECT_EQ(probe.at("streams.stream.0.width"), "640");
  EXPECT_EQ(probe.at("streams.stream.0.height"), "480");
  // ffprobe's frames, and its key frames where the headers say.
  const std::vector<std::string> flags = mediolo::test::VideoPacketFlags(path);
  EXPECT_NEAR(static_cast<double>(flags.size()), 150, 1);
  std::set<std::size_t> probedKeys;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i].empty() && flags[i][0] == 'K') probedKeys.insert(i);
  }
  EXPECT_EQ(probedKeys, keys);
}

}  // namespace
