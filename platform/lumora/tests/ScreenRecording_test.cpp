// Recordings and live pushes of the screen, on an Xvfb server of the
// test's own with a tone pushed as the sound: the MP4 file that ffprobe
// reads as H.264 and AAC, named by the engine in the recording folder;
// the pushes that nginx with the rtmp module records (free loopback port);
// and the refusals and failures: no folder, another scheme than rtmp, a
// port where nothing listens, and nginx killed during a push, reported to
// the observer once.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "LumoraTestSupport.h"
#include "NginxRtmp.h"
#include "TestMedia.h"
#include "Text.h"
#include "XSession.h"
#include "audioterm/AudioFormat.h"

namespace {

using namespace lumora::test;
namespace mt = mediolo::test;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class Observer : public Lumo_RecorderObserver {
 public:
  void OnRecordingStatus(int code) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.push_back(code);
    m_changed.notify_all();
  }
  bool WaitFor(int code) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(
        lock, kWaitLimit, [&] { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); });
  }
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codes;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int> m_codes;
};

// ffmpeg's mean volume of a file's sound in dB; -1000 without one.
double MeanVolume(const std::string& path) {
  const mt::RunResult run =
      mt::Run({"ffmpeg", "-nostdin", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
  const std::size_t at = run.err.find("mean_volume: ");
  return at == std::string::npos ? -1000.0 : std::stod(run.err.substr(at + 13));
}

class ScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_x.Ready()) << m_x.Error();
    if (const char* old = std::getenv("DISPLAY")) m_oldDisplay = old;
    setenv("DISPLAY", m_x.Display().c_str(), 1);
    ASSERT_EQ(m_x.Run({"xsetroot", "-solid", "#3060c0"}), 0);
    m_recorder = LumoRecorder::GetInterface(m_engine.engine);
    m_push = LumoHttpPush::GetInterface(m_engine.engine);
    ASSERT_EQ(m_recorder->InitRecorder(&m_observer), 0);
  }
  void TearDown() override {
    m_recorder->UninitRecorder(0);
    m_push->Release();
    m_recorder->Release();
    if (m_oldDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", m_oldDisplay.c_str(), 1);
  }

  static ScreenCaptureParams Record(int bitRate, int frameRate) {
    return ScreenCaptureParams{0, kWidth, 0, kHeight, bitRate, frameRate, 0, 0, 0, 0, 0};
  }
  // seconds of a tone, pushed in 20-ms blocks as the audio module sends
  // them (paced by the clock, so that the pictures span the same time).
  template <typename Push>
  void PushTone(double seconds, Push push) {
    const int blocks = static_cast<int>(seconds * 1000 / audioterm::kBlockMs);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(i * audioterm::kBlockMs));
      const std::vector<std::uint8_t> tone =
          mt::MakeTone(audioterm::kSampleRate, audioterm::kChannels,
                       static_cast<std::int64_t>(i) * audioterm::kBlockSamples, audioterm::kBlockSamples);
      push(tone.data(), static_cast<int>(tone.size()));
    }
  }

  palvotest::XSession m_x{kWidth, kHeight};
  TestEngine m_engine;
  Observer m_observer;
  LumoRecorder* m_recorder = nullptr;
  LumoHttpPush* m_push = nullptr;
  std::string m_oldDisplay;
};

TEST_F(ScreenRecording, AFileOfPictureAndSoundInTheFolder) {
  mt::TempDir folder;
  const ScreenCaptureParams record = Record(12, 10);
  EXPECT_EQ(m_recorder->StartRecordingWithAudio(&record, 0, 0), -1);  // no folder yet
  EXPECT_EQ(m_recorder->SetRecordingDirectory(u"/nonexistent/palvo-records"), -1);
  ASSERT_EQ(m_recorder->SetRecordingDirectory(lumora::ToUtf16(folder.Path()).c_str()), 0);
  ASSERT_EQ(m_recorder->StartRecordingWithAudio(&record, 0, 0), 0);
  EXPECT_EQ(m_recorder->StartRecording(&record, 0, 0), -1);  // one at a time
  PushTone(1.5,
           [&](const void* data, int bytes) { EXPECT_EQ(m_recorder->PushAudioSamples(data, bytes), 0); });
  ASSERT_EQ(m_recorder->FinishRecordingWithAudio(), 0);
  EXPECT_EQ(m_recorder->FinishRecording(), -1);
  EXPECT_EQ(m_recorder->PushAudioSamples("x", 1), -1);

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".mp4");
  const auto probe = mt::Probe(files[0]);
  EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "h264");
  EXPECT_EQ(probe.at("streams.stream.1.codec_name"), "aac");
  EXPECT_EQ(mt::ProbeNumber(probe, "streams.stream.0.width"), kWidth);
  EXPECT_NEAR(mt::ProbeNumber(probe, "format.duration"), 1.5, 0.5);
  EXPECT_GT(MeanVolume(files[0]), -30.0) << "the tone is in the recording";
  EXPECT_TRUE(m_observer.Codes().empty());
}

TEST_F(ScreenRecording, PushesToNginxAndTheirFailures) {
  standin::NginxRtmp nginx;
  ASSERT_EQ(nginx.Start(), "");
  const ScreenCaptureParams record = Record(384, 8);
  EXPECT_EQ(m_push->StartPush(&record, 0, u"/tmp/palvo-push.flv", 0, 0, 0), -1);
  EXPECT_EQ(m_engine.base->GetEngineError(), kLumoErrorBadArgument);
  EXPECT_FALSE(std::filesystem::exists("/tmp/palvo-push.flv"));
  EXPECT_EQ(m_push->StartPush(&record, 0, u"http://127.0.0.1/live", 0, 0, 0), -1);
  const std::u16string closed =
      lumora::ToUtf16("rtmp://127.0.0.1:" + std::to_string(mt::FreePort()) + "/live/x");
  EXPECT_EQ(m_push->StartPush(&record, 0, closed.c_str(), 0, 0, 0), -1);

  ASSERT_EQ(m_push->StartPush(&record, 0, lumora::ToUtf16(nginx.Url("screen")).c_str(), 0, 0, 0), 0);
  PushTone(1.5, [&](const void* data, int bytes) { EXPECT_EQ(m_push->PushAudioSamples(data, bytes, 1), 0); });
  ASSERT_EQ(m_push->StopPush(), 0);
  nginx.Stop();
  const auto probe = mt::Probe(nginx.RecordedFile("screen"));
  EXPECT_EQ(probe.at("streams.stream.0.codec_name"), "h264");
  EXPECT_EQ(probe.at("streams.stream.1.codec_name"), "aac");
  EXPECT_TRUE(m_observer.Codes().empty());

  // The server goes during a push: the observer hears it once.
  standin::NginxRtmp second;
  ASSERT_EQ(second.Start(), "");
  ASSERT_EQ(m_push->StartPush(&record, 0, lumora::ToUtf16(second.Url("gone")).c_str(), 0, 0, 0), 0);
  second.Kill();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> tone = mt::MakeTone(audioterm::kSampleRate, 1, 0, audioterm::kBlockSamples);
  // Sound keeps coming until the broken connection shows.
  while (m_observer.Codes().empty() && std::chrono::steady_clock::now() - start < kWaitLimit) {
    m_push->PushAudioSamples(tone.data(), static_cast<int>(tone.size()), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(audioterm::kBlockMs));
  }
  ASSERT_TRUE(m_observer.WaitFor(kLumoRecordPushBroken));
  EXPECT_EQ(m_push->StopPush(), -1);
  EXPECT_EQ(m_observer.Codes(), std::vector<int>{kLumoRecordPushBroken});
}

}  // namespace
