/*
 * Drives the engine against a real nginx RTMP server and against none. One test pushes a whole
 * clip, stops the server and probes the file it recorded. The other two check that trouble is
 * reported: a server killed in mid-stream, and a port where nothing listens. In each, the video
 * and audio parameters are set before Open, and the pushed media has the same size and sample
 * rate.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "CMedioloImpl.h"
#include "NginxRtmp.h"
#include "TestMedia.h"

namespace mediolo::test {
namespace {

// In seconds: the ten-second clip may be recorded as anything from 9.8 to 10.2.
constexpr double kDurationTolerance = 0.2;

TEST(MedioloRtmp, LivePushIsRecordedByNginx) {
  standin::NginxRtmp nginx;
  const std::string started = nginx.Start();
  ASSERT_EQ(started, "");

  CMedioloImpl engine(0);
  // Size, sample rate and channel count match the defaults of Clip, which PushClip sends below.
  engine.SetVideoParams(320, 240, 500, 0);
  engine.SetAudioParams(16000, 32000, 1);
  const std::string url = nginx.Url("mediolo");
  ASSERT_EQ(engine.Open(url.c_str(), true), 0) << engine.LastError() << "\n" << nginx.ErrorLog();
  EXPECT_EQ(engine.FormatName(), "flv");
  EXPECT_EQ(PushClip(&engine, Clip{}, 0), 0);
  engine.Close();
  // Read after Close, so an error met while finishing the stream fails the test too.
  EXPECT_EQ(engine.LastError(), "");
  // A graceful stop lets nginx finish the recording.
  nginx.Stop();

  const std::string recorded = nginx.RecordedFile("mediolo");
  ASSERT_TRUE(FileExists(recorded)) << nginx.ErrorLog();
  auto probe = Probe(recorded);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_EQ(probe["format.format_name"], "flv");
  // nginx records the streams in its own order.
  const std::string first = probe["streams.stream.0.codec_name"];
  const std::string second = probe["streams.stream.1.codec_name"];
  EXPECT_TRUE((first == "h264" && second == "aac") || (first == "aac" && second == "h264"))
      << first << " + " << second;
  EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 10.0, kDurationTolerance);
}

TEST(MedioloRtmp, ALostServerIsReportedNotHidden) {
  standin::NginxRtmp nginx;
  ASSERT_EQ(nginx.Start(), "");
  CMedioloImpl engine(0);
  engine.SetVideoParams(320, 240, 500, 0);
  engine.SetAudioParams(16000, 32000, 1);
  const std::string url = nginx.Url("lost");
  ASSERT_EQ(engine.Open(url.c_str(), true), 0) << engine.LastError();
  nginx.Kill();

  // Within a few seconds of media the output notices the closed connection,
  // and from then on every push says so.
  const std::vector<uint8_t> frame = MakeFrame(320, 240, 0);
  const std::vector<uint8_t> pcm = MakeTone(16000, 1, 0, 320);
  int firstRefused = -1;
  // At most 600 rounds, which is 20 seconds of media time; nothing sleeps, so they pass as fast as
  // the engine takes them. The loop ends at the first refused video frame.
  for (int i = 0; i < 30 * 20 && firstRefused < 0; ++i) {
    const int64_t t = int64_t{i} * 1000 / 30;
    if (engine.PushData(1, frame.data(), static_cast<int>(frame.size()), t) != 0) firstRefused = i;
    engine.PushData(2, pcm.data(), static_cast<int>(pcm.size()), t);
  }
  ASSERT_GE(firstRefused, 0) << "the lost server went unnoticed";
  // 100000 ms lies beyond every time used in the loop, whose last is at most 19966. Both kinds of
  // data must now be refused.
  EXPECT_EQ(engine.PushData(1, frame.data(), static_cast<int>(frame.size()), 100000), -1);
  EXPECT_EQ(engine.PushData(2, pcm.data(), static_cast<int>(pcm.size()), 100000), -1);
  engine.Close();
  EXPECT_NE(engine.LastError(), "");
}

TEST(MedioloRtmp, UnreachableServerFailsOpen) {
  // FreePort closes its socket before it returns, so the port has no listener when Open tries it.
  const int port = FreePort();
  ASSERT_NE(port, 0);
  CMedioloImpl engine(0);
  engine.SetVideoParams(160, 120, 300, 0);
  engine.SetAudioParams(16000, 32000, 1);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/nobody";
  EXPECT_EQ(engine.Open(url.c_str(), true), -1);
  EXPECT_NE(engine.LastError().find("cannot open the output"), std::string::npos) << engine.LastError();
  const std::vector<uint8_t> frame = MakeFrame(160, 120, 0);
  EXPECT_EQ(engine.PushData(1, frame.data(), static_cast<int>(frame.size()), 0), -1);
}

}  // namespace
}  // namespace mediolo::test
