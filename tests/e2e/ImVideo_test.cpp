// One headless client with the shipped configuration against the stand-in:
// the configuration loads the video module, which lists the client's
// test-pattern camera and follows a camera plugged in and unplugged
// (palvo-driver's camera-plug and camera-unplug).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "DriverProcess.h"
#include "ImClientsFixture.h"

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

}  // namespace imvideotest
