// The screen as a video device: the screen record against its golden bytes
// and the source's region and level as a table, the display choice as a
// table, then the module on the real engine and the core's recording fake,
// each case on an Xvfb server of its own: 139's buffer, 140's region on one
// and on two monitors, the screen device sent to two receivers and moved to
// a new channel at the other level's rates by 143, 144 sharing only a child
// process's window, and a screen capture without an X display reported as a
// capture that does not start.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeCore.h"
#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "RecordingEngine.h"
#include "TestMedia.h"
#include "XSession.h"
#include "hubrix/MessageIds.h"
#include "lumora/LumoraTestHooks.h"
#include "vidsurface/VidSurface.h"

namespace screentest {

namespace msg = hubrix::msg;
namespace hooks = lumora::testhooks;
using optrel::ScreenVideoSource;
using optrel::VideoTask;

// The login in SetUp uses this id, and kScreen repeats it as text, so the two must change
// together.
constexpr std::int64_t kOwn = 1001;
// Appending "#2002" or "#2003" names one receiver of this device; the bare name finds its capture.
const std::string kScreen = "1001:screencapture";
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// One picture at level 0 (3 a second), rounded up.
constexpr auto kOnePicture = std::chrono::microseconds(1000000 / 3 + 1);
// Real time, unlike the manual clock that paces the captures.
constexpr auto kWaitLimit = std::chrono::milliseconds(60000);

// Copies the record's raw memory, so a wrong field width or order shows up as well as a wrong
// value.
std::vector<std::uint8_t> Bytes(const ScreenCaptureParams& params) {
  std::vector<std::uint8_t> bytes(sizeof params);
  std::memcpy(bytes.data(), &params, sizeof params);
  return bytes;
}

TEST(ScreenVideoSource, RecordBytesRegionAndLevel) {
  ScreenVideoSource source;
  ScreenCaptureParams params;
  // The filler exposes any byte GetParams leaves unwritten: it would read 0xAB where the next
  // check wants zero.
  std::memset(&params, 0xAB, sizeof params);
  source.GetParams(params);
  EXPECT_EQ(Bytes(params), std::vector<std::uint8_t>(44, 0));
  EXPECT_FALSE(source.HasRegion());

  // Eleven little-endian 32-bit fields in the record's order.
  source.SetRegion(0, 0, 1920, 1080, 4660, 0, 1);
  source.GetParams(params);
  // Low byte first: 1920 is 0x780 and stands as 80 07, 1080 as 38 04, the bit rate 384 as 80 01,
  // and the process id 4660 as 34 12.
  const std::vector<std::uint8_t> golden = {0, 0,    0,    0, 0x80, 7, 0,    0, 0, 0, 0,    0,    0x38, 4, 0,
                                            0, 0x80, 1,    0, 0,    3, 0,    0, 0, 1, 0,    0,    0,    0, 0,
                                            0, 0,    0x80, 7, 0,    0, 0x38, 4, 0, 0, 0x34, 0x12, 0,    0};
  EXPECT_EQ(Bytes(params), golden);
  EXPECT_TRUE(source.HasRegion());

  // The steps act on one source in turn, so each starts from the state the one before left;
  // reordering them changes the expected numbers.
  struct Step {
    const char* what;
    std::function<void()> act;
    int width, height, frameRate, bitRate;
  };
  // The inner region gives 740 - 100 = 640 by 530 - 50 = 480. Its own level argument is 1, which
  // alone brings back 5 pictures and 96 after the step that returned to level 0.
  const Step steps[] = {
      {"level 1 keeps the rectangle", [&] { source.SetLevel(1); }, 1920, 1080, 5, 96},
      {"any other level is level 1's", [&] { source.SetLevel(7); }, 1920, 1080, 5, 96},
      {"level 0 again", [&] { source.SetLevel(0); }, 1920, 1080, 3, 384},
      {"an inner region", [&] { source.SetRegion(100, 50, 740, 530, 0, 1, 0); }, 640, 480, 5, 96},
      {"the flag cleared keeps the record", [&] { source.ClearRegionFlag(); }, 640, 480, 5, 96},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    source.GetParams(params);
    EXPECT_EQ(params.width, step.width);
    EXPECT_EQ(params.height, step.height);
    EXPECT_EQ(params.frameRate, step.frameRate);
    EXPECT_EQ(params.bitRate, step.bitRate);
  }
  // Clearing the flag leaves the rectangle in place: params still holds the last step's read, with
  // the inner region's corner.
  EXPECT_FALSE(source.HasRegion());
  EXPECT_EQ(params.left, 100);
  EXPECT_EQ(params.top, 50);
}

TEST(ScreenVideoSource, DisplayChoice) {
  // In the list of three the primary display stands second, so a choice by list position instead
  // of by the primary flag would return 800x600 for display 0.
  const std::vector<LumoDisplay> one = {{"a", true, 0, 0, 1280, 1024}};
  const std::vector<LumoDisplay> three = {
      {"b", false, 1280, 0, 800, 600}, {"a", true, 0, 0, 1280, 1024}, {"c", false, 2080, 0, 640, 480}};
  // display 0 asks for the primary and 1 for another one; firstOther takes the first or the last
  // of the others, and mainWhenAlone decides whether the primary stands in when there is no other.
  struct Case {
    const char* what;
    std::vector<LumoDisplay> displays;
    int display;
    bool firstOther;
    bool mainWhenAlone;
    optrel::ScreenDisplayChoice choice;
  };
  // With display 1 the others are b and c: the first gives 800x600, the last 640x480, and both
  // report display 1, not their place in the list. With a alone, the fallback reports display 0 at
  // 1280x1024, while without it display stays 1 with size 0x0.
  const Case cases[] = {
      {"sharing the primary", three, 0, true, false, {0, 1280, 1024}},
      {"sharing the first other", three, 1, true, false, {1, 800, 600}},
      {"recording the last other", three, 1, false, true, {1, 640, 480}},
      {"recording the other of one: the main display", one, 1, false, true, {0, 1280, 1024}},
      {"sharing the other of one: no size", one, 1, true, false, {1, 0, 0}},
      {"no display at all", {}, 0, true, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const optrel::ScreenDisplayChoice choice =
        optrel::ChooseScreenDisplay(c.displays, c.display, c.firstOther, c.mainWhenAlone);
    EXPECT_EQ(choice.display, c.choice.display);
    EXPECT_EQ(choice.width, c.choice.width);
    EXPECT_EQ(choice.height, c.choice.height);
  }
}

class OptrelScreen : public optrel::test::LoggedSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ready()) << x.Error();
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("DISPLAY")) m_oldDisplay = old;
    setenv("DISPLAY", x.Display().c_str(), 1);
    // The green root is the background that the pixel checks of the process window test look for.
    ASSERT_EQ(x.Run({"xsetroot", "-solid", "#00ff00"}), 0);
    core.workDir = s_dir->File("work") + "/";
    std::filesystem::create_directories(core.workDir);
    // From here pictures fall due only when RunClock moves the clock, so the tests don't depend on
    // the machine's speed.
    hooks::UseManualClock();
    optrel->SetReportClockForTest(&clock);
    optrel->SetDocumentsFolderForTest(s_dir->File("documents"));
    optrel->SetEngineWrapForTest([this](COptrel::EngineInterfaces& interfaces) { engine->Wrap(interfaces); });
    ASSERT_TRUE(optrel->Initialize(&core));
    const QuarvMessage login = testbus::SuccessfulLogin(kOwn);
    optrel->OnRecvMessageLogin(&login);
    Flush();
    // Drops the calls recorded during start and login, so a test's own Take holds only what the
    // test caused.
    engine->Take();
  }
  void TearDown() override {
    // The module stops first, while its X server is still the one named by DISPLAY and the manual
    // clock is still in use.
    optrel->Uninitialize();
    hooks::UseRealClock();
    if (m_oldDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", m_oldDisplay.c_str(), 1);
  }

  // Pushes a task with a type that asks for no work and waits for it, so that work queued on the
  // module's thread earlier is done before a test looks at the results.
  void Flush() {
    VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
  }
  // One step is 333334 microseconds, just over a picture's time at level 0 and well over the
  // 200000 of level 1's five a second, so a picture falls due at either level.
  bool RunClock() {
    hooks::AdvanceClock(kOnePicture);
    return hooks::WaitForCaptures(kWaitLimit);
  }
  hooks::SendCounters Sent(int channel) {
    hooks::SendCounters counters;
    EXPECT_TRUE(hooks::GetSendCounters(optrel->Engine(), channel, counters));
    return counters;
  }
  int Posted(int msgId) {
    int count = 0;
    for (const auto& m : core.Messages()) count += m.msgId == msgId ? 1 : 0;
    return count;
  }
  // 0xRRGGBB of the view's latest picture at x, y; ~0u without one.
  std::uint32_t ViewPixel(optrel::ViewId view, int px, int py) {
    const vidsurface::Frame frame = vidsurface::LatestFrame(optrel->Renders().Window(view));
    // The marker ~0u has all three colour bytes at ff, so Near rejects it against the green, red
    // and black the tests expect, and a missing picture fails the check.
    if (!frame.buffer || px >= frame.buffer->Width() || py >= frame.buffer->Height()) return ~0u;
    // Stride counts bytes and a pixel takes four, hence the division; the mask drops the top byte,
    // which is no part of the colour.
    return frame.buffer->Pixels()[py * frame.buffer->Stride() / 4 + px] & 0xFFFFFFu;
  }

  // Members are destroyed in reverse order, so optrel goes before the engine, core and clock it
  // was given pointers to. Keep it declared after them.
  palvotest::XSession x{kWidth, kHeight};
  optrel::ManualReportClock clock;
  fundara_test::FakeCore core;
  std::unique_ptr<optrel::test::RecordingEngine> engine = std::make_unique<optrel::test::RecordingEngine>();
  std::unique_ptr<COptrel> optrel = std::make_unique<COptrel>();
  std::string m_oldDisplay;
};

// Compares each colour byte alone, with 24 as the largest difference allowed: against 00ff00, a
// green of e7 (231) passes and e6 (230) does not. The casts to int keep a negative difference from
// wrapping.
bool Near(std::uint32_t pixel, std::uint32_t colour) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(pixel >> shift & 0xff) - static_cast<int>(colour >> shift & 0xff)) > 24)
      return false;
  }
  return true;
}

TEST_F(OptrelScreen, DeviceNameAndRegionsOfOneAndTwoMonitors) {
  char eight[8];
  // Filled without a terminator, so the string comparison holds only if the call cuts the name to
  // seven characters, "1001:sc", and ends it itself.
  std::memset(eight, 'x', sizeof eight);
  optrel->GetScreenCapDevName(hubrix::Bytes{reinterpret_cast<std::uint8_t*>(eight), sizeof eight});
  EXPECT_STREQ(eight, kScreen.substr(0, 7).c_str());
  char whole[64] = {};
  optrel->GetScreenCapDevName(hubrix::Bytes{reinterpret_cast<std::uint8_t*>(whole), sizeof whole});
  EXPECT_EQ(std::string(whole), kScreen);

  ScreenCaptureParams params{};
  optrel->CreateScreenCapture(77, 0);
  optrel->ScreenSource().GetParams(params);
  EXPECT_EQ(params.right, kWidth);
  EXPECT_EQ(params.bottom, kHeight);
  EXPECT_EQ(params.processId, 77);
  EXPECT_EQ(params.frameRate, 3);
  EXPECT_TRUE(optrel->ScreenSource().HasRegion());

  // Splits the 320 pixel screen into 200 at the left and 120 starting at x 200; the numbers after
  // the slashes are millimetres. Display 1 must then come out as 120x240.
  ASSERT_EQ(x.Run({"xrandr", "--setmonitor", "left", "200/50x240/60+0+0", "screen"}), 0);
  ASSERT_EQ(x.Run({"xrandr", "--setmonitor", "right", "120/30x240/60+200+0", "none"}), 0);
  optrel->CreateScreenCapture(0, 1);
  optrel->ScreenSource().GetParams(params);
  EXPECT_EQ(params.width, 120);
  EXPECT_EQ(params.height, 240);
  EXPECT_EQ(params.display, 1);

  // 143 and 144 without a screen capture do nothing.
  optrel->SetScreenCaptureLevel(1);
  optrel->SetScreenCapturePID(5);
  Flush();
  // Nothing was taken since SetUp, so this also shows that CreateScreenCapture only sets the
  // region: no engine call is made until a receiver or a view wants the picture.
  EXPECT_TRUE(engine->Take().empty());
  optrel->CloseScreenCapture();
  Flush();
  EXPECT_FALSE(optrel->ScreenSource().HasRegion());
}

TEST_F(OptrelScreen, TwoReceiversFollowTheScreenToItsNewLevel) {
  optrel->CreateScreenCapture(0, 0);
  optrel->StartSendVideoData((kScreen + "#2002").c_str());
  optrel->StartSendVideoData((kScreen + "#2003").c_str());
  Flush();
  const int first = optrel->Captures().Find(kScreen);
  ASSERT_GE(first, 0);
  const auto entry = optrel->Captures().Get(first);
  ASSERT_TRUE(entry);
  // Both receivers share one capture of the device, counted by reference.
  EXPECT_EQ(entry->sendRefs, 2);
  EXPECT_EQ(entry->send, optrel::kSending);
  ASSERT_TRUE(RunClock());
  EXPECT_GT(Sent(first).packets, 0);
  // Empties the record so that the calls checked below come from the level change alone.
  engine->Take();

  optrel->SetScreenCaptureLevel(1);
  Flush();
  const int fresh = optrel->Captures().Find(kScreen);
  ASSERT_GE(fresh, 0);
  EXPECT_NE(fresh, first);
  const std::vector<std::string> calls = engine->Take();
  // Looks for a call anywhere in the record; the order of the calls is not checked.
  const auto has = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  const std::string c = engine->Channel(fresh);
  EXPECT_TRUE(has("DeleteChannel " + engine->Channel(first)));
  EXPECT_TRUE(has("SetSendCodec " + c + " 96k")) << ::testing::PrintToString(calls);
  EXPECT_TRUE(has("StartSend " + c));
  const auto moved = optrel->Captures().Get(fresh);
  ASSERT_TRUE(moved);
  // Both receivers moved along without a second StartSendVideoData.
  EXPECT_EQ(moved->sendRefs, 2);
  EXPECT_EQ(moved->send, optrel::kSending);
  ScreenCaptureParams params{};
  optrel->ScreenSource().GetParams(params);
  EXPECT_EQ(params.frameRate, 5);
  EXPECT_EQ(params.bitRate, 96);
  ASSERT_TRUE(RunClock());
  EXPECT_GT(Sent(fresh).packets, 0);

  // 142: the device's capture goes, the region flag with it.
  optrel->CloseScreenCapture();
  Flush();
  EXPECT_LT(optrel->Captures().Find(kScreen), 0);
}

TEST_F(OptrelScreen, OneProcessWindowsOnlyWhenItsIdIsSet) {
  // The red window covers x 40 to 139 and y 40 to 119, so (90, 80) is its middle and (10, 10) lies
  // on the root. The returned process id is what the capture is narrowed to later.
  const pid_t window = x.StartColourWindow(40, 40, 100, 80, 0xff0000);
  ASSERT_GT(window, 0) << x.Error();
  optrel->CreateScreenCapture(0, 0);
  constexpr optrel::ViewId kView = 7;
  // A local view starts the capture here, with no receiver involved.
  optrel->SetVideoHwnd(kOwn, kScreen.c_str(), kView, true);
  Flush();
  ASSERT_TRUE(RunClock());
  EXPECT_PRED2(Near, ViewPixel(kView, 10, 10), 0x00ff00u);
  EXPECT_PRED2(Near, ViewPixel(kView, 90, 80), 0xff0000u);

  optrel->SetScreenCapturePID(window);
  ASSERT_TRUE(RunClock());
  // The root is now black instead of green: what doesn't belong to the process is left out, while
  // its window keeps its place in the picture.
  EXPECT_PRED2(Near, ViewPixel(kView, 10, 10), 0x000000u);
  EXPECT_PRED2(Near, ViewPixel(kView, 90, 80), 0xff0000u);
  optrel->CloseVideoHwnd(kOwn, kScreen.c_str(), kView);
  Flush();
  // Closing the only view ends the capture, although CloseScreenCapture was not called.
  EXPECT_LT(optrel->Captures().Find(kScreen), 0);
}

TEST_F(OptrelScreen, WithoutAnXDisplayTheCaptureDoesNotStart) {
  optrel->CreateScreenCapture(0, 0);
  // Removed only after CreateScreenCapture, so the region was still set with a display present and
  // the failure falls on the start of the capture. TearDown restores the variable.
  unsetenv("DISPLAY");
  optrel->StartSendVideoData((kScreen + "#2002").c_str());
  Flush();
  EXPECT_LT(optrel->Captures().Find(kScreen), 0);
  EXPECT_EQ(Posted(msg::kOnVideoCaptureError), 1);
  // The channel made for it went again.
  const std::vector<std::string> calls = engine->Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "DeleteChannel c1");
}

}  // namespace screentest
