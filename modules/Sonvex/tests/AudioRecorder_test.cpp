// Voice message recording: the disk driver's microphone through the real
// audio term into the recorder, the files read back by ffprobe and ffmpeg,
// and the recorder's result codes with sampling steps and files of the
// tests' own.
#include "AudioRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>

#include "VoiceTestSupport.h"
#include "audioterm/AudioFormat.h"
#include "hubrix/MessageIds.h"

namespace sonvex {
namespace {

namespace msg = hubrix::msg;
using namespace voicetest;

// Sampling steps that only count.
class CountingSampling : public IMicSampling {
 public:
  bool StartSampleMic(std::int32_t) override {
    ++starts;
    return startResult;
  }
  int StopSampleMic(std::int32_t) override {
    ++stops;
    return 0;
  }
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  bool startResult = true;
};

// The real audio term on the disk driver as the microphone: the first
// `limit` samples it captures go to the recorder, the rest is dropped, so
// the recording holds exactly that much sound whatever the machine's pace.
class DiskMicSampling : public IMicSampling {
 public:
  DiskMicSampling(std::size_t limit) : m_agent(this), m_limit(limit) {}
  ~DiskMicSampling() { StopSampleMic(1); }
  void SetRecorder(CAudioRecorder* recorder) { m_recorder = recorder; }

  bool StartSampleMic(std::int32_t) override {
    m_term = CreateAudioTerm(&m_agent, kAudioTermVersion, 0);
    if (!m_term) return false;
    m_term->EnableSampleMic(true);
    return m_term->OpenDevice(m_term->GetDeviceName(0, true), nullptr) == 1;
  }
  int StopSampleMic(std::int32_t) override {
    if (m_term) ReleaseAudioTerm(&m_term);
    return 0;
  }
  std::size_t Forwarded() const { return m_forwarded; }

 private:
  class Agent : public audioterm::test::RecordingAgent {
   public:
    explicit Agent(DiskMicSampling* owner) : m_owner(owner) {}
    int OnMicSamples(const void* samples, int bytes) override {
      m_owner->Forward(samples, bytes);
      return 0;
    }

   private:
    DiskMicSampling* m_owner;
  };
  void Forward(const void* samples, int bytes) {
    const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(Sample);
    const std::size_t take = std::min(count, m_limit - m_forwarded);
    if (take == 0) return;
    m_recorder->OnSamples(samples, static_cast<int>(take * sizeof(Sample)));
    m_forwarded += take;
  }

  Agent m_agent;
  std::size_t m_limit;
  std::atomic<std::size_t> m_forwarded{0};
  CAudioRecorder* m_recorder = nullptr;
  IAudioTerm* m_term = nullptr;
};

class VoiceRecording : public ::testing::Test {
 protected:
  void TearDown() override { pool.Drain(kRecording); }
  std::string Folder() const { return dir.File("Users/5/Audios"); }

  TempDir dir;
  WaitableCore core;
  CAudioWorkerPool pool;
};

TEST_F(VoiceRecording, OneSecondOfTheDiskMicrophoneIsACompleteMp3WhenStopIsReported) {
  ASSERT_TRUE(audioterm::test::SoxTone(dir.File("mic.raw"), 3, 0.5));
  ::setenv("SDL_DISKAUDIOFILEIN", dir.File("mic.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", dir.File("speaker.raw").c_str(), 1);
  DiskMicSampling mic(audioterm::kSampleRate);
  CAudioRecorder recorder(&core, mic, pool);
  mic.SetRecorder(&recorder);

  ASSERT_EQ(recorder.Start(Folder(), "voice-1"), 0);
  ASSERT_TRUE(core.WaitFor([&] { return recorder.SamplesEncoded() >= audioterm::kSampleRate; }));
  const std::string path = CAudioRecorder::FilePath(Folder(), "voice-1");
  ASSERT_EQ(recorder.Stop("voice-1", path), 0);
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStop, 1));
  // The file is complete the moment the stop is reported.
  const Probe probe = FfProbe(path);
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStop), (std::vector<std::string>{StopEvent("voice-1", path, 0)}));
  EXPECT_EQ(probe.codec, "mp3");
  EXPECT_EQ(probe.rate, 16000);
  EXPECT_EQ(probe.channels, 1);
  EXPECT_NEAR(probe.seconds, 1.0, 0.1);
  EXPECT_EQ(recorder.SamplesEncoded(), audioterm::kSampleRate);
  EXPECT_FALSE(recorder.Recording());
  // The tone came through.
  const std::vector<Sample> decoded = FfDecode(path, dir.File("decoded"));
  ASSERT_GE(decoded.size(), static_cast<std::size_t>(audioterm::kSampleRate));
  EXPECT_NEAR(audioterm::test::MedianBlockToneDb(decoded), 20 * std::log10(0.5), 1.5);
}

TEST_F(VoiceRecording, LargeBlocksLoseNothing) {
  // The same sound in blocks of 320 and of 4096 samples decodes to the same
  // length: no block's frames are dropped for want of room.
  const std::vector<Sample> tone = audioterm::test::Tone(4 * 4096, 0.5);
  std::vector<std::size_t> lengths;
  for (std::size_t block : {std::size_t{320}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    CountingSampling sampling;
    CAudioRecorder recorder(&core, sampling, pool);
    const std::string id = "blocks-" + std::to_string(block);
    const std::string path = CAudioRecorder::FilePath(Folder(), id);
    ASSERT_EQ(recorder.Start(Folder(), id), 0);
    for (std::size_t at = 0; at < tone.size(); at += block)
      recorder.OnSamples(tone.data() + at,
                         static_cast<int>(std::min(block, tone.size() - at) * sizeof(Sample)));
    ASSERT_EQ(recorder.Stop(id, path), 0);
    ASSERT_TRUE(core.WaitFor([&] { return !recorder.Recording(); }));
    EXPECT_EQ(recorder.SamplesEncoded(), static_cast<std::int64_t>(tone.size()));
    lengths.push_back(FfDecode(path, dir.File(id)).size());
    EXPECT_GE(lengths.back(), tone.size());
  }
  EXPECT_EQ(lengths[0], lengths[1]);
}

void HoldWorker(std::shared_future<void> until) { until.wait(); }

// A file whose writes come up one byte short from the first on.
class ShortFile : public IVoiceFile {
 public:
  std::size_t Write(const void*, std::size_t count) override { return count > 0 ? count - 1 : 0; }
  bool Close() override { return true; }
};

TEST_F(VoiceRecording, ResultCodes) {
  const std::string id255(255, 'a');
  const std::string id300(300, 'b');
  // A folder that cannot be made: a file stands where it would go.
  { std::ofstream(dir.File("blocked")) << "x"; }
  const std::string blocked = dir.File("blocked/Audios");

  struct Case {
    const char* what;
    std::string folder;  // empty: a fresh folder of its own
    std::string id;
    bool samplingStarts;
    bool shortWrites;
    int startResult;
    std::string reportedId;  // of the 703 report
    bool stopFirst = false;  // Stop comes before the failed write is handled
  };
  const Case cases[] = {
      {"unwritable folder", blocked, "v", true, false, -702, ""},
      {"empty id", "", "", true, false, -702, ""},
      {"dot", "", ".", true, false, -702, ""},
      {"dot dot", "", "..", true, false, -702, ""},
      {"slash", "", "a/b", true, false, -702, ""},
      {"backslash", "", "a\\b", true, false, -702, ""},
      {"sampling fails", "", "v", false, false, 704, ""},
      {"short write, 255-byte id", "", id255, true, true, 0, id255},
      {"short write, 300-byte id", "", id300, true, true, 0, id300.substr(0, 255)},
      {"short write, then stop", "", "v", true, true, 0, "v", true},
  };
  const std::vector<Sample> block = audioterm::test::Tone(audioterm::kBlockSamples, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder =
        c.folder.empty() ? dir.File("Users/" + std::to_string(&c - cases) + "/Audios") : c.folder;
    WaitableCore events;
    CountingSampling sampling;
    sampling.startResult = c.samplingStarts;
    std::vector<std::string> opened;
    CAudioRecorder recorder(&events, sampling, pool,
                            [&](const std::string& path) -> std::unique_ptr<IVoiceFile> {
                              opened.push_back(path);
                              if (c.shortWrites) return std::make_unique<ShortFile>();
                              return OpenVoiceFile(path);
                            });
    EXPECT_EQ(recorder.Start(folder, c.id), c.startResult);
    if (c.startResult == -702 && c.folder.empty()) {
      // A bad id touches nothing.
      EXPECT_TRUE(opened.empty());
      EXPECT_FALSE(std::filesystem::exists(folder));
    }
    if (c.startResult == 0) {
      // The file name holds the whole id.
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], CAudioRecorder::FilePath(folder, c.id));
      std::promise<void> release;
      if (c.stopFirst) {
        // The worker is held until Stop has queued the finish step.
        pool.Post(Fundara::callback::MakeFunctor(&HoldWorker, release.get_future().share()), kRecording,
                  true);
      }
      for (int i = 0; i < 3; ++i)
        recorder.OnSamples(block.data(), static_cast<int>(block.size() * sizeof(Sample)));
      if (c.stopFirst) {
        EXPECT_EQ(recorder.Stop(c.id, opened[0]), 0);
        release.set_value();
      }
      pool.Drain(kRecording);
      // Reported once; the cut file is gone and the sampling use given back.
      std::vector<std::string> reports{StopEvent(c.reportedId, "", 703)};
      // Stop still reports 0: from the finish step, or (when the run had
      // already ended) from the module at once.
      if (c.stopFirst)
        reports.push_back(StopEvent(c.id, opened[0], 0));
      else
        EXPECT_EQ(recorder.Stop(c.id, opened[0]), CAudioRecorder::kBusy);
      EXPECT_EQ(events.Of(msg::kOnAudioRecordStop), reports);
      std::error_code error;
      EXPECT_FALSE(std::filesystem::exists(opened[0], error));
    }
    EXPECT_EQ(sampling.starts.load(), sampling.stops.load());
    // Whatever failed, the recorder is idle and the next start succeeds.
    EXPECT_FALSE(recorder.Recording());
    sampling.startResult = true;
    const std::string next = std::string("next-") + std::to_string(&c - cases);
    ASSERT_EQ(recorder.Start(dir.File("next"), next), 0);
    EXPECT_EQ(recorder.Stop(next, CAudioRecorder::FilePath(dir.File("next"), next)), 0);
    pool.Drain(kRecording);
  }
}

TEST_F(VoiceRecording, SecondStartIsBusyAndTheFirstKeepsRecording) {
  CountingSampling sampling;
  CAudioRecorder recorder(&core, sampling, pool);
  const std::string path = CAudioRecorder::FilePath(Folder(), "first");
  ASSERT_EQ(recorder.Start(Folder(), "first"), 0);
  EXPECT_EQ(recorder.Start(Folder(), "second"), -1);
  const std::vector<Sample> block = audioterm::test::Tone(audioterm::kBlockSamples, 0.5);
  for (int i = 0; i < 50; ++i)
    recorder.OnSamples(block.data(), static_cast<int>(block.size() * sizeof(Sample)));
  ASSERT_EQ(recorder.Stop("first", path), 0);
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStop, 1));
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStop), (std::vector<std::string>{StopEvent("first", path, 0)}));
  EXPECT_EQ(recorder.SamplesEncoded(), 50 * audioterm::kBlockSamples);
  EXPECT_EQ(FfProbe(path).codec, "mp3");
  EXPECT_FALSE(std::filesystem::exists(CAudioRecorder::FilePath(Folder(), "second")));
  EXPECT_EQ(sampling.starts.load(), 1);
  EXPECT_EQ(sampling.stops.load(), 1);
}

}  // namespace
}  // namespace sonvex
