// A media file played as a local channel's camera, on files the ffmpeg
// command line makes: its pictures reach the playout's surface at the size
// opened, numbered as the file numbers them while the clock runs, seeks and
// ends; its sound reaches the sink as 20-ms blocks of 16 kHz mono PCM; a file
// that is not media fails with an engine error; a file stopped while its
// sound is being delivered hears nothing more once the stop returned.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "LumoraTestSupport.h"
#include "TestClock.h"
#include "TestMedia.h"
#include "audioterm/AudioFormat.h"

namespace {

using namespace lumora::test;
using lumora::kTicksPerSecond;

constexpr int kFrameRate = 15;
constexpr int kFileSeconds = 4;
constexpr int kFileRate = 25;
constexpr int kToneHz = 440;
// One picture of the channel on the clock, rounded up.
constexpr auto kOnePicture = std::chrono::microseconds(1000000 / kFrameRate + 1);

struct Block {
  std::int64_t time;
  std::vector<std::int16_t> samples;
};

// The sink: every block kept; on request it holds inside a call until told
// to go on, and it counts the calls that came after the owner's stop.
class SoundSink : public Quarv_FileAuioOutputStream {
 public:
  void OnFileAudio(const void* samples, int bytes, std::int64_t time) override {
    EXPECT_EQ(bytes, audioterm::kBlockBytes);
    const auto* first = static_cast<const std::int16_t*>(samples);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopped) ++m_late;
    m_blocks.push_back(Block{time, std::vector<std::int16_t>(first, first + bytes / 2)});
    if (m_hold) {
      m_inside = true;
      m_changed.notify_all();
      m_changed.wait(lock, [&] { return !m_hold; });
      m_inside = false;
    }
    m_changed.notify_all();
  }

  std::vector<Block> Blocks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
  }
  // The next call holds until Release.
  void Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
  }
  bool WaitInside() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kWaitLimit, [&] { return m_inside; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_hold = false;
    }
    m_changed.notify_all();
  }
  void Stopped(bool stopped) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = stopped;
  }
  int Late() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_late;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Block> m_blocks;
  bool m_hold = false;
  bool m_inside = false;
  bool m_stopped = false;
  int m_late = 0;
};

// Times a signal crosses zero upwards or downwards.
int ZeroCrossings(const std::vector<Block>& blocks) {
  int crossings = 0;
  std::int16_t last = 0;
  bool first = true;
  for (const Block& block : blocks) {
    for (std::int16_t sample : block.samples) {
      if (!first && ((last < 0) != (sample < 0))) ++crossings;
      last = sample;
      first = false;
    }
  }
  return crossings;
}

// The temporary folder's paths are ASCII.
std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

class LumoraFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<mediolo::test::TempDir>();
    ASSERT_EQ(mediolo::test::MakeNumberedFile(Numbered(), 640, 480, kFileSeconds, kFileRate, kToneHz), "");
    std::ofstream(NotMedia()) << "not a media file\n";
  }
  static void TearDownTestSuite() { s_dir.reset(); }
  static std::string Numbered() { return s_dir->File("numbered.avi"); }
  static std::string NotMedia() { return s_dir->File("notes.txt"); }

  void SetUp() override { lumora::testhooks::UseManualClock(); }

  // A local channel opened on path; -1 when it did not open.
  int Open(const std::string& path, int width, int height, Quarv_FileAuioOutputStream* sink) {
    int channel = -1;
    if (e.base->Lumo_CreateLocalChannel(channel) != 0) return -1;
    if (e.file->ConstructFileCapturing(channel, Wide(path).c_str(), width, height, kFrameRate, 1, 0, sink) !=
        0)
      return -1;
    return channel;
  }
  std::int64_t Position(int channel) {
    std::int64_t position = -1;
    EXPECT_EQ(e.file->GetFilePosition(channel, position), 0);
    return position;
  }
  // The number of the picture the surface shows, -1 with none.
  static int Shown(vidsurface::SurfaceId surface) {
    const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
    if (!frame.buffer) return -1;
    return mediolo::test::PictureNumber(
        frame.buffer->Pixel(frame.buffer->Width() / 2, frame.buffer->Height() / 2));
  }

  static std::unique_ptr<mediolo::test::TempDir> s_dir;
  // The sink and the transport outlive the engine, whose threads call them.
  SoundSink sink;
  RecordingTransport transport;
  TestEngine e;
};

std::unique_ptr<mediolo::test::TempDir> LumoraFile::s_dir;

TEST_F(LumoraFile, PlaysPicturesAndSoundOnTheClockAndSeeks) {
  // A 1920 x 1080 file is opened at 240 x 135 by the video module: an odd
  // height, which the encoder codes one line less.
  const int channel = Open(Numbered(), 240, 135, &sink);
  ASSERT_GE(channel, 0);
  std::uint8_t hasVideo = 0, hasAudio = 0;
  ASSERT_EQ(e.file->GetPlayingFileInfo(channel, hasVideo, hasAudio), 0);
  EXPECT_EQ(hasVideo, 1);
  EXPECT_EQ(hasAudio, 1);
  std::int64_t duration = 0;
  ASSERT_EQ(e.file->GetFileDuration(channel, duration), 0);
  EXPECT_EQ(duration, kFileSeconds * kTicksPerSecond);
  EXPECT_EQ(Position(channel), 0);

  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  ASSERT_EQ(e.base->Lumo_ConstructLocalPlayout(channel, false, 0), 0);
  ASSERT_EQ(e.base->Lumo_StartLocalPlayout(channel, surface), 0);
  ASSERT_TRUE(e.StartSend(channel, &transport, 256));
  const std::int64_t start = lumora::testhooks::ClockNow();
  ASSERT_EQ(e.file->StartFileCapturing(channel), 0);

  // One second of the clock: pictures 0 to 15 of the channel, the file's
  // picture 25 last; 50 blocks of sound, one every 20 ms from the start.
  ASSERT_TRUE(RunClock(std::chrono::seconds(1)));
  EXPECT_EQ(Position(channel), kTicksPerSecond);
  const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
  ASSERT_TRUE(frame.buffer);
  EXPECT_EQ(frame.buffer->Width(), 240);
  EXPECT_EQ(frame.buffer->Height(), 135);
  EXPECT_EQ(frame.counter, 16u);
  EXPECT_EQ(Shown(surface), 25);
  std::vector<Block> blocks = sink.Blocks();
  ASSERT_EQ(blocks.size(), 50u);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(blocks[i].time, start + static_cast<std::int64_t>(i) * kTicksPerSecond / 50) << i;
  // A 440 Hz tone at 16 kHz: 880 zero crossings a second (a tone left at
  // 44.1 kHz would cross 319 times in as many samples).
  EXPECT_NEAR(ZeroCrossings(blocks), 2 * kToneHz, 4);
  const std::vector<SentFrame> sent = Frames(transport.Packets(), channel);
  ASSERT_EQ(sent.size(), 16u);
  EXPECT_EQ(static_cast<std::uint32_t>(sent[0].First().fmt), LumoFormatWord(240, 134, kLumoCodecH264));

  const unsigned char* bmp = nullptr;
  int length = 0;
  ASSERT_EQ(e.snapshot->Lumo_GetLocalSnapshot(channel, bmp, length, 0), 0);
  std::ofstream(ScreenshotFolder() / "media-file.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp), length);

  // Half way: the move is made with the next picture, which is the file's
  // picture 50; the sound goes on from there.
  sink.Clear();
  ASSERT_EQ(e.file->SetFilePosition(channel, 50), 0);
  EXPECT_EQ(Position(channel), 2 * kTicksPerSecond);
  const std::int64_t moved = lumora::testhooks::ClockNow() + kTicksPerSecond / kFrameRate;
  ASSERT_TRUE(RunClock(kOnePicture));
  EXPECT_EQ(Shown(surface), 50);
  EXPECT_EQ(Position(channel), 2 * kTicksPerSecond);
  ASSERT_TRUE(RunClock(std::chrono::milliseconds(500)));
  blocks = sink.Blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_GE(blocks.front().time, moved - 1);
  EXPECT_LT(blocks.front().time, moved + kTicksPerSecond / 50);

  // The end: the last picture stays and the sound stops.
  ASSERT_EQ(e.file->SetFilePosition(channel, 100), 0);
  ASSERT_TRUE(RunClock(std::chrono::seconds(1)));
  EXPECT_EQ(Position(channel), duration);
  EXPECT_EQ(Shown(surface), kFileSeconds * kFileRate - 1);
  sink.Clear();
  const std::uint64_t drawn = vidsurface::LatestFrame(surface).counter;
  ASSERT_TRUE(RunClock(std::chrono::seconds(1)));
  EXPECT_EQ(vidsurface::LatestFrame(surface).counter, drawn + kFrameRate) << "the last picture is played on";
  EXPECT_TRUE(sink.Blocks().empty());
  EXPECT_EQ(Position(channel), duration);

  EXPECT_EQ(e.file->StopFileCapturing(channel), 0);
  EXPECT_EQ(e.file->DestructFileCapturing(channel), 0);
  EXPECT_EQ(e.base->Lumo_DeleteChannel(channel), 0);
  vidsurface::DestroySurface(surface);
}

TEST_F(LumoraFile, RefusesWhatIsNotAPlayingFile) {
  const std::u16string notMedia = Wide(NotMedia());
  const std::u16string missing = u"/nonexistent/file.avi";
  const std::u16string numbered = Wide(Numbered());
  int plain = -1;
  ASSERT_EQ(e.base->Lumo_CreateLocalChannel(plain), 0);
  const int playing = Open(Numbered(), 320, 240, nullptr);
  ASSERT_GE(playing, 0);
  std::int64_t value = 0;
  std::uint8_t video = 0, audio = 0;
  struct Case {
    const char* what;
    std::function<int()> call;
    int error;
  };
  const Case cases[] = {
      {"a file that is not media",
       [&] { return e.file->ConstructFileCapturing(plain, notMedia.c_str(), 320, 240, 15, 1, 0, nullptr); },
       kLumoErrorFileFailed},
      {"a missing file",
       [&] { return e.file->ConstructFileCapturing(plain, missing.c_str(), 320, 240, 15, 1, 0, nullptr); },
       kLumoErrorFileFailed},
      {"no path", [&] { return e.file->ConstructFileCapturing(plain, nullptr, 320, 240, 15, 1, 0, nullptr); },
       kLumoErrorBadArgument},
      {"a picture of one column",
       [&] { return e.file->ConstructFileCapturing(plain, numbered.c_str(), 1, 240, 15, 1, 0, nullptr); },
       kLumoErrorBadArgument},
      {"no frame rate",
       [&] { return e.file->ConstructFileCapturing(plain, numbered.c_str(), 320, 240, 0, 1, 0, nullptr); },
       kLumoErrorBadArgument},
      {"a second file on a channel",
       [&] { return e.file->ConstructFileCapturing(playing, numbered.c_str(), 320, 240, 15, 1, 0, nullptr); },
       kLumoErrorBadState},
      {"no such channel", [&] { return e.file->StartFileCapturing(9999); }, kLumoErrorBadChannel},
      {"a start without a file", [&] { return e.file->StartFileCapturing(plain); }, kLumoErrorBadState},
      {"a duration without a file", [&] { return e.file->GetFileDuration(plain, value); },
       kLumoErrorBadState},
      {"a position without a file", [&] { return e.file->GetFilePosition(plain, value); },
       kLumoErrorBadState},
      {"streams without a file", [&] { return e.file->GetPlayingFileInfo(plain, video, audio); },
       kLumoErrorBadState},
      {"a move beyond the end", [&] { return e.file->SetFilePosition(playing, 101); }, kLumoErrorBadArgument},
      {"a camera's start on a file", [&] { return e.base->Lumo_StartDeviceCapturing(playing); },
       kLumoErrorBadState},
      {"a camera's destruct on a file", [&] { return e.base->Lumo_DestructDeviceCapturing(playing); },
       kLumoErrorBadState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(e.base->GetEngineError(), c.error);
  }
  // The file channel is unharmed and a camera channel refuses the file's
  // start.
  EXPECT_EQ(e.file->GetFileDuration(playing, value), 0);
  TestPatternCamera camera("Not a file");
  const int cameraChannel = e.Camera(camera.Name(), 320, 240, 15);
  ASSERT_GE(cameraChannel, 0);
  EXPECT_EQ(e.file->StartFileCapturing(cameraChannel), -1);
  EXPECT_EQ(e.base->GetEngineError(), kLumoErrorBadState);
}

TEST_F(LumoraFile, StoppedWhileItsSoundIsDeliveredItHearsNothingMore) {
  const int channel = Open(Numbered(), 160, 120, &sink);
  ASSERT_GE(channel, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sink.Stopped(false);
    sink.Hold();
    ASSERT_EQ(e.file->StartFileCapturing(channel), 0);
    lumora::testhooks::AdvanceClock(std::chrono::milliseconds(300));
    ASSERT_TRUE(sink.WaitInside());
    // The stop waits for the call under way, from another thread.
    std::thread stopper([&] {
      EXPECT_EQ(e.file->StopFileCapturing(channel), 0);
      sink.Stopped(true);
    });
    sink.Release();
    stopper.join();
    lumora::testhooks::AdvanceClock(std::chrono::milliseconds(300));
    EXPECT_TRUE(lumora::testhooks::WaitForCaptures(kWaitLimit));
  }
  EXPECT_EQ(sink.Late(), 0);
  // Each round went on from where the last stopped.
  EXPECT_GT(Position(channel), 0);
  EXPECT_EQ(e.file->DestructFileCapturing(channel), 0);
}

}  // namespace
