// The camera list and its changes, with test-pattern cameras: they exist
// only while PALVO_SYNTHETIC_CAMERAS names them, and each one arriving or
// leaving reaches the device-change receiver once, by its listed name.

#include "Devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>

#include "LumoraTestSupport.h"
#include "Text.h"

namespace {

using namespace lumora::test;

class DevChangeRecorder : public Quarv_VideoDevChange {
 public:
  void OnDevChange(bool arrived, const char16_t* name) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.emplace_back(arrived, lumora::ToUtf8(name));
    m_changed.notify_all();
  }
  // The changes once there are count of them.
  std::vector<std::pair<bool, std::string>> Wait(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kWaitLimit, [&] { return m_changes.size() >= count; });
    return m_changes;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<bool, std::string>> m_changes;
};

std::vector<std::string> Listed(LumoDevice* device) {
  std::vector<std::string> names;
  const int count = device->NumberOfCaptureDevices();
  for (int i = 0; i < count; ++i) {
    char16_t name[1024] = {};
    EXPECT_EQ(device->GetCaptureDevice(i, name, 1024), 0);
    names.push_back(lumora::ToUtf8(name));
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool AnyTestPattern() {
  const std::vector<lumora::Camera> cameras = lumora::ListCameras();
  return std::any_of(cameras.begin(), cameras.end(),
                     [](const lumora::Camera& c) { return c.kind == lumora::CameraKind::TestPattern; });
}

TEST(LumoraDevices, TestPatternCamerasOnlyWhileTheVariableNamesThem) {
  ASSERT_EQ(setenv(lumora::kTestPatternVariable, "Left, Right", 1), 0);
  TestEngine e;
  const std::vector<std::string> named = Listed(e.device);
  EXPECT_TRUE(Has(named, "Left"));
  EXPECT_TRUE(Has(named, "Right"));
  EXPECT_EQ(e.device->Lumo_GetCaptureSizeCount(u"Left"), 4);
  int width = 0, height = 0;
  EXPECT_EQ(e.device->Lumo_GetCaptureSize(u"Left", 0, width, height), 0);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  EXPECT_EQ(e.device->Lumo_GetCaptureSize(u"Left", 3, width, height), 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(e.device->Lumo_GetCaptureSize(u"Left", 4, width, height), -1);

  ASSERT_EQ(unsetenv(lumora::kTestPatternVariable), 0);
  EXPECT_FALSE(Has(Listed(e.device), "Left"));
  EXPECT_FALSE(AnyTestPattern());
  EXPECT_EQ(e.device->Lumo_GetCaptureSizeCount(u"Left"), -1);
  EXPECT_EQ(e.base->GetEngineError(), kLumoErrorNoDevice);
}

TEST(LumoraDevices, EachCameraArrivingOrLeavingIsToldOnce) {
  unsetenv(lumora::kTestPatternVariable);
  TestEngine e;
  DevChangeRecorder first;
  ASSERT_EQ(e.device->Lumo_SetDevChangeNotify(&first), 0);

  using Change = std::pair<bool, std::string>;
  ASSERT_TRUE(lumora::testhooks::AddTestPatternCamera("Alpha"));
  EXPECT_FALSE(lumora::testhooks::AddTestPatternCamera("Alpha")) << "named already";
  EXPECT_FALSE(lumora::testhooks::AddTestPatternCamera("a,b"));
  EXPECT_EQ(first.Wait(1), (std::vector<Change>{{true, "Alpha"}}));
  ASSERT_TRUE(lumora::testhooks::AddTestPatternCamera("9999"));
  ASSERT_TRUE(lumora::testhooks::AddTestPatternCamera("desk screencapture"));
  ASSERT_TRUE(lumora::testhooks::RemoveTestPatternCamera("Alpha"));
  EXPECT_FALSE(lumora::testhooks::RemoveTestPatternCamera("Alpha"));
  // Changes close together may be told from one listing, in any order.
  std::vector<Change> told = first.Wait(4);
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<Change>{{false, "Alpha"},
                                       {true, "9999 (camera)"},
                                       {true, "Alpha"},
                                       {true, "desk screen capture (camera)"}}));

  // Listed under the names that cannot be taken for the file source or
  // the screen capture; only those names select them.
  const std::vector<std::string> names = Listed(e.device);
  EXPECT_TRUE(Has(names, "9999 (camera)"));
  EXPECT_TRUE(Has(names, "desk screen capture (camera)"));
  EXPECT_FALSE(Has(names, "Alpha"));
  int channel = -1;
  ASSERT_EQ(e.base->Lumo_CreateLocalChannel(channel), 0);
  EXPECT_EQ(e.device->Lumo_SetVideoDevice(channel, u"9999"), -1);
  EXPECT_EQ(e.device->Lumo_SetVideoDevice(channel, u"9999 (camera)"), 0);

  // Another receiver hears what changes after it came, the first no more:
  // the changes are told in order, so once the second heard its change the
  // first's count is final.
  DevChangeRecorder second;
  ASSERT_EQ(e.device->Lumo_SetDevChangeNotify(&second), 0);
  ASSERT_TRUE(lumora::testhooks::RemoveTestPatternCamera("9999"));
  EXPECT_EQ(second.Wait(1), (std::vector<Change>{{false, "9999 (camera)"}}));
  EXPECT_EQ(first.Wait(4).size(), 4u);
  ASSERT_EQ(e.device->Lumo_SetDevChangeNotify(nullptr), 0);
  ASSERT_TRUE(lumora::testhooks::RemoveTestPatternCamera("desk screencapture"));
  EXPECT_EQ(std::getenv(lumora::kTestPatternVariable), nullptr);
}

}  // namespace
