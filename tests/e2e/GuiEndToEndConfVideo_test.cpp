// The real program under Xvfb, alice and bob each with a test-pattern
// camera, against the stand-in with its video relay: once alice's entry
// into the conference has ended, her own camera opens in the huge area of
// her conference window and its view keeps painting; bob's palvo-driver
// comes in after her (her member list shows his nickname), opens her
// camera in a test view and its render surface shows her camera's stamp
// counting up.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GuiConfSession.h"
#include "lumora/LumoraTestHooks.h"

namespace e2e {
namespace {

const QString kWeekly = QStringLiteral("Weekly review 周会");
constexpr char kAliceCamera[] = "5000000101:Alice camera";

class ConfOwnVideo : public GuiConfSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiConfSession::ServerRoles();
    roles.push_back("video");
    return roles;
  }
  static QString HugeVideo(const QJsonObject& probe) { return ConfProperty(probe, "HugeVideo").toString(); }
  static qint64 HugeFrames(const QJsonObject& probe) {
    return ConfProperty(probe, "HugeVideoFrames").toInteger();
  }
  // The stamp counter of the camera's pictures on bob's surface once it
  // passes after; nothing when it does not in time.
  static std::optional<long long> StampPast(DriverProcess& bob, const std::string& surface, long long after,
                                            int& asked) {
    const long long tag = lumora::testhooks::StampTag("Alice camera");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      bob.Command("surface " + surface);
      const auto line = bob.WaitNth("surface ", asked++);
      if (!line) return std::nullopt;
      const std::vector<std::string> fields = Fields(*line);
      if (fields.size() == 7 && fields[5] != "-" && std::stoll(fields[6]) == tag &&
          std::stoll(fields[5]) > after)
        return std::stoll(fields[5]);
      // A picture comes every 40 ms: ask again a little later.
      bob.Command("sleep 20");
    }
    return std::nullopt;
  }
};

TEST_F(ConfOwnVideo, AlicesCameraOpensInHerHugeAreaAndReachesBob) {
  Export("PALVO_SYNTHETIC_CAMERAS", "Alice camera");
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);

  // Her own camera in the huge area, its view painting.
  probe = WaitProbe([](const QJsonObject& p) { return HugeVideo(p) == QLatin1String(kAliceCamera); });
  ASSERT_EQ(HugeVideo(probe), QLatin1String(kAliceCamera)) << Text(probe);
  const qint64 painted = HugeFrames(probe);
  probe = WaitProbe([painted](const QJsonObject& p) {
    return HugeVideo(p) == QLatin1String(kAliceCamera) && HugeFrames(p) >= painted + 10;
  });
  EXPECT_GE(HugeFrames(probe), painted + 10) << Text(probe);

  // Bob comes in after her: his entry carries his nickname, which her list
  // shows after the name she gave him.
  std::unique_ptr<DriverProcess> bob = BobInConference();
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = MemberRows(p);
    return rows.size() == 2 && rows.at(1).startsWith(QStringLiteral("Bobby(Bob Wang)")) &&
           rows.at(1).contains(QStringLiteral("Bob camera"));
  };
  probe = WaitProbe(listed);
  EXPECT_TRUE(listed(probe)) << MemberRows(probe).join(QLatin1Char('/')).toStdString();

  // He opens her camera in a view of his own: its surface shows her
  // camera's stamp, counting up.
  ASSERT_TRUE(bob->WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob->Transcript();
  bob->Command("view 7");
  ASSERT_TRUE(bob->WaitPrefix("ret view 1")) << bob->Transcript();
  bob->Command(std::string("VideoOpenDevice 4 800 1 5000000101 \"") + kAliceCamera + "\" 7");
  const auto set = bob->WaitPrefix("cb Video.OnVideoWindowSet 20508 ");
  ASSERT_TRUE(set) << bob->Transcript();
  const std::vector<std::string> fields = Fields(*set);
  ASSERT_EQ(fields.size(), 6u) << *set;
  int asked = 0;
  const auto first = StampPast(*bob, fields[5], -1, asked);
  ASSERT_TRUE(first) << bob->Transcript();
  EXPECT_TRUE(StampPast(*bob, fields[5], *first + 5, asked)) << bob->Transcript();
  EXPECT_TRUE(Screenshot(XWindowOf(ConfWindow(probe), palvo.Pid()), "ConfMainForm-OwnVideo"));

  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
