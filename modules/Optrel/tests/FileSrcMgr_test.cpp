// The media-file source against the core's recording fake and the real
// engine, on files that ffmpeg makes: one start plays a file at the size its
// streams give, a second start while it plays opens nothing, a stop hands
// the sampling back and keeps the channel as the previous one, every engine
// step that fails undoes the channel with its log line, the audio term is
// fetched until one is held, and a seek goes by percent of the duration.

#include "FileSrcMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FakeCore.h"
#include "OptrelTestLog.h"
#include "TestMedia.h"
#include "hubrix/MessageIds.h"
#include "lumora/LumoraTestHooks.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using optrel::FileSrcMgr;

constexpr std::int64_t kSecond = kLumoTicksPerSecond;
// Real-time bound of a wait on the engine's threads: far beyond the work.
constexpr auto kPatience = std::chrono::seconds(60);

// The core, with the audio module's answer to 166: the term it writes into
// the caller's pointer (none: no audio module, the pointer stays null).
class AudioCore : public fundara_test::FakeCore {
 public:
  explicit AudioCore(void* term) : m_term(term) {}
  using FakeCore::Invoke;
  int Invoke(int msgId, const char* params) override {
    FakeCore::Invoke(msgId, params);
    if (msgId == msg::kGetAudioTerm && m_term) {
      const palvo::ParamXmlResult parsed = palvo::ParseParamXml(params, false);
      if (parsed.ok() && parsed.args.items().size() == 1)
        *static_cast<void**>(parsed.args.items()[0].address) = m_term;
    }
    return 0;
  }
  int Count(int msgId) {
    const auto messages = Messages();
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.msgId == msgId; }));
  }

 private:
  void* m_term;
};

int g_term = 0;  // the audio term's stand-in: only its address counts

class OptrelFileSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<mediolo::test::TempDir>();
    optrel::test::StartLog(*s_dir);
    ASSERT_EQ(mediolo::test::MakeNumberedFile(Clip(), 320, 240, 2, 25, 440), "");
    ASSERT_EQ(mediolo::test::MakeNumberedFile(s_dir->File("wide.avi"), 1920, 1080, 1, 2, 0), "");
    ASSERT_EQ(mediolo::test::MakeNumberedFile(s_dir->File("vga.avi"), 640, 480, 1, 2, 0), "");
    std::ofstream(NotMedia()) << "not a media file\n";
  }
  static void TearDownTestSuite() { s_dir.reset(); }
  static std::string Clip() { return s_dir->File("clip.avi"); }
  static std::string NotMedia() { return s_dir->File("notes.txt"); }

  void SetUp() override {
    lumora::testhooks::UseManualClock();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(base->Init(), 0);
  }
  void TearDown() override {
    lumora::testhooks::ClearFailures();
    manager.reset();
    EXPECT_EQ(base->Terminate(), 0);
    file->Release();
    base->Release();
    EXPECT_TRUE(QuarvLumora::Delete(engine, false));
  }

  // A channel made and deleted: the number the next channel gets, less one.
  int LastChannel() {
    int channel = -1;
    EXPECT_EQ(base->Lumo_CreateLocalChannel(channel), 0);
    EXPECT_EQ(base->Lumo_DeleteChannel(channel), 0);
    return channel;
  }
  bool Exists(int channel) {
    std::int64_t duration = 0;
    return file->GetFileDuration(channel, duration) == 0;
  }
  static bool RunClock(std::chrono::microseconds span) {
    lumora::testhooks::AdvanceClock(span);
    return lumora::testhooks::WaitForCaptures(kPatience);
  }

  static std::unique_ptr<mediolo::test::TempDir> s_dir;
  QuarvLumora* engine = QuarvLumora::Create();
  LumoBase* base = LumoBase::GetInterface(engine);
  LumoFile* file = LumoFile::GetInterface(engine);
  AudioCore core{&g_term};
  std::unique_ptr<FileSrcMgr> manager = std::make_unique<FileSrcMgr>(engine, &core);
};

std::unique_ptr<mediolo::test::TempDir> OptrelFileSource::s_dir;

TEST_F(OptrelFileSource, PlaysOnceStopsAndKeepsThePreviousChannel) {
  EXPECT_FALSE(manager->IsRunning());
  EXPECT_EQ(manager->GetFileDuration(), 0);
  EXPECT_EQ(manager->GetFilePosition(), 0);
  EXPECT_EQ(manager->PreviousChannel(), -1);

  const int channel = manager->FileSrcStart(Clip().c_str());
  ASSERT_GE(channel, 0);
  EXPECT_TRUE(manager->IsRunning());
  EXPECT_EQ(manager->Channel(), channel);
  EXPECT_EQ(manager->FilePath(), Clip());
  EXPECT_EQ(core.Count(msg::kGetAudioTerm), 1);
  EXPECT_EQ(core.Count(msg::kStartSampleMixAudio), 1);
  EXPECT_EQ(manager->GetFileDuration(), 2 * kSecond);
  ASSERT_TRUE(RunClock(std::chrono::seconds(1)));
  EXPECT_EQ(manager->GetFilePosition(), kSecond);

  // A start while it plays gives the running channel and opens nothing.
  const std::size_t sent = core.Messages().size();
  const int next = LastChannel();
  EXPECT_EQ(manager->FileSrcStart(NotMedia().c_str()), channel);
  EXPECT_EQ(core.Messages().size(), sent);
  EXPECT_EQ(LastChannel(), next + 1);
  EXPECT_EQ(manager->FilePath(), Clip());

  // The stop comes while the file plays on.
  lumora::testhooks::AdvanceClock(std::chrono::milliseconds(200));
  manager->FileSrcStop();
  EXPECT_FALSE(manager->IsRunning());
  EXPECT_EQ(manager->Channel(), -1);
  EXPECT_EQ(manager->PreviousChannel(), channel);
  EXPECT_EQ(manager->FilePath(), "");
  EXPECT_EQ(manager->GetFileDuration(), 0);
  EXPECT_EQ(manager->GetFilePosition(), 0);
  EXPECT_EQ(core.Count(msg::kStopSampleMixAudio), 1);
  EXPECT_FALSE(Exists(channel));
  EXPECT_NE(optrel::test::ReadLog().find("StopFileCapturing   ch=" + std::to_string(channel)),
            std::string::npos);
  // A second stop has nothing to stop.
  manager->FileSrcStop();
  EXPECT_EQ(core.Count(msg::kStopSampleMixAudio), 1);

  // Another file may play after it, on a channel of its own.
  const int again = manager->FileSrcStart(Clip().c_str());
  EXPECT_GT(again, channel);
  EXPECT_EQ(manager->PreviousChannel(), channel);
}

TEST_F(OptrelFileSource, NullOrEmptyPathsGiveMinusOne) {
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(manager->FileSrcStart(path), -1);
    EXPECT_FALSE(manager->IsRunning());
  }
  EXPECT_TRUE(core.Messages().empty()) << "nothing is asked of the audio module either";
}

TEST_F(OptrelFileSource, EachFailingStepUndoesTheChannelWithItsLogLine) {
  struct Case {
    const char* failing;  // the engine operation made to fail; null: none
    std::string path;
    std::string line;  // the log line's text, the channel's number after it
    bool channelMade;
    bool samplingStarted;  // 167 then 168
  };
  const Case cases[] = {
      {"Lumo_CreateLocalChannel", Clip(), "FileSrcStart: Lumo_CreateLocalChannel returns error. (320, 240)",
       false, false},
      {"ConstructFileCapturing", Clip(), "Lumo_ConstructFileCapturing returns error. channel=", true, false},
      {nullptr, NotMedia(), "Lumo_ConstructFileCapturing returns error. channel=", true, false},
      {"GetPlayingFileInfo", Clip(), "Lumo_GetPlayingFileInfo returns error. channel=", true, false},
      {"StartFileCapturing", Clip(), "Lumo_StartFileCapturing returns error. m_channel=", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing ? c.failing : c.path);
    const std::size_t before = core.Messages().size();
    const int last = LastChannel();
    if (c.failing) lumora::testhooks::FailNextCall(c.failing);
    EXPECT_EQ(manager->FileSrcStart(c.path.c_str()), -1);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->Channel(), -1);
    EXPECT_FALSE(Exists(last + 1));
    EXPECT_EQ(LastChannel(), last + (c.channelMade ? 2 : 1));
    const std::string line = c.line + (c.channelMade ? std::to_string(last + 1) : "");
    EXPECT_NE(optrel::test::ReadLog().find(line), std::string::npos) << line;
    std::vector<int> sampling;
    const auto messages = core.Messages();
    for (std::size_t i = before; i < messages.size(); ++i) {
      if (messages[i].msgId != msg::kGetAudioTerm) sampling.push_back(messages[i].msgId);
    }
    const std::vector<int> expected =
        c.samplingStarted ? std::vector<int>{msg::kStartSampleMixAudio, msg::kStopSampleMixAudio}
                          : std::vector<int>{};
    EXPECT_EQ(sampling, expected);
  }
}

TEST_F(OptrelFileSource, FetchesTheAudioTermUntilItHoldsOne) {
  struct Case {
    void* term;  // what the audio module answers
    int asked;   // 166s after two starts and a microphone mix
  };
  for (const Case& c : {Case{&g_term, 1}, Case{nullptr, 3}}) {
    AudioCore audio(c.term);
    FileSrcMgr source(engine, &audio);
    ASSERT_GE(source.FileSrcStart(Clip().c_str()), 0);
    source.FileSrcStop();
    ASSERT_GE(source.FileSrcStart(Clip().c_str()), 0);
    source.FileSrcMicMix(true);
    EXPECT_EQ(audio.Count(msg::kGetAudioTerm), c.asked);
    source.FileSrcStop();
  }
}

TEST_F(OptrelFileSource, SeeksByPercentOfTheDuration) {
  ASSERT_GE(manager->FileSrcStart(Clip().c_str()), 0);
  struct Case {
    std::int64_t position;
    std::int64_t played;  // where the engine then is
  };
  const Case cases[] = {
      {kSecond, kSecond},                        // 50 %
      {kSecond / 2, kSecond / 2},                // 25 %
      {kSecond * 33 / 100, kSecond * 32 / 100},  // 16.5 % of the two seconds: 16 %
      {5 * kSecond, 2 * kSecond},                // beyond the end: the end
      {-kSecond, 0},                             // before the start: the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    manager->FileSrcSeek(c.position);
    EXPECT_EQ(manager->GetFilePosition(), c.played);
  }
  manager->FileSrcStop();
  manager->FileSrcSeek(kSecond);
  EXPECT_EQ(manager->GetFilePosition(), 0) << "a stopped source has no place";
}

TEST_F(OptrelFileSource, PlaysAFileAtTheSizeItsStreamsGive) {
  struct Case {
    std::string path;
    FileSrcMgr::Size size;
  };
  const Case cases[] = {
      {s_dir->File("wide.avi"), {240, 135}},  // 1920 x 1080 halved three times
      {s_dir->File("vga.avi"), {320, 240}},     {Clip(), {320, 240}}, {NotMedia(), {320, 240}},
      {s_dir->File("missing.avi"), {320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileSrcMgr::PictureSize(c.path), c.size);
  }
  // The wide file plays at that size: its snapshot (the picture's own size
  // without a playout) is 240 x 135.
  const int channel = manager->FileSrcStart(s_dir->File("wide.avi").c_str());
  ASSERT_GE(channel, 0);
  ASSERT_TRUE(RunClock(std::chrono::milliseconds(100)));
  LumoSnapshot* snapshot = LumoSnapshot::GetInterface(engine);
  const unsigned char* bmp = nullptr;
  int length = 0;
  ASSERT_EQ(snapshot->Lumo_GetLocalSnapshot(channel, bmp, length, 0), 0);
  ASSERT_GT(length, 54);
  std::int32_t width = 0, height = 0;
  std::memcpy(&width, bmp + 18, 4);
  std::memcpy(&height, bmp + 22, 4);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(std::abs(height), 135);
  const char* bin = std::getenv("PALVO_BIN_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(bin ? bin : ".") / ".." / "screenshots" / "video";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "media-file-source.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp), length);
  snapshot->Release();
  manager->FileSrcStop();
}

}  // namespace
