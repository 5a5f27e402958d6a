// The X screen as a local channel's capture, each case on an Xvfb server of
// its own: the monitors XRandR lists (none without a display, two once the
// test splits its screen), the record's rectangle placed on them, and the
// pictures a capture takes: the whole rectangle, or only one process's
// window with black around it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LumoraTestSupport.h"
#include "ScreenGrabber.h"
#include "XSession.h"
#include "lumora/Displays.h"

namespace {

using namespace lumora::test;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kFrameRate = 5;
// One microsecond over the frame interval: 1000000 / 5 + 1 = 200001, so running the clock this far
// gets past the moment the next picture is due.
constexpr auto kOnePicture = std::chrono::microseconds(1000000 / kFrameRate + 1);
// Pure green and pure red differ from each other and from black by a full channel, far more than
// Near allows.
constexpr std::uint32_t kRootColour = 0x00ff00;
constexpr std::uint32_t kWindowColour = 0xff0000;

// DISPLAY for the case, put back after it.
class DisplayVariable {
 public:
  // The old value is copied before the variable changes, since the pointer from getenv may not
  // survive setenv. An empty string stands for no variable, both here and when it is put back.
  explicit DisplayVariable(const std::string& value) {
    if (const char* old = std::getenv("DISPLAY")) m_old = old;
    if (value.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", value.c_str(), 1);
  }
  ~DisplayVariable() {
    if (m_old.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", m_old.c_str(), 1);
  }

 private:
  std::string m_old;
};

// Left and top stay 0. The rectangle is counted from the corner of the monitor that display picks,
// not from that of the X screen.
ScreenCaptureParams Whole(int width, int height, int display = 0) {
  ScreenCaptureParams params{};
  params.right = width;
  params.bottom = height;
  params.frameRate = kFrameRate;
  params.display = display;
  return params;
}

// 0xRRGGBB of a pixel of a 24-bit BMP file (rows bottom-up), or ~0u.
std::uint32_t BmpPixel(const unsigned char* data, int length, int x, int y) {
  // A BMP file starts with 14 bytes of file header and 40 of info header, and the fields read
  // below lie within them.
  if (length < 54) return ~0u;
  const auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24);
  };
  const int offset = static_cast<int>(u32(10));
  const int width = static_cast<int>(u32(18));
  const int height = static_cast<int>(u32(22));
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  const int stride = (width * 3 + 3) & ~3;
  // The bottom row is stored first, so y = 0 is the last one. With pixels from byte 54 and a
  // picture of 320 x 240, pixel (10, 10) is at 54 + 229 * 960 + 30 = 219924.
  const int at = offset + (height - 1 - y) * stride + x * 3;
  // A negative height, which marks rows stored top-down, ends here too. Near sees ~0u as white,
  // which matches none of the colours the tests look for.
  if (x >= width || y >= height || at + 3 > length) return ~0u;
  return static_cast<std::uint32_t>(data[at + 2] << 16 | data[at + 1] << 8 | data[at]);
}

// Each channel within a few steps of the colour (the 4:2:0 round trip).
bool Near(std::uint32_t pixel, std::uint32_t colour) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>(pixel >> shift & 0xff);
    const int b = static_cast<int>(colour >> shift & 0xff);
    // A red of 232 against 255 is 23 off and passes; 230 is 25 off and fails.
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}

TEST(ScreenDisplays, NoneWithoutAnXDisplay) {
  DisplayVariable display("");
  EXPECT_TRUE(LumoEnumerateDisplays().empty());
  LumoDisplay chosen;
  // A refused choice leaves the LumoDisplay with its zero size.
  EXPECT_FALSE(LumoChooseDisplay({}, 0, chosen));
  EXPECT_EQ(chosen.width, 0);
  EXPECT_EQ(chosen.height, 0);

  TestEngine engine;
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(engine.engine);
  int channel = -1;
  ASSERT_EQ(engine.base->Lumo_CreateLocalChannel(channel), 0);
  const ScreenCaptureParams params = Whole(kScreenWidth, kScreenHeight);
  EXPECT_EQ(screen->ConfigureCapture(channel, &params), -1);
  EXPECT_EQ(engine.base->GetEngineError(), kLumoErrorDeviceFailed);
  // The failed ConfigureCapture left nothing to begin.
  EXPECT_EQ(screen->BeginCapture(channel), -1);
  screen->Release();
}

TEST(ScreenDisplays, PrimaryAndASecondMonitorOfASplitScreen) {
  palvotest::XSession x(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(x.Ready()) << x.Error();
  DisplayVariable display(x.Display());
  std::vector<LumoDisplay> displays = LumoEnumerateDisplays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_TRUE(displays[0].primary);
  EXPECT_EQ(displays[0].width, kScreenWidth);
  EXPECT_EQ(displays[0].height, kScreenHeight);

  // Sizes are pixels/millimetres, then the offset. The first monitor takes over the server's one
  // output, "screen", and the second has no output at all, so both must be found as monitors, not
  // as outputs. 200 + 120 pixels fill the 320 of the screen.
  ASSERT_EQ(x.Run({"xrandr", "--setmonitor", "left", "200/50x240/60+0+0", "screen"}), 0);
  ASSERT_EQ(x.Run({"xrandr", "--setmonitor", "right", "120/30x240/60+200+0", "none"}), 0);
  displays = LumoEnumerateDisplays();
  ASSERT_EQ(displays.size(), 2u);
  LumoDisplay chosen;
  ASSERT_TRUE(LumoChooseDisplay(displays, 0, chosen));
  EXPECT_EQ(chosen.name, "left");
  EXPECT_EQ(chosen.width, 200);
  ASSERT_TRUE(LumoChooseDisplay(displays, 1, chosen));
  EXPECT_EQ(chosen.name, "right");
  EXPECT_EQ(chosen.left, 200);
  EXPECT_EQ(chosen.width, 120);
  EXPECT_EQ(chosen.height, 240);
}

TEST(ScreenDisplays, RecordRectanglesOnTheMonitors) {
  const std::vector<LumoDisplay> two = {{"a", true, 0, 0, 1280, 1024}, {"b", false, 1280, 0, 800, 600}};
  const std::vector<LumoDisplay> one = {{"a", true, 0, 0, 1280, 1024}};
  struct Case {
    const char* what;
    std::vector<LumoDisplay> displays;
    ScreenCaptureParams params;
    bool placed;
    lumora::ScreenRect rect;
  };
  // The record's first four fields are left, right, top, bottom, so {100, 300, 50, 250} is 200 x
  // 200 at (100, 50). The chosen monitor's corner is added: a record for the second one starts at
  // x = 1280. Sides beyond the monitor are cut, odd ones lose a pixel (641 to 640), and a display
  // number that does not exist falls back to the monitor there is.
  const Case cases[] = {
      {"whole primary", two, Whole(1280, 1024), true, {0, 0, 1280, 1024}},
      {"whole second", two, Whole(800, 600, 1), true, {1280, 0, 800, 600}},
      {"second asked, only one", one, Whole(1280, 1024, 1), true, {0, 0, 1280, 1024}},
      {"cut to the monitor", two, Whole(4000, 4000, 1), true, {1280, 0, 800, 600}},
      {"odd sides made even", one, Whole(641, 481), true, {0, 0, 640, 480}},
      {"inner rectangle",
       one,
       ScreenCaptureParams{100, 300, 50, 250, 0, 5, 0, 0, 0, 0, 0},
       true,
       {100, 50, 200, 200}},
      {"too small", one, Whole(10, 10), false, {}},
      {"upside down", one, ScreenCaptureParams{300, 100, 0, 100, 0, 5, 0, 0, 0, 0, 0}, false, {}},
      {"zeroed record", one, ScreenCaptureParams{}, false, {}},
      {"no monitor", {}, Whole(640, 480), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumora::ScreenRect rect;
    ASSERT_EQ(lumora::ScreenRectOf(c.params, c.displays, rect), c.placed);
    // After a refusal the rectangle has no meaning and is not looked at.
    if (!c.placed) continue;
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_EQ(rect.width, c.rect.width);
    EXPECT_EQ(rect.height, c.rect.height);
  }
}

// Each test gets an X server, an engine and a local channel with nothing configured yet. Members
// are destroyed in reverse order, so the engine goes first, then DISPLAY is put back, and the
// server ends last. Moving m_x below m_engine would take the server away from a capture still
// running.
class ScreenCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_x.Ready()) << m_x.Error();
    lumora::testhooks::UseManualClock();
    // Made here and not as a plain member, so that the server is known to be ready before its
    // display name is used.
    m_display = std::make_unique<DisplayVariable>(m_x.Display());
    char root[16];
    std::snprintf(root, sizeof root, "#%06x", kRootColour);
    ASSERT_EQ(m_x.Run({"xsetroot", "-solid", root}), 0);
    m_screen = LumoScrnVideo::GetInterface(m_engine.engine);
    ASSERT_EQ(m_engine.base->Lumo_CreateLocalChannel(m_channel), 0);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, and m_screen is then still null.
    if (m_screen) m_screen->Release();
  }

  // Takes a new snapshot of the channel on each call. The coordinates are those of the captured
  // rectangle, and a failed snapshot gives ~0u, like a pixel outside the picture.
  std::uint32_t Pixel(int x, int y) {
    const unsigned char* data = nullptr;
    int length = 0;
    if (m_engine.snapshot->Lumo_GetLocalSnapshot(m_channel, data, length, 0) != 0) return ~0u;
    return BmpPixel(data, length, x, y);
  }

  palvotest::XSession m_x{kScreenWidth, kScreenHeight};
  std::unique_ptr<DisplayVariable> m_display;
  TestEngine m_engine;
  LumoScrnVideo* m_screen = nullptr;
  int m_channel = -1;
};

TEST_F(ScreenCapture, WholeScreenThenOnlyOneProcessWindows) {
  // The window covers x 40 to 139 and y 40 to 119. (90, 80) is its middle and (10, 10) is bare
  // root, both away from edges where neighbouring pixels share colour samples.
  const pid_t window = m_x.StartColourWindow(40, 40, 100, 80, kWindowColour);
  ASSERT_GT(window, 0) << m_x.Error();
  const ScreenCaptureParams params = Whole(kScreenWidth, kScreenHeight);
  ASSERT_EQ(m_screen->ConfigureCapture(m_channel, &params), 0);
  ASSERT_EQ(m_screen->BeginCapture(m_channel), 0);
  ASSERT_TRUE(RunClock(kOnePicture));
  EXPECT_PRED2(Near, Pixel(10, 10), kRootColour);
  EXPECT_PRED2(Near, Pixel(90, 80), kWindowColour);

  // Changed while the capture runs; the next picture must already show it, with black where the
  // root was green.
  ASSERT_EQ(m_screen->SetCaptureProcess(m_channel, window), 0);
  ASSERT_TRUE(RunClock(kOnePicture));
  EXPECT_PRED2(Near, Pixel(10, 10), 0x000000u);
  EXPECT_PRED2(Near, Pixel(300, 200), 0x000000u);
  EXPECT_PRED2(Near, Pixel(90, 80), kWindowColour);

  // Another process's windows: nothing of the screen is left.
  ASSERT_EQ(m_screen->SetCaptureProcess(m_channel, window + 100000), 0);
  ASSERT_TRUE(RunClock(kOnePicture));
  EXPECT_PRED2(Near, Pixel(90, 80), 0x000000u);

  EXPECT_EQ(m_screen->HaltCapture(m_channel), 0);
  EXPECT_EQ(m_screen->EndCapture(m_channel), 0);
  // Freed: a camera's operations and a second end find nothing to stop.
  EXPECT_EQ(m_screen->SetCaptureProcess(m_channel, 0), -1);
  EXPECT_EQ(m_screen->EndCapture(m_channel), 0);
}

TEST_F(ScreenCapture, SecondMonitorAndOutOfOrderCalls) {
  ASSERT_EQ(m_x.Run({"xrandr", "--setmonitor", "left", "200/50x240/60+0+0", "screen"}), 0);
  ASSERT_EQ(m_x.Run({"xrandr", "--setmonitor", "right", "120/30x240/60+200+0", "none"}), 0);
  const pid_t window = m_x.StartColourWindow(220, 20, 60, 60, kWindowColour);
  ASSERT_GT(window, 0) << m_x.Error();
  // Begin needs a configured capture and is refused as a bad state without one. A null record is
  // refused as well and leaves the channel free for the real one below.
  EXPECT_EQ(m_screen->BeginCapture(m_channel), -1);
  EXPECT_EQ(m_engine.base->GetEngineError(), kLumoErrorBadState);
  EXPECT_EQ(m_screen->ConfigureCapture(m_channel, nullptr), -1);
  const ScreenCaptureParams params = Whole(120, 240, 1);
  ASSERT_EQ(m_screen->ConfigureCapture(m_channel, &params), 0);
  // A second configuration is refused while the first one stands.
  EXPECT_EQ(m_screen->ConfigureCapture(m_channel, &params), -1);
  // A camera's start does not start the screen.
  EXPECT_EQ(m_engine.base->Lumo_StartDeviceCapturing(m_channel), -1);
  ASSERT_EQ(m_screen->BeginCapture(m_channel), 0);
  ASSERT_TRUE(RunClock(kOnePicture));
  // The second monitor's own coordinates: the window sits at 20, 20 of it.
  EXPECT_PRED2(Near, Pixel(40, 40), kWindowColour);
  EXPECT_PRED2(Near, Pixel(5, 200), kRootColour);
  // Deleting the channel ends the capture too.
  EXPECT_EQ(m_engine.base->Lumo_DeleteChannel(m_channel), 0);
}

}  // namespace
