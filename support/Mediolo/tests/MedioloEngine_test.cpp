#include "MedioloEngine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "CMedioloImpl.h"
#include "EncoderSettings.h"
#include "TestMedia.h"
#include "palvo/LogController.h"

namespace mediolo::test {
namespace {

// How far a probed duration may lie from the pushed one.
constexpr double kDurationTolerance = 0.2;

bool FolderIsEmpty(const std::string& path) { return std::filesystem::is_empty(path); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Red or blue dominates the RGB24 pixel at (x, y).
char DominantColour(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  if (p[0] > 180 && p[2] < 80) return 'R';
  if (p[2] > 180 && p[0] < 80) return 'B';
  return '?';
}

TEST(MedioloEngineExports, HandleAndInterfaceAreOneEngine) {
  EXPECT_EQ(LumoFMS::Lumo_GetInterface(nullptr), nullptr);
  MedioloEngine* none = nullptr;
  EXPECT_TRUE(MedioloEngine::Delete(none));

  MedioloEngine* handle = MedioloEngine::Create();
  ASSERT_NE(handle, nullptr);
  LumoFMS* fms = LumoFMS::Lumo_GetInterface(handle);
  EXPECT_EQ(fms, static_cast<LumoFMS*>(static_cast<CMedioloImpl*>(handle)));
  EXPECT_FALSE(MedioloEngine::Delete(handle));
  EXPECT_EQ(handle, nullptr);
}

TEST(MedioloEngineExports, DeleteClosesAnOpenRecordingAndKeepsItsTail) {
  TempDir dir;
  const std::string path = dir.File("deleted.mp4");
  MedioloEngine* handle = MedioloEngine::Create();
  ASSERT_NE(handle, nullptr);
  // Pushed times come from the engine's own clock, as the video engine's do.
  const int64_t base = NowMs();
  LumoFMS* fms = LumoFMS::Lumo_GetInterface(handle);
  fms->SetVideoParams(160, 120, 300, 0);
  fms->SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(fms->Open(path.c_str(), false), 0);
  Clip clip;
  clip.width = 160;
  clip.height = 120;
  clip.seconds = 2;
  EXPECT_EQ(PushClip(fms, clip, base), 0);
  EXPECT_FALSE(MedioloEngine::Delete(handle));

  auto probe = Probe(path);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(probe["streams.stream.1.codec_name"], "aac");
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.1.duration"), 2.0, kDurationTolerance);
}

TEST(MedioloEngine, TenSecondsOfVideoAndToneIntoMp4) {
  TempDir dir;
  const std::string path = dir.File("call.mp4");
  CMedioloImpl engine(0);
  engine.SetVideoParams(320, 240, 500, 0);
  engine.SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
  EXPECT_EQ(engine.FormatName(), "mp4");
  const Clip clip;
  EXPECT_EQ(PushClip(&engine, clip, 0), 0);
  engine.Close();
  EXPECT_EQ(engine.LastError(), "");

  auto probe = Probe(path);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(probe["streams.stream.0.width"], "320");
  EXPECT_EQ(probe["streams.stream.0.height"], "240");
  EXPECT_EQ(probe["streams.stream.1.codec_name"], "aac");
  EXPECT_EQ(probe["streams.stream.1.sample_rate"], "16000");
  EXPECT_EQ(probe["streams.stream.1.channels"], "1");
  EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 10.0, kDurationTolerance);
  // Both streams reach the end: the queued sound and the encoders' tails were
  // written, and both start together.
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.0.duration"), 10.0, kDurationTolerance);
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.1.duration"), 10.0, kDurationTolerance);
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.0.start_time"), 0.0, 0.05);
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.1.start_time"), 0.0, 0.05);

  // Every frame is there, with a key frame exactly every interval.
  const std::vector<std::string> flags = VideoPacketFlags(path);
  ASSERT_EQ(flags.size(), static_cast<std::size_t>(clip.fps * clip.seconds));
  for (std::size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(flags[i][0] == 'K', i % kKeyFrameInterval == 0) << "packet " << i << " flags " << flags[i];
  }

  // Bottom-up rows came out the right way up: red on top, blue below.
  const std::vector<uint8_t> rgb = FirstPictureRgb(path);
  ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
  EXPECT_EQ(DominantColour(rgb, 320, 4, 40), 'R');
  EXPECT_EQ(DominantColour(rgb, 320, 4, 200), 'B');
}

TEST(MedioloEngine, SoundThatStartsLateKeepsItsPlace) {
  TempDir dir;
  const std::string path = dir.File("late.mp4");
  CMedioloImpl engine(0);
  engine.SetVideoParams(160, 120, 300, 0);
  engine.SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
  Clip clip;
  clip.width = 160;
  clip.height = 120;
  clip.seconds = 3;
  clip.audioStartMs = 2000;
  EXPECT_EQ(PushClip(&engine, clip, 0), 0);
  engine.Close();

  auto probe = Probe(path);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.0.start_time"), 0.0, 0.05);
  EXPECT_NEAR(ProbeNumber(probe, "streams.stream.1.start_time"), 2.0, 0.1);
  EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 5.0, kDurationTolerance);
}

struct ContainerCase {
  const char* file;
  bool live;
  const char* format;        // chosen by the engine
  const char* probedFormat;  // as ffprobe names it
};

TEST(MedioloEngine, ContainerFollowsTheNameElseTheLiveFlag) {
  const std::vector<ContainerCase> cases = {
      {"clip.mp4", false, "mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"clip.mp4", true, "mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"clip.flv", false, "flv", "flv"},
      {"clip.mkv", false, "matroska", "matroska,webm"},
      {"clip", true, "flv", "flv"},
      {"clip", false, "mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
  };
  for (const ContainerCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.live ? " live" : ""));
    TempDir dir;
    const std::string path = dir.File(c.file);
    CMedioloImpl engine(0);
    engine.SetVideoParams(160, 120, 300, 0);
    engine.SetAudioParams(16000, 32000, 1);
    ASSERT_EQ(engine.Open(path.c_str(), c.live), 0) << engine.LastError();
    EXPECT_EQ(engine.FormatName(), c.format);
    Clip clip;
    clip.width = 160;
    clip.height = 120;
    clip.seconds = 1;
    EXPECT_EQ(PushClip(&engine, clip, 0), 0);
    engine.Close();
    auto probe = Probe(path);
    ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
    EXPECT_EQ(probe["format.format_name"], c.probedFormat);
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
    EXPECT_EQ(probe["streams.stream.1.codec_name"], "aac");
    EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 1.0, kDurationTolerance);
  }
}

TEST(MedioloEngine, RecordsOnlyTheKindsWithParameters) {
  TempDir dir;
  {
    SCOPED_TRACE("video only");
    const std::string path = dir.File("video.mp4");
    CMedioloImpl engine(0);
    engine.SetVideoParams(160, 120, 300, 0);
    ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
    Clip clip;
    clip.width = 160;
    clip.height = 120;
    clip.seconds = 2;
    // The sound is ignored, not refused.
    EXPECT_EQ(PushClip(&engine, clip, 0), 0);
    engine.Close();
    auto probe = Probe(path);
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
    EXPECT_EQ(probe.count("streams.stream.1.codec_name"), 0u);
    EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 2.0, kDurationTolerance);
  }
  {
    SCOPED_TRACE("stereo sound only");
    const std::string path = dir.File("sound.m4a");
    CMedioloImpl engine(0);
    engine.SetAudioParams(48000, 128000, 2);
    ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
    Clip clip;
    clip.sampleRate = 48000;
    clip.channels = 2;
    clip.seconds = 2;
    EXPECT_EQ(PushClip(&engine, clip, 0), 0);
    engine.Close();
    auto probe = Probe(path);
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "aac");
    EXPECT_EQ(probe["streams.stream.0.sample_rate"], "48000");
    EXPECT_EQ(probe["streams.stream.0.channels"], "2");
    EXPECT_EQ(probe.count("streams.stream.1.codec_name"), 0u);
    EXPECT_NEAR(ProbeNumber(probe, "format.duration"), 2.0, kDurationTolerance);
  }
}

struct OpenFailure {
  const char* name;
  std::function<void(LumoFMS&)> setup;
  std::string file;  // in the test's folder; "" for an empty name
  const char* reason;
};

TEST(MedioloEngine, BadOpenGivesAClearErrorAndLeavesNoFile) {
  const auto both = [](LumoFMS& fms) {
    fms.SetVideoParams(160, 120, 300, 0);
    fms.SetAudioParams(16000, 32000, 1);
  };
  const auto video = [](int w, int h, int kbps) {
    return [=](LumoFMS& fms) {
      fms.SetVideoParams(w, h, kbps, 0);
      fms.SetAudioParams(16000, 32000, 1);
    };
  };
  const auto audio = [](int rate, int bitRate, int channels) {
    return [=](LumoFMS& fms) {
      fms.SetVideoParams(160, 120, 300, 0);
      fms.SetAudioParams(rate, bitRate, channels);
    };
  };
  const std::vector<OpenFailure> cases = {
      {"no parameters", [](LumoFMS&) {}, "a.mp4", "neither video nor audio"},
      {"odd width", video(161, 120, 300), "a.mp4", "not even"},
      {"zero height", video(160, 0, 300), "a.mp4", "out of range"},
      {"huge picture", video(100000, 120, 300), "a.mp4", "out of range"},
      {"no video bit rate", video(160, 120, 0), "a.mp4", "bit rate"},
      {"sample rate AAC lacks", audio(12345, 32000, 1), "a.mp4", "not supported"},
      {"no channels", audio(16000, 32000, 0), "a.mp4", "channel count"},
      {"nine channels", audio(16000, 32000, 9), "a.mp4", "channel count"},
      {"negative audio bit rate", audio(16000, -1, 1), "a.mp4", "bit rate"},
      {"missing folder", both, "missing/a.mp4", "cannot open the output"},
      {"container without H.264", both, "a.wav", "cannot carry H.264"},
      {"empty name", both, "", "no file name"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.file.empty() ? "" : dir.File(c.file);
    CMedioloImpl engine(0);
    c.setup(engine);
    EXPECT_EQ(engine.Open(path.c_str(), false), -1);
    EXPECT_NE(engine.LastError().find(c.reason), std::string::npos) << engine.LastError();
    EXPECT_TRUE(FolderIsEmpty(dir.Path()));
    // Nothing to finish: Close and the destructor must cope.
    engine.Close();
  }
  CMedioloImpl engine(0);
  both(engine);
  EXPECT_EQ(engine.Open(nullptr, true), -1);
  EXPECT_NE(engine.LastError().find("no file name"), std::string::npos);
}

TEST(MedioloEngine, OpenCanBeRetriedAfterAFailure) {
  TempDir dir;
  const std::string path = dir.File("later/a.mp4");
  CMedioloImpl engine(0);
  engine.SetVideoParams(160, 120, 300, 0);
  engine.SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(engine.Open(path.c_str(), false), -1);
  std::filesystem::create_directory(dir.File("later"));
  ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
  Clip clip;
  clip.width = 160;
  clip.height = 120;
  clip.seconds = 1;
  EXPECT_EQ(PushClip(&engine, clip, 0), 0);
  engine.Close();
  EXPECT_EQ(Probe(path)["streams.stream.0.codec_name"], "h264");
}

TEST(MedioloEngine, PushesAreCheckedAgainstTheEngineState) {
  TempDir dir;
  const std::string path = dir.File("pushes.mp4");
  constexpr int64_t kStart = 1000;
  CMedioloImpl engine(kStart);
  const std::vector<uint8_t> frame = MakeFrame(64, 48, 0);
  const std::vector<uint8_t> pcm = MakeTone(16000, 1, 0, 320);
  const auto pushVideo = [&](const uint8_t* data, int size, int64_t t) {
    return engine.PushData(1, data, size, t);
  };
  const auto pushAudio = [&](const uint8_t* data, int size, int64_t t) {
    return engine.PushData(2, data, size, t);
  };
  const int frameSize = static_cast<int>(frame.size());
  const int pcmSize = static_cast<int>(pcm.size());

  EXPECT_EQ(pushVideo(frame.data(), frameSize, kStart), -1) << "before Open";
  EXPECT_EQ(pushAudio(pcm.data(), pcmSize, kStart), -1) << "before Open";

  engine.SetVideoParams(64, 48, 200, 0);
  engine.SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
  EXPECT_EQ(engine.Open(path.c_str(), false), -1);
  EXPECT_NE(engine.LastError().find("opened before"), std::string::npos);

  const int64_t kNever = std::numeric_limits<int64_t>::min();
  const std::vector<uint8_t> flood((kMaxQueuedPcmPackets + 1) * kPcmPacketBytes);
  struct PushCase {
    const char* name;
    std::function<int()> push;
    int expected;
  };
  const std::vector<PushCase> cases = {
      {"a frame", [&] { return pushVideo(frame.data(), frameSize, kStart); }, 0},
      {"a frame without data", [&] { return pushVideo(nullptr, frameSize, kStart + 33); }, -1},
      {"a frame one byte short", [&] { return pushVideo(frame.data(), frameSize - 1, kStart + 33); }, -1},
      {"a frame at an impossible time", [&] { return pushVideo(frame.data(), frameSize, kNever); }, -1},
      {"a frame from before the start is dropped",
       [&] { return pushVideo(frame.data(), frameSize, kStart - 100); }, 0},
      {"the next frame", [&] { return pushVideo(frame.data(), frameSize, kStart + 33); }, 0},
      {"sound", [&] { return pushAudio(pcm.data(), pcmSize, kStart); }, 0},
      {"no sound", [&] { return pushAudio(nullptr, 0, kStart); }, 0},
      {"sound without data", [&] { return pushAudio(nullptr, pcmSize, kStart); }, -1},
      {"sound of negative length", [&] { return pushAudio(pcm.data(), -2, kStart); }, -1},
      {"sound at an impossible time", [&] { return pushAudio(pcm.data(), pcmSize, kNever); }, -1},
      {"more sound than the queue holds",
       [&] { return pushAudio(flood.data(), static_cast<int>(flood.size()), kStart); }, -1},
      {"sound after the refused flood", [&] { return pushAudio(pcm.data(), pcmSize, kStart + 20); }, 0},
  };
  for (const PushCase& c : cases) EXPECT_EQ(c.push(), c.expected) << c.name;

  engine.Close();
  EXPECT_EQ(engine.LastError(), "");
  EXPECT_EQ(pushVideo(frame.data(), frameSize, kStart + 66), -1) << "after Close";
  EXPECT_EQ(pushAudio(pcm.data(), pcmSize, kStart + 40), -1) << "after Close";
  engine.Close();
  EXPECT_EQ(engine.Open(path.c_str(), false), -1);

  auto probe = Probe(path);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
}

TEST(MedioloEngine, CloseWhilePushersRunEndsTheirPushesCleanly) {
  TempDir dir;
  const std::string path = dir.File("racing.mp4");
  CMedioloImpl engine(0);
  engine.SetVideoParams(160, 120, 300, 0);
  engine.SetAudioParams(16000, 32000, 1);
  ASSERT_EQ(engine.Open(path.c_str(), false), 0) << engine.LastError();
  std::atomic<int> videoPushes{0};
  std::atomic<int> audioPushes{0};
  // Each pusher runs until the engine refuses it, as the video engine's
  // threads may still push while the recording is being closed.
  std::thread video([&] {
    const std::vector<uint8_t> frame = MakeFrame(160, 120, 0);
    for (int64_t i = 0; engine.PushData(1, frame.data(), static_cast<int>(frame.size()), i * 33) == 0; ++i) {
      ++videoPushes;
    }
  });
  std::thread audio([&] {
    const std::vector<uint8_t> pcm = MakeTone(16000, 1, 0, 320);
    for (int64_t i = 0; engine.PushData(2, pcm.data(), static_cast<int>(pcm.size()), i * 20) == 0; ++i) {
      ++audioPushes;
      // Stay below the queue bound while the encoder thread keeps up.
      if (i % 50 == 0) std::this_thread::yield();
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((videoPushes < 30 || audioPushes < 50) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(videoPushes, 30);
  EXPECT_GE(audioPushes, 50);
  engine.Close();
  video.join();
  audio.join();
  EXPECT_EQ(engine.LastError(), "");
  auto probe = Probe(path);
  ASSERT_EQ(probe.count("error"), 0u) << probe["error"];
  EXPECT_EQ(probe["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(probe["streams.stream.1.codec_name"], "aac");
}

// The encoders' statistics and other messages reach our log at detail
// level; nothing of theirs reaches standard error.
TEST(MedioloEngine, EncoderMessagesGoToTheLogNotToStandardError) {
  TempDir dir;
  const std::string options = dir.File("log_options.xml");
  std::ofstream(options) << "<log_options><level>5</level><folder>" << dir.Path()
                         << "</folder></log_options>";
  ASSERT_TRUE(CLogController::getInstance()->Initialize(options));
  const std::string errors = dir.File("stderr.txt");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int capture = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  dup2(capture, STDERR_FILENO);
  {
    CMedioloImpl engine(0);
    engine.SetVideoParams(160, 120, 300, 0);
    engine.SetAudioParams(16000, 32000, 1);
    if (engine.Open(dir.File("stats.mp4").c_str(), false) == 0) {
      Clip clip;
      clip.width = 160;
      clip.height = 120;
      clip.seconds = 1;
      PushClip(&engine, clip, 0);
      engine.Close();
    }
  }
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(capture);
  EXPECT_EQ(ReadText(errors), "");
  const std::string log = ReadText(CLogController::getInstance()->GetLogFilePath());
  EXPECT_NE(log.find(" L5 NOTIFY "), std::string::npos);
  EXPECT_NE(log.find("FFmpeg: [libx264 @"), std::string::npos) << log.substr(0, 2000);
}

TEST(MedioloEngine, LogLinesHideUrlCredentials) {
  EXPECT_EQ(LoggableName("rtmp://user:secret@host:1935/live/x"), "rtmp://***@host:1935/live/x");
  EXPECT_EQ(LoggableName("rtmp://host/live/a@b"), "rtmp://host/live/a@b");
  EXPECT_EQ(LoggableName("/tmp/a@b.mp4"), "/tmp/a@b.mp4");
}

}  // namespace
}  // namespace mediolo::test
