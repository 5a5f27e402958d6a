// Voice messages through the module object: the GUI's requests 10413 to
// 10416 on a recording core and their events, with the real term on the
// disk driver, and a call's device opening while a message plays.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeTerm.h"
#include "Sonvex.h"
#include "VoiceTestSupport.h"
#include "hubrix/MessageIds.h"

namespace {

namespace msg = hubrix::msg;
using namespace sonvex::voicetest;

TEST(SonvexVoiceMessages, RecordsIntoTheUsersAudiosFolderAndReportsWhenComplete) {
  TempDir dir;
  ASSERT_TRUE(audioterm::test::SoxTone(dir.File("mic.raw"), 5, 0.5));
  ::setenv("SDL_DISKAUDIOFILEIN", dir.File("mic.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", dir.File("speaker.raw").c_str(), 1);
  WaitableCore core;
  core.workDir = dir.File("work/");
  CSonvex sonvex;
  ASSERT_TRUE(sonvex.Initialize(&core));
  sonvex.Pool().Drain(sonvex::kTermCalls);

  // Before login there is no user folder.
  sonvex.StartRecord("early");
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStart, 1));
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStart)[0], StartEvent("early", -702));

  sonvex.onLoginSuccess();
  const std::string path = core.workDir + "Users/0/Audios/msg-1.mp3";
  // A stop without a recording is answered at once and touches no file.
  sonvex.StopRecord("msg-1");
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStop, 1));
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStop)[0], StopEvent("msg-1", path, 0));
  EXPECT_FALSE(std::filesystem::exists(core.workDir + "Users"));

  sonvex.StartRecord("msg-1");
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStart, 2));
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStart)[1], StartEvent("msg-1", 0));
  EXPECT_EQ(sonvex.SamplingCount(), 1);
  ASSERT_TRUE(core.WaitFor([&] { return sonvex.Recorder()->SamplesEncoded() >= 8000; }));
  sonvex.StopRecord("msg-1");
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioRecordStop, 2));
  EXPECT_EQ(core.Of(msg::kOnAudioRecordStop)[1], StopEvent("msg-1", path, 0));
  EXPECT_EQ(sonvex.SamplingCount(), 0);
  const Probe probe = FfProbe(path);
  EXPECT_EQ(probe.codec, "mp3");
  EXPECT_EQ(probe.rate, 16000);
  EXPECT_EQ(probe.channels, 1);
  EXPECT_GE(probe.seconds, 0.5);
  sonvex.Uninitialize();
}

TEST(SonvexVoiceMessages, ACallsDeviceOpensWhileAMessagePlays) {
  TempDir dir;
  ::setenv("SDL_DISKAUDIOFILE", dir.File("speaker.raw").c_str(), 1);
  const std::string file = dir.File("long.mp3");
  ASSERT_TRUE(FfTone(file, 30.0, 16000, {1000}));
  sonvex::testterm::FakeTerm::TakeLog();
  WaitableCore core;
  CSonvex sonvex;
  sonvex.SetTermLibraryForTest(sonvex::testterm::kFakeLibrary);
  ASSERT_TRUE(sonvex.Initialize(&core));
  sonvex.Pool().Drain(sonvex::kTermCalls);

  sonvex.PlayFile("", 1);  // an empty name plays nothing
  sonvex.PlayFile(file.c_str(), 7);
  ASSERT_TRUE(core.WaitCount(msg::kOnAudioPlayStart, 1));
  EXPECT_EQ(core.Of(msg::kOnAudioPlayStart), (std::vector<std::string>{PlayEvent(file, 7, 0)}));
  // A call opens the device: its queued term call runs while the message
  // still plays.
  sonvex.StartSmapleMixAudio();
  sonvex.Pool().Drain(sonvex::kTermCalls);
  EXPECT_EQ(sonvex.Player()->CurrentStatus(), sonvex::CAudioPlayer::kPlaying);
  bool opened = false;
  for (const std::string& call : sonvex::testterm::FakeTerm::TakeLog())
    opened = opened || call.rfind("OpenDevice", 0) == 0;
  EXPECT_TRUE(opened);
  sonvex.StopSampleMixAudio();

  sonvex.StopPlay();
  EXPECT_EQ(core.Of(msg::kOnAudioPlayStop), (std::vector<std::string>{PlayEvent(file, 7, 701)}));
  sonvex.Uninitialize();
}

}  // namespace
