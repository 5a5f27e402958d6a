// The chair's mixed video and content synchronisation in the real program
// under Xvfb: alice (the chair) opens bob's camera, switches
// synchronisation on from her title bar with the keyboard, and bob's
// palvo-driver receives the synchronised list her client built (20109);
// she creates a mixed video of layout 4 from her chair menu with the
// keyboard, bob hears of it (21601), her window shows the mixed video's
// cell, and she puts bob's camera into its first panel through the picker,
// which bob hears of too (21603); the cell paints what the stand-in's mixer
// forwards, and bob's test view of the mixed video shows his camera's
// stamp counting up.

#include <QJsonArray>
#include <regex>
#include <string>

#include "GuiConfSession.h"
#include "lumora/LumoraTestHooks.h"

namespace e2e {
namespace {

constexpr qint64 kBob = 5000000102;
const std::string kBobCamera = std::to_string(kBob) + ":Bob camera";

class ConfMixer : public ConfMembers {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfMembers::ServerRoles();
    roles.push_back("mixer");
    return roles;
  }
  // The cell whose rows name the device: its object name, empty when none.
  static QString CellOf(const QJsonObject& probe, const QString& device) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("class")].toString() != QLatin1String("TConfVideoFrame")) continue;
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
        if (row.toString() == QStringLiteral("device ") + device)
          return list[QStringLiteral("objectName")].toString();
    }
    return {};
  }
  // The frames the named cell has painted; -1 without it.
  static int MixedFrames(const QJsonObject& probe, const QString& cell) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("objectName")].toString() != cell) continue;
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
        if (row.toString().startsWith(QStringLiteral("frames ")))
          return row.toString().section(QLatin1Char(' '), 1).toInt();
    }
    return -1;
  }
  static int CellCount(const QJsonObject& probe) {
    int count = 0;
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray())
      count += list[QStringLiteral("class")].toString() == QLatin1String("TConfVideoFrame");
    return count;
  }
};

TEST_F(ConfMixer, AliceSynchronisesBobsCameraAndMixesItIntoTheFirstPanel) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);

  setenv("PALVO_SYNTHETIC_CAMERAS", "Bob camera", 1);
  DriverProcess bob("bob");
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = MemberRows(p);
    return rows.size() == 2 && rows.at(1).contains(QStringLiteral("Bob camera"));
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);

  // His camera line (the list's second line) opens his video in her window.
  const QJsonObject window = ConfWindow(probe);
  const QJsonArray rect = window[QStringLiteral("rects")][QStringLiteral("ConfUserListBox")].toArray();
  const std::string id = XWindowOf(window, palvo.Pid());
  ASSERT_EQ(rect.size(), 4) << Text(probe);
  ASSERT_TRUE(ActivateWindow(id, QStringLiteral("TConfMainForm")));
  constexpr int kLineHeight = 24;
  ASSERT_TRUE(m_x.Click(id, rect[0].toInt() + 40, rect[1].toInt() + kLineHeight + kLineHeight / 2));
  probe = WaitProbe(HasCell);
  ASSERT_TRUE(HasCell(probe)) << Text(probe);

  // Synchronisation on from the title bar with the keyboard: bob receives
  // the list with his camera at the place it has in her window: the cell
  // test's text as his conference module writes it again (single quotes,
  // no line ends), the place code aside.
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TConfMainForm"), QStringLiteral("btnSyncMode")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto synced = bob.WaitPrefix("cb Conf.OnConfSyncVideoOpened 20109 ");
  ASSERT_TRUE(synced) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*synced);
  ASSERT_EQ(fields.size(), 4u) << *synced;
  const std::string list =
      std::regex_replace(fields[3], std::regex("Position=&quot;[0-9]+&quot;"), "Position=&quot;N&quot;");
  EXPECT_EQ(list, "<xml><video DstDeviceID='" + kBobCamera + "' DstUserID='" + std::to_string(kBob) +
                      "' Pos='&lt;?xml version=&quot;1.0&quot; encoding=&quot;utf-8&quot;?&gt;&#13;&#10;"
                      "&lt;TFadexVideoPosition HeightRate=&quot;0&quot; InConfMonitor=&quot;True&quot; "
                      "Polling=&quot;False&quot; Position=&quot;N&quot; WidthRate=&quot;0&quot; "
                      "XRate=&quot;0&quot; YRate=&quot;0&quot;/&gt;&#13;&#10;'/></xml>");

  // A mixed video of layout 4 from the chair's menu: Right moves from the
  // first template (2) to the second, Enter confirms at 320 x 240.
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TConfMainForm"), QStringLiteral("btnChairMenu")))
      << Text(probe);
  ASSERT_TRUE(OpenMenuByKey(probe, QStringLiteral("ppChair"), "space")) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppChair"), QStringLiteral("acConfCreateMixerVideo")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const QString dialog = QStringLiteral("TConfSelectMixerVideoForm");
  probe = WaitProbe([&](const QJsonObject& p) { return !Window(p, dialog).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, dialog), palvo.Pid()), dialog)) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Right"}));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto created = bob.WaitPrefix("cb VideoMixer.OnVideoMixerCreated 21601 ");
  ASSERT_TRUE(created) << bob.Transcript();
  const std::vector<std::string> made = Fields(*created);
  ASSERT_GE(made.size(), 7u) << *created;
  EXPECT_EQ(made[4] + " " + made[5] + " " + made[6], "4 320 240") << *created;
  const QString mixer = QString::fromStdString(made[3]);
  // Bob opens the mixed video in a test view of his own.
  const std::string atBob = OpenConfVideo(bob, "800", 4, "0", made[3], 9);
  ASSERT_FALSE(atBob.empty()) << bob.Transcript();

  // Her client opens the mixed video in a cell of its own.
  probe = WaitProbe([&](const QJsonObject& p) { return !CellOf(p, mixer).isEmpty(); });
  const QString cell = CellOf(probe, mixer);
  ASSERT_FALSE(cell.isEmpty()) << Text(probe);
  EXPECT_EQ(CellCount(probe), 2) << Text(probe);

  // A right click on its first panel (the top left quarter of layout 4)
  // offers to add a video; the picker lists bob's camera, Down and Enter
  // put it there, and every member hears of it.
  const QJsonArray area = ConfWindow(probe)[QStringLiteral("rects")][cell].toArray();
  ASSERT_EQ(area.size(), 4) << Text(probe);
  ASSERT_TRUE(ActivateWindow(id, QStringLiteral("TConfMainForm")));
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "--window", id,
                           std::to_string(area[0].toInt() + area[2].toInt() / 4),
                           std::to_string(area[1].toInt() + area[3].toInt() / 4)}) &&
              m_x.Xdotool({"click", "3"}));
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppVideo"), QStringLiteral("acVideoMixerAddDevice")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const QString picker = QStringLiteral("TConfOpenNewVideoPopupForm");
  const auto offered = [&](const QJsonObject& p) {
    return ListRows(Window(p, picker), QStringLiteral("VideoList"))
        .join(QLatin1Char('|'))
        .contains(QStringLiteral("Bob camera"));
  };
  // Keys go to the picker once the window manager has made it active: a
  // key before that went to the conference window.
  const auto ready = [&](const QJsonObject& p) {
    const QJsonObject window = Window(p, picker);
    return offered(p) && window[QStringLiteral("active")].toBool() &&
           window[QStringLiteral("focus")].toString() == QLatin1String("edtSearch");
  };
  probe = WaitProbe(ready);
  ASSERT_TRUE(ready(probe)) << Text(probe);
  // Down takes the keys from the search box to the list; on to bob's
  // camera, wherever the list has it.
  const auto current = [&](const QJsonObject& p) {
    for (const QJsonValue& list : Window(p, picker)[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("objectName")].toString() != QLatin1String("VideoList")) continue;
      const QJsonArray rows = list[QStringLiteral("rows")].toArray();
      const int row = list[QStringLiteral("current")].toInt(-1);
      return row >= 0 && row < rows.size() ? rows[row].toString() : QString();
    }
    return QString();
  };
  for (int i = 0; i < 4 && !current(probe).contains(QStringLiteral("Bob camera")); ++i)
    ASSERT_TRUE(PressAndWait(probe, {"Down"})) << Text(probe);
  ASSERT_TRUE(current(probe).contains(QStringLiteral("Bob camera"))) << Text(probe);
  ASSERT_TRUE(PressAndWait(probe, {"Return"})) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb VideoMixer.OnVideoMixerDeviceAdded 21603 \"" + made[3] + "\" " +
                             std::to_string(kBob)))
      << bob.Transcript();
  // The mixed video's cell paints the picture the mixer forwards, frame
  // after frame (its small cell in the video list shows no panel names).
  const auto painting = [&](int after) {
    return [&, after](const QJsonObject& p) { return MixedFrames(p, cell) > after; };
  };
  probe = WaitProbe(painting(0));
  const int first = MixedFrames(probe, cell);
  ASSERT_GT(first, 0) << Text(probe);
  probe = WaitProbe(painting(first + 10));
  EXPECT_GT(MixedFrames(probe, cell), first + 10) << Text(probe);
  // Bob's surface takes the mixer's pictures at its size, his camera's
  // stamp in the first panel counting up.
  const long long tag = lumora::testhooks::StampTag("Bob camera");
  const auto stamp = [&](const std::vector<std::string>& f) {
    return f.size() == 7 && f[2] == "320" && f[3] == "240" && f[5] != "-" && std::stoll(f[6]) == tag
               ? std::stoll(f[5])
               : -1LL;
  };
  const auto shown = SurfaceUntil(bob, atBob, [&](const auto& f) { return stamp(f) >= 0; });
  ASSERT_TRUE(shown) << bob.Transcript();
  EXPECT_TRUE(SurfaceUntil(bob, atBob, [&](const auto& f) { return stamp(f) > stamp(*shown) + 5; }))
      << bob.Transcript();
  EXPECT_TRUE(Screenshot(id, "ConfMainForm-Mixer"));
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
