// The module on a real core with the real configuration module on a
// temporary configuration, and the engine's test-pattern cameras: the device
// list of 10501 as golden texts, the default device of 127 as the IM module
// reads it, and the list's changes when a camera is plugged and unplugged.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "lumora/LumoraTestHooks.h"
#include "palvo/LogController.h"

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

}  // namespace
