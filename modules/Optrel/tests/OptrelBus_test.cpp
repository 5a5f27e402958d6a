// The module on a real core with the real configuration module on a
// temporary configuration, and the engine's test-pattern cameras: the device
// list of 10501 as golden texts, the default device of 127 as the IM module
// reads it, the list's changes when a camera is plugged and unplugged, and
// the own camera previewed in a live view through 133 and closed with 134,
// and views coming and going on pool 0 while the camera is sent to three
// connections, one of which closes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "PoolDrain.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "VideoNetSupport.h"
#include "lumora/LumoraTestHooks.h"
#include "palvo/LogController.h"
#include "vidsurface/VidSurface.h"

namespace {

namespace msg = hubrix::msg;

constexpr std::int64_t kUser = 1001;

// A camera element as the list writes it, for the defaults but the name.
std::string Camera(const std::string& name,
                   const std::string& children = "<preprocess>DeInterLaceSmooth Filter</preprocess>") {
  return "<video bps='256' camtype='0' comm='0' desc='" + name + "' fps='15' h='240' id='1001:" + name +
         "' inuse='1' remoteptz='0' videotype='1' w='320'>" + children + "</video>";
}

std::string Settings(const std::string& inside) { return "<VideoSettings>" + inside + "</VideoSettings>\n"; }

// The render surfaces of 20508, by view.
class WindowSink {
 public:
  int OnWindowSet(const char*, void* view, void* window) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_windows[Id(view)] = Id(window);
    }
    m_changed.notify_all();
    return 0;
  }
  // The view's surface, 0 after the wait.
  std::uint32_t WaitWindow(std::uint32_t view) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_windows.count(view) != 0; });
    return m_windows.count(view) ? m_windows[view] : 0;
  }

 private:
  static std::uint32_t Id(void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::uint32_t, std::uint32_t> m_windows;
};

class OptrelBus : public ::testing::Test {
 protected:
  // A core with Setrix on videoSettings, the module on it with these
  // test-pattern cameras, and the user logged in.
  void Start(const char* cameras, const std::string& videoSettings) {
    if (cameras)
      setenv("PALVO_SYNTHETIC_CAMERAS", cameras, 1);
    else
      unsetenv("PALVO_SYNTHETIC_CAMERAS");
    bus = std::make_unique<testbus::LoadedBus>(std::vector<std::string>{}, videoSettings);
    ASSERT_TRUE(bus->Start({{msg::kOnVideoEnumDevices, 's'}}));
    optrel = std::make_unique<COptrel>();
    optrel->SetDocumentsFolderForTest((bus->BinDir() / "documents").string());
    ASSERT_TRUE(optrel->Initialize(&bus->Bus()));
    // The engine is set up and the cameras listed before the first task.
    optrel::VideoTask nothing;
    nothing.type = -1;
    optrel->Thread().PushAndWait(nothing);
    testbus::PostReceivedEnvelope(bus->Bus(), testbus::SuccessfulLogin(kUser));
    ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->GetUserID() == kUser; }));
  }
  void TearDown() override {
    if (optrel) optrel->Uninitialize();
    optrel.reset();
    bus.reset();
    unsetenv("PALVO_SYNTHETIC_CAMERAS");
  }

  // 10501 with the custom data; the text of the 20501 that answers it.
  std::string DeviceList(int customData) {
    ParamXml request;
    request.AddInt(customData);
    bus->Bus().Post(msg::kVideoEnumDevices, request.ToString(), false, hubrix::pool::kCore);
    return WaitList([&](const testbus::Event& e) { return e.value == customData; });
  }
  // The first 20501 (after skip of them) that pred accepts; "" after the wait.
  std::string WaitList(const std::function<bool(const testbus::Event&)>& pred) {
    std::string text;
    bus->Events().WaitFor(
        [&](const std::vector<testbus::Event>& events) {
          for (const testbus::Event& e : events) {
            if (e.id == msg::kOnVideoEnumDevices && pred(e)) {
              text = e.bytes;
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(60));
    return text;
  }
  // 127 as the IM module asks it: into a std::string.
  std::string DefaultDevice() {
    std::string device = "untouched";
    ParamXml list;
    list.AddPointer(&device);
    bus->Bus().Invoke(msg::kGetDefaultVideoDevices, list.ToString());
    return device;
  }

  // Before the bus: the bus calls it until it goes.
  WindowSink windows;
  std::unique_ptr<testbus::LoadedBus> bus;
  std::unique_ptr<COptrel> optrel;
};

TEST_F(OptrelBus, DeviceListsAsGoldenTexts) {
  struct Case {
    const char* what;
    const char* cameras;
    std::string settings;
    std::string xml;
  };
  const Case cases[] = {
      {"two cameras, the second the default", "A,B", Settings("<DefaultCam DevIndex='B'/>"),
       "<xml defaultid='1001:B'>" + Camera("A") + Camera("B") + "</xml>"},
      {"a default no camera has", "A,B", Settings("<DefaultCam DevIndex='Z'/>"),
       "<xml defaultid='1001:A'>" + Camera("A") + Camera("B") + "</xml>"},
      {"no camera", nullptr, Settings("<DefaultCam DevIndex='A'/>"), "<xml defaultid=''/>"},
      {"no default set", "A", Settings("<DefaultCam DevIndex=''/>"),
       "<xml defaultid=''>" + Camera("A") + "</xml>"},
      {"one filter on, one off, and stored settings", "A",
       Settings(
           "<DefaultCam DevIndex='A'/><CaptureParams><Cam CamName='A' inuse='0' Width='640' Height='480' "
           "fps='25' bps='512' camtype='2' comm='3' remoteptz='1'><Preprocesses><Preprocess "
           "name='DeInterLaceSmooth Filter' enable='0'/><Preprocess name='Mirror Filter' enable='1'/>"
           "</Preprocesses></Cam></CaptureParams>"),
       "<xml defaultid='1001:A'><video bps='512' camtype='2' comm='3' desc='A' fps='25' h='480' id='1001:A' "
       "inuse='0' remoteptz='1' videotype='1' w='640'><preprocess>Mirror Filter</preprocess></video></xml>"},
  };
  int customData = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.cameras, c.settings);
    EXPECT_EQ(DeviceList(++customData), c.xml);
    TearDown();
  }
}

TEST_F(OptrelBus, ARunningFileSourceEndsTheList) {
  mediolo::test::TempDir dir;
  const std::string file = dir.File("x.avi");
  ASSERT_EQ(mediolo::test::MakeNumberedFile(file, 160, 120, 1, 5, 0), "");
  Start("A", Settings("<DefaultCam DevIndex='9999'/>"));
  // Unlisted while nothing plays, and so no default.
  EXPECT_EQ(DeviceList(1), "<xml defaultid='1001:A'>" + Camera("A") + "</xml>");
  ASSERT_GE(optrel->FileSource()->FileSrcStart(file.c_str()), 0);
  EXPECT_EQ(DeviceList(2), "<xml defaultid='1001:9999'>" + Camera("A") +
                               "<video desc='x.avi' id='1001:9999' inuse='1' videotype='3'/></xml>");
  EXPECT_EQ(DefaultDevice(), "1001:9999");
  optrel->FileSource()->FileSrcStop();
}

TEST_F(OptrelBus, DefaultDeviceAsTheImModuleReadsIt) {
  struct Case {
    const char* what;
    const char* cameras;
    std::string settings;
    std::string device;
  };
  const Case cases[] = {
      {"an empty configuration: the default \"_\" is no camera's", "A,B", "", "1001:A"},
      {"an empty configuration without a camera", nullptr, "", "1001:"},
      {"no default set", "A,B", Settings("<DefaultCam DevIndex=''/>"), "1001:"},
      {"the default camera", "A,B", Settings("<DefaultCam DevIndex='B'/>"), "1001:B"},
      {"a default no camera has", "A,B", Settings("<DefaultCam DevIndex='Z'/>"), "1001:A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.cameras, c.settings);
    EXPECT_EQ(DefaultDevice(), c.device);
    TearDown();
  }
}

TEST_F(OptrelBus, SettingsRequestsReachTheStoreAndTheList) {
  Start("A,B", Settings("<DefaultCam DevIndex='A'/>"));
  bus->Bus().Post(msg::kVideoSetDefaultDevice, ParamXml().AddString("1001:B").ToString(), false, 0);
  EXPECT_NE(WaitList([](const testbus::Event& e) {
              return e.bytes.find("defaultid='1001:B'") != std::string::npos;
            }),
            "");
  bus->Bus().Post(msg::kVideoEnableDevice, ParamXml().AddString("1001:A").AddInt(0).ToString(), false, 0);
  EXPECT_NE(WaitList([](const testbus::Event& e) {
              return e.bytes.find("desc='A' fps='15' h='240' id='1001:A' inuse='0'") != std::string::npos;
            }),
            "");
  EXPECT_EQ(optrel->Settings()->DefaultCam(), "B");
  EXPECT_EQ(optrel->Settings()->GetCaptureSettings("A").inUse, 0);
}

TEST_F(OptrelBus, PluggedAndUnpluggedCamerasChangeTheList) {
  Start("A", Settings("<DefaultCam DevIndex='A'/>"));
  EXPECT_EQ(DeviceList(1), "<xml defaultid='1001:A'>" + Camera("A") + "</xml>");
  ASSERT_TRUE(lumora::testhooks::AddTestPatternCamera("Plugged"));
  EXPECT_EQ(WaitList([](const testbus::Event& e) { return e.bytes.find("Plugged") != std::string::npos; }),
            "<xml defaultid='1001:A'>" + Camera("A") + Camera("Plugged") + "</xml>");
  ASSERT_TRUE(lumora::testhooks::RemoveTestPatternCamera("Plugged"));
  // The list after the unplug: the last one, with the camera gone.
  ASSERT_TRUE(bus->Events().WaitFor([](const std::vector<testbus::Event>& events) {
    return !events.empty() && events.back().id == msg::kOnVideoEnumDevices &&
           events.back().bytes.find("Plugged") == std::string::npos;
  }));
  EXPECT_EQ(bus->Events().Events().back().bytes, "<xml defaultid='1001:A'>" + Camera("A") + "</xml>");
  EXPECT_EQ(optrel->DeviceNames(), (std::vector<std::string>{"A"}));
  // Its capture is told to stop (task 29).
  ASSERT_TRUE(fundara_test::Eventually(
      [] { return optrel::test::ReadLog().find("COptrel::StopDeviceVideo Plugged") != std::string::npos; }));
}

// A live view (a host the surface registry knows) shows the own camera:
// its surface is attached to it and the camera's stamp counts up with the
// test-pattern clock; closing the view takes the preview down, and with the
// last open request the capture stops.
TEST_F(OptrelBus, ALiveViewPreviewsTheOwnCameraUntilItCloses) {
  namespace hooks = lumora::testhooks;
  hooks::UseManualClock();
  constexpr std::uint32_t kView = 7;
  ASSERT_TRUE(vidsurface::RegisterHost(kView));
  Start("A", Settings("<DefaultCam DevIndex='A'/>"));
  bus->Bus().Register(msg::kOnVideoWindowSet, hubrix::MakeHandler<&WindowSink::OnWindowSet>(), &windows,
                      "test window sink", 1);
  bus->Bus().Post(msg::kSetVideoHwnd,
                  ParamXml().AddLongLong(kUser).AddString("1001:A").AddInt(kView).AddBool(true).ToString(),
                  false, hubrix::pool::kCore);
  const std::uint32_t surface = windows.WaitWindow(kView);
  ASSERT_NE(surface, 0u);
  EXPECT_EQ(vidsurface::ViewOf(surface), kView);
  const int channel = optrel->Captures().Find("1001:A");
  ASSERT_GE(channel, 0);

  // Frame k of the camera is due k / 15 s after its start.
  std::uint32_t last = 0;
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    hooks::AdvanceClock(std::chrono::milliseconds(200));
    ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
    const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
    ASSERT_TRUE(frame.buffer);
    const std::optional<hooks::Stamp> stamp = hooks::ReadStamp(*frame.buffer);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->tag, hooks::StampTag("A"));
    EXPECT_EQ(stamp->counter, static_cast<std::uint32_t>(3 * step));
    EXPECT_GT(stamp->counter, last);
    last = stamp->counter;
  }

  bus->Bus().Post(msg::kCloseVideoHwnd,
                  ParamXml().AddLongLong(kUser).AddString("1001:A").AddInt(kView).ToString(), false,
                  hubrix::pool::kCore);
  ASSERT_TRUE(fundara_test::Eventually([&] { return !vidsurface::SurfaceExists(surface); }));
  optrel::VideoTask nothing;
  nothing.type = -1;
  optrel->Thread().PushAndWait(nothing);
  EXPECT_TRUE(optrel->Captures().Channels().empty());
  hooks::SendCounters counters;
  EXPECT_FALSE(hooks::GetSendCounters(optrel->Engine(), channel, counters)) << "the channel is gone";
  vidsurface::UnregisterHost(kView);
  hooks::UseRealClock();
}

// Pool 0 opens and closes views while the camera's encoder sends to three
// connections and the network library reports their writes; one
// connection closes on the way. Meant for ThreadSanitizer as much as for
// the outcome: the two connections left keep receiving, and once every
// request is closed no capture, view or surface is left.
TEST_F(OptrelBus, ViewsComeAndGoWhileTheCameraIsSentAndAConnectionCloses) {
  namespace hooks = lumora::testhooks;
  hooks::UseManualClock();
  Start("A", Settings("<DefaultCam DevIndex='A'/>"));
  const std::string device = "1001:A";
  optrel::test::FrameListener listeners[3];
  for (int i = 0; i < 3; ++i) {
    const std::string mediaId = device + "#" + std::to_string(i + 1);
    ASSERT_TRUE(optrel->createMediaChannelLocked(mediaId, "127.0.0.1", listeners[i].Port(), false, true));
    optrel->Connections().AddMediaID(device, mediaId);
    bus->Bus().Post(msg::kStartSendVideoData, ParamXml().AddString(mediaId).ToString(), false,
                    hubrix::pool::kCore);
  }
  // Sending runs once the capture started.
  ASSERT_TRUE(fundara_test::Eventually([&] {
    const auto entry = optrel->Captures().Get(optrel->Captures().Find(device));
    return entry && entry->send == optrel::kSending;
  }));
  for (auto& listener : listeners) ASSERT_TRUE(listener.WaitConnections(1));
  const auto post = [&](int id, int view) {
    ParamXml params;
    params.AddLongLong(kUser).AddString(device).AddInt(view);
    if (id == msg::kSetVideoHwnd) params.AddBool(true);
    bus->Bus().Post(id, params.ToString(), false, hubrix::pool::kCore);
  };
  constexpr int kRounds = 24;
  constexpr int kViews = 4;
  std::int64_t atClose[2] = {0, 0};
  for (int round = 0; round < kRounds; ++round) {
    post(msg::kSetVideoHwnd, 1 + round % kViews);
    if (round >= 2) post(msg::kCloseVideoHwnd, 1 + (round - 2) % kViews);
    if (round == kRounds / 2) {
      optrel->Connections().RemoveMediaID(device, device + "#3");
      optrel->closeMediaChannel(device + "#3");
      atClose[0] = listeners[0].FrameCount();
      atClose[1] = listeners[1].FrameCount();
    }
    hooks::AdvanceClock(std::chrono::milliseconds(134));
    ASSERT_TRUE(hooks::WaitForCaptures(std::chrono::seconds(60)));
  }
  for (int round = kRounds - 2; round < kRounds; ++round) post(msg::kCloseVideoHwnd, 1 + round % kViews);
  // The frames sent since the close reach the two connections left.
  for (int i = 0; i < 2; ++i) {
    const optrel::VideoPacelo::Counters counters =
        optrel->PaceloCounters(device + "#" + std::to_string(i + 1))
            .value_or(optrel::VideoPacelo::Counters{});
    ASSERT_TRUE(listeners[i].WaitFrames(counters.sent));
    EXPECT_GT(listeners[i].FrameCount(), atClose[i]);
  }
  for (int i = 0; i < 3; ++i) {
    bus->Bus().Post(msg::kStopSendVideoData,
                    ParamXml().AddString(device + "#" + std::to_string(i + 1)).ToString(), false,
                    hubrix::pool::kCore);
  }
  ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->Captures().Channels().empty(); }));
  optrel::VideoTask nothing;
  nothing.type = -1;
  optrel->Thread().PushAndWait(nothing);
  EXPECT_EQ(optrel->Renders().Views(), std::vector<optrel::ViewId>{});
  hooks::UseRealClock();
}

// The audio module's device test (the real Sonvex.so on SDL's dummy driver)
// lets go of a playing media file and starts it again: 128 through one
// bytes item, 10518 and 10515 sent synchronously from its handler while the
// video thread asks the audio module for its term and its mixing.
TEST(OptrelWithSonvex, TheAudioDeviceTestStopsAndRestartsAPlayingFile) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  testbus::LoadedBus bus({"Sonvex"}, "");
  ASSERT_TRUE(bus.Start({}));
  const std::string clip = (bus.BinDir() / "clip.avi").string();
  ASSERT_EQ(mediolo::test::MakeNumberedFile(clip, 160, 120, 2, 5, 440), "");
  auto optrel = std::make_unique<COptrel>();
  optrel->SetDocumentsFolderForTest((bus.BinDir() / "documents").string());
  ASSERT_TRUE(optrel->Initialize(&bus.Bus()));
  testbus::PostReceivedEnvelope(bus.Bus(), testbus::SuccessfulLogin(kUser));
  ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->GetUserID() == kUser; }));

  // Each request on pool 0, where the GUI's and the audio module's reach it.
  const auto post = [&](int id, const std::string& params) {
    bus.Bus().Post(id, params, false, hubrix::pool::kCore);
    testbus::Drain(bus.Bus(), hubrix::pool::kCore);
  };
  post(msg::kFileSrcStart, ParamXml().AddString(clip).ToString());
  ASSERT_TRUE(optrel->FileSource()->IsRunning());
  const int first = optrel->FileSource()->Channel();
  post(msg::kAudioTestDevice, ParamXml().AddString("0").AddString("0").ToString());
  EXPECT_TRUE(optrel->FileSource()->IsRunning());
  EXPECT_EQ(optrel->FileSource()->FilePath(), clip);
  EXPECT_NE(optrel->FileSource()->Channel(), first) << "a new start";
  post(msg::kFileSrcStop, "");
  EXPECT_FALSE(optrel->FileSource()->IsRunning());
  optrel->Uninitialize();
}

}  // namespace
