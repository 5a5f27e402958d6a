// One headless client with the shipped configuration against the stand-in:
// the configuration loads the video module, which lists the client's
// test-pattern camera and follows a camera plugged in and unplugged
// (palvo-driver's camera-plug and camera-unplug), and previews the camera in
// a test view of the driver (view, VideoOpenDevice, surface,
// VideoCloseDevice).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "lumora/LumoraTestHooks.h"

namespace imvideotest {

using e2e::Fields;

constexpr char kList[] = "cb Video.OnVideoEnumDevices 20501 ";

class ImVideo : public e2e::ImClients {
 protected:
  // The first device list after line index from whose custom data is
  // customData; its XML.
  static std::string ListAfter(e2e::DriverProcess& driver, int from, int customData) {
    int index = -1;
    const auto line = driver.WaitLine([&](const std::string& l) {
      ++index;
      if (index <= from || l.rfind(kList, 0) != 0) return false;
      const auto fields = Fields(l);
      return fields.size() == 5 && fields[4] == std::to_string(customData);
    });
    return line ? Fields(*line)[3] : std::string();
  }
};

TEST_F(ImVideo, ShippedConfigurationListsTheCamerasAndFollowsHotPlug) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
  auto alice = Ready("alice", e2e::kAlice);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  const std::string own = std::to_string(e2e::kAlice) + ":";

  alice->Command("ImGetHasModule 3");
  ASSERT_TRUE(alice->WaitPrefix("ret ImGetHasModule 1")) << alice->Transcript();
  alice->Command("VideoEnumDevices 5");
  const std::string first = ListAfter(*alice, -1, 5);
  EXPECT_NE(first.find("desc='Alice camera'"), std::string::npos) << alice->Transcript();
  EXPECT_NE(first.find("id='" + own + "Alice camera'"), std::string::npos) << first;

  // The list may come before the command's answer: from the line before it on.
  int before = static_cast<int>(alice->Lines().size()) - 1;
  alice->Command("camera-plug Second");
  ASSERT_TRUE(alice->WaitPrefix("ret camera-plug 1")) << alice->Transcript();
  const std::string plugged = ListAfter(*alice, before, 0);
  EXPECT_NE(plugged.find("desc='Second'"), std::string::npos) << alice->Transcript();

  before = static_cast<int>(alice->Lines().size()) - 1;
  alice->Command("camera-unplug Second");
  ASSERT_TRUE(alice->WaitPrefix("ret camera-unplug 1")) << alice->Transcript();
  const std::string unplugged = ListAfter(*alice, before, 0);
  EXPECT_EQ(unplugged.find("Second"), std::string::npos) << alice->Transcript();
  EXPECT_NE(unplugged.find("desc='Alice camera'"), std::string::npos) << unplugged;
  EXPECT_TRUE(alice->Quit());
}

// What a surface line says: the picture's size, and its stamp's counter
// and tag (-1 without a stamp); gone for "surface <id> none".
struct Shown {
  bool gone = false;
  int width = 0;
  int height = 0;
  long long counter = -1;
  long long tag = -1;
};

// Asks the driver what a surface shows, until it shows what pred accepts
// (the camera runs on the real clock in the driver's process).
class SurfaceReader {
 public:
  explicit SurfaceReader(e2e::DriverProcess& driver) : m_driver(driver) {}
  // What the surface shows once pred accepts it; nothing after the wait.
  std::optional<Shown> Until(const std::string& surface, const std::function<bool(const Shown&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + e2e::DriverProcess::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      m_driver.Command("surface " + surface);
      const auto line = m_driver.WaitNth("surface ", m_asked++);
      if (!line) return std::nullopt;
      const auto fields = Fields(*line);
      Shown shown;
      shown.gone = fields.size() == 3 && fields[2] == "none";
      if (!shown.gone && fields.size() == 7) {
        shown.width = std::stoi(fields[2]);
        shown.height = std::stoi(fields[3]);
        if (fields[5] != "-") {
          shown.counter = std::stoll(fields[5]);
          shown.tag = std::stoll(fields[6]);
        }
      }
      if (pred(shown)) return shown;
      // A picture comes every 67 ms: ask again a little later.
      m_driver.Command("sleep 20");
    }
    return std::nullopt;
  }

 private:
  e2e::DriverProcess& m_driver;
  int m_asked = 0;
};

TEST_F(ImVideo, PreviewsTheOwnCameraInAViewUntilItCloses) {
  setenv("PALVO_SYNTHETIC_CAMERAS", "Alice camera", 1);
  auto alice = Ready("alice", e2e::kAlice);
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  const std::string device = "\"" + std::to_string(e2e::kAlice) + ":Alice camera\"";
  const std::string open = "VideoOpenDevice 1 0 0 " + std::to_string(e2e::kAlice) + " " + device + " 7";
  const std::string close = "VideoCloseDevice 1 0 0 " + std::to_string(e2e::kAlice) + " " + device + " 7";
  const long long tag = lumora::testhooks::StampTag("Alice camera");
  SurfaceReader reader(*alice);

  alice->Command("view 7");
  ASSERT_TRUE(alice->WaitPrefix("ret view 1")) << alice->Transcript();
  alice->Command(open);
  const auto set = alice->WaitNth("cb Video.OnVideoWindowSet 20508 ", 0);
  ASSERT_TRUE(set) << alice->Transcript();
  const auto fields = Fields(*set);
  ASSERT_EQ(fields.size(), 6u) << *set;
  EXPECT_EQ(fields[4], "0x0000000000000007");
  const std::string surface = fields[5];
  ASSERT_TRUE(alice->WaitPrefix("cb Video.OnVideoSizeReport 20525 0x0000000000000007 320 240"))
      << alice->Transcript();

  // The camera's stamp counts up in the view's surface, at the camera's size.
  const auto first = reader.Until(surface, [](const Shown& s) { return s.counter >= 0; });
  ASSERT_TRUE(first) << alice->Transcript();
  // Three seconds of pictures: far more than a new capture has shortly
  // after its start.
  const auto later = reader.Until(surface, [&](const Shown& s) { return s.counter >= first->counter + 45; });
  ASSERT_TRUE(later) << alice->Transcript();
  EXPECT_EQ(later->tag, tag);
  EXPECT_EQ(later->width, 320);
  EXPECT_EQ(later->height, 240);

  // Closed: the surface goes, and so does the capture, which a new preview
  // starts afresh.
  alice->Command(close);
  ASSERT_TRUE(reader.Until(surface, [](const Shown& s) { return s.gone; })) << alice->Transcript();
  alice->Command(open);
  const auto reopened = alice->WaitNth("cb Video.OnVideoWindowSet 20508 ", 1);
  ASSERT_TRUE(reopened) << alice->Transcript();
  const auto again = reader.Until(Fields(*reopened)[5], [](const Shown& s) { return s.counter >= 0; });
  ASSERT_TRUE(again) << alice->Transcript();
  EXPECT_LT(again->counter, later->counter) << "the camera started again";
  alice->Command(close);
  EXPECT_TRUE(alice->Quit());
}

}  // namespace imvideotest
