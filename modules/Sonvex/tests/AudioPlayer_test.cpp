// Voice message playback on SDL's disk driver: the output is a file of raw
// samples at the stream's rate, measured here. The disk driver writes every
// playback device of the process to one file, so a case that measures it
// has one device open at a time.
#include "AudioPlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "AudioRecorder.h"
#include "VoiceTestSupport.h"
#include "hubrix/MessageIds.h"

namespace sonvex {
namespace {

namespace msg = hubrix::msg;
using namespace voicetest;

// Recordings here get their samples by hand through OnSamples, so the microphone steps only have
// to report success for Start to return 0.
class NoSampling : public IMicSampling {
 public:
  bool StartSampleMic(std::int32_t) override { return true; }
  int StopSampleMic(std::int32_t) override { return 0; }
};

class VoicePlayback : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "disk", 1); }
  void TearDown() override {
    // The stop comes before the drain, so a case that ends early does not wait for the rest of a
    // long sound. After the drain no playback step is left to use the fixture's members while they
    // are destroyed.
    player.StopPlay();
    pool.Drain(kPlayback);
  }
  // The disk output of the next play.
  std::string OutputTo(const std::string& name) {
    // SDL reads this variable when it opens the device, so the call has to come before Play.
    const std::string path = dir.File(name);
    ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
  }
  // A one-second recording of a 1 kHz tone made by the recorder.
  std::string Recording() {
    // The sampling steps and the recorder are locals used by the pool's worker, so the function
    // waits for the stop report before it returns. The report goes to scratch, which keeps core
    // for playback events alone.
    NoSampling sampling;
    CAudioRecorder recorder(&scratch, sampling, pool);
    const std::string path = CAudioRecorder::FilePath(dir.File("rec"), "one-second");
    EXPECT_EQ(recorder.Start(dir.File("rec"), "one-second"), 0);
    // 16000 samples at the recording's 16000 Hz make the one second the caller expects.
    const std::vector<Sample> tone = audioterm::test::Tone(16000, 0.5);
    recorder.OnSamples(tone.data(), static_cast<int>(tone.size() * sizeof(Sample)));
    EXPECT_EQ(recorder.Stop("one-second", path), 0);
    EXPECT_TRUE(scratch.WaitCount(msg::kOnAudioRecordStop, 1));
    return path;
  }
  // Both ids come back in one list, so a test can check the order of starts against stops.
  std::vector<std::pair<int, std::string>> Events() {
    return core.OfAny({msg::kOnAudioPlayStart, msg::kOnAudioPlayStop});
  }

  TempDir dir;
  WaitableCore core;
  WaitableCore scratch;
  CAudioWorkerPool pool;
  // Declared last and so destroyed first, while the core and the pool it was given still exist.
  CAudioPlayer player{&core, pool};
};

TEST_F(VoicePlayback, PlaysToTheEndAtTheStreamsRate) {
  struct Case {
    const char* what;
    std::string file;
    int rate;
    double seconds;
  };
  const std::string stereo = dir.File("stereo.mp3");
  // Left 440 Hz, right 1 kHz: only the left may be heard.
  ASSERT_TRUE(FfTone(stereo, 2.0, 44100, {440, 1000}));
  const Case cases[] = {
      {"stereo 44.1 kHz", stereo, 44100, 2.0},
      {"a one-second recording", Recording(), 16000, 1.0},
  };
  // The number is both the custom data of the play and part of the output's name: out-40.raw, then
  // out-41.raw. Each case therefore measures a file of its own.
  int data = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = OutputTo(std::string("out-") + std::to_string(data) + ".raw");
    // Events pile up over the cases: the first case looks at indexes 0 and 1, the second at 2 and
    // 3.
    const std::size_t before = Events().size();
    player.Play(c.file, data);
    ASSERT_TRUE(core.WaitFor([&] { return Events().size() == before + 2; }));
    const auto events = Events();
    EXPECT_EQ(events[before], std::make_pair(msg::kOnAudioPlayStart, PlayEvent(c.file, data, 0)));
    EXPECT_EQ(events[before + 1], std::make_pair(msg::kOnAudioPlayStop, PlayEvent(c.file, data, 0)));
    EXPECT_EQ(player.CurrentStatus(), CAudioPlayer::kIdle);
    // The output ran at the stream's rate for the stream's length.
    const std::vector<Sample> played = audioterm::test::ReadSamples(out);
    // Sample count over rate gives seconds: 88200 / 44100 = 2.0. Had both channels been written
    // one after the other as mono, the span would be about 4 seconds.
    EXPECT_NEAR(static_cast<double>(SoundSpan(played)) / c.rate, c.seconds, 0.1);
    if (c.rate == 44100) {
      // ffmpeg's sine is at -18 dB.
      EXPECT_GT(audioterm::test::ToneDb(played, 440, c.rate), -25);
      EXPECT_LT(audioterm::test::ToneDb(played, 1000, c.rate), -50);
    } else {
      // The recorder's tone has amplitude 0.5, about -6 dB, so -10 leaves room for the MP3 coding.
      EXPECT_GT(audioterm::test::ToneDb(played, 1000, c.rate), -10);
    }
    ++data;
  }
}

TEST_F(VoicePlayback, FilesThatDoNotPlay) {
  const std::string text = dir.File("note.mp3");
  { std::ofstream(text) << "this is a text file, not a voice message\n"; }
  struct Case {
    const char* what;
    std::string file;
    int result;
  };
  // Neither file may give a start event. A file that cannot be opened ends with 701, while one
  // that opens but holds no stream ends with 0.
  const Case cases[] = {
      {"missing file", dir.File("missing.mp3"), 701},
      {"no MP3 stream in it", text, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputTo("unused.raw");
    const std::size_t before = Events().size();
    player.Play(c.file, 9);
    ASSERT_TRUE(core.WaitFor([&] { return Events().size() == before + 1; }));
    // Stopping and draining give a surplus event time to arrive before the count is checked.
    player.StopPlay();
    pool.Drain(kPlayback);
    const auto events = Events();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back(), std::make_pair(msg::kOnAudioPlayStop, PlayEvent(c.file, 9, c.result)));
  }
}

TEST_F(VoicePlayback, PlayWhilePlayingStopsTheFirstAndStopWhileIdleReturns) {
  // Stopping an idle player reports nothing.
  player.StopPlay();
  EXPECT_TRUE(Events().empty());

  const std::string longFile = dir.File("long.mp3");
  // Thirty seconds keep the first play running until the second Play cuts it.
  ASSERT_TRUE(FfTone(longFile, 30.0, 16000, {1000}));
  const std::string second = Recording();
  OutputTo("first.raw");
  player.Play(longFile, 1);
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioPlayStart, 1));
  player.Play(second, 2);
  // Stopping before this start is reported could leave the second play with a stop event alone,
  // which the expected list does not allow.
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioPlayStart, 2));
  player.StopPlay();
  const std::vector<std::pair<int, std::string>> expected = {
      {msg::kOnAudioPlayStart, PlayEvent(longFile, 1, 0)},
      {msg::kOnAudioPlayStop, PlayEvent(longFile, 1, 701)},
      {msg::kOnAudioPlayStart, PlayEvent(second, 2, 0)},
      {msg::kOnAudioPlayStop, PlayEvent(second, 2, 701)},
  };
  // There is no wait here: StopPlay must have reported the stop by the time it returns. The 701
  // marks a play that was cut, where one that reaches its end reports 0.
  EXPECT_EQ(Events(), expected);
}

TEST_F(VoicePlayback, PlayAndStopFromTwoThreads) {
  const std::string file = Recording();
  OutputTo("threads.raw");
  constexpr int kRounds = 15;
  std::thread stopper([&] {
    for (int i = 0; i < kRounds; ++i) player.StopPlay();
  });
  // The round number travels as custom data, which lets the reports be sorted by play afterwards.
  for (int i = 0; i < kRounds; ++i) player.Play(file, i);
  stopper.join();
  // The last Play may have come after the other thread's last stop, so one more stop is needed to
  // end it.
  player.StopPlay();
  pool.Drain(kPlayback);
  // Every play reported once in the one order: 20416 700; or 20416 0 and
  // 20417; or 20417 alone.
  std::map<std::string, std::vector<std::pair<int, int>>> reports;  // by custom data
  for (const auto& [id, params] : Events()) {
    const palvo::ParamXmlResult parsed = palvo::ParseParamXml(params.c_str(), true);
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed.args.size(), 3u);
    reports[std::to_string(parsed.args[1].number)].emplace_back(id, static_cast<int>(parsed.args[2].number));
  }
  // One key for each round means no play went unreported; the loop below then rejects doubled or
  // reversed reports.
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kRounds));
  for (const auto& [data, sequence] : reports) {
    SCOPED_TRACE(data);
    const bool started = sequence.size() == 2 && sequence[0] == std::make_pair(msg::kOnAudioPlayStart, 0) &&
                         sequence[1].first == msg::kOnAudioPlayStop;
    const bool endedAlone = sequence.size() == 1 && sequence[0].first == msg::kOnAudioPlayStop;
    EXPECT_TRUE(started || endedAlone);
  }
}

}  // namespace
}  // namespace sonvex
