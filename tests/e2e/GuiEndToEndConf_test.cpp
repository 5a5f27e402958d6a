// The real program under Xvfb with alice's conferences: the conferences tab
// lists the demo directory's two, alice enters one from its row's menu with
// the keyboard, which bob (a palvo-driver already in it) sees, and a
// conference she deletes from the tab leaves it, which bob hears of.

#include <QJsonArray>

#include "GuiSession.h"

namespace e2e {
namespace {

const QString kWeekly = QStringLiteral("Weekly review 周会");
const QString kDesign = QStringLiteral("Design review");

class ConfTab : public GuiSession {
 protected:
  static QStringList ConfRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("IMConfListBox"));
  }
  // Right-clicks the middle of the row that shows the subject (rows of the
  // small-avatar layout, as the tab starts).
  bool RightClickRow(const QJsonObject& probe, const QString& subject, pid_t pid) const {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray rect = main[QStringLiteral("rects")][QStringLiteral("IMConfListBox")].toArray();
    const int row = static_cast<int>(ConfRows(probe).indexOf(subject));
    const std::string id = XWindowOf(main, pid);
    if (rect.size() != 4 || id.empty() || row < 0) return false;
    const int height = rect[3].toInt() / std::max(1, static_cast<int>(ConfRows(probe).size()));
    const int rowHeight = std::min(height, 30);
    return m_x.Xdotool({"mousemove", "--sync", "--window", id, std::to_string(rect[0].toInt() + 60),
                        std::to_string(rect[1].toInt() + row * rowHeight + rowHeight / 2)}) &&
           m_x.Xdotool({"click", "3"});
  }
};

TEST_F(ConfTab, ListsEntersAndDeletesAlicesConferences) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = ConfRows(p);
    return rows.size() == 2 && rows.contains(kWeekly) && rows.contains(kDesign);
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid()),
                         "IMMainForm-Conferences"));

  // Into 800 from its row's menu, with the keyboard: bob sees her come in.
  ASSERT_TRUE(RightClickRow(probe, kWeekly, palvo.Pid()));
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppConfList"), QStringLiteral("acEnterConf")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  EXPECT_TRUE(bob.WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 5000000101 ")) << bob.Transcript();

  // 801 deleted from its row's menu: the row goes, and bob hears of it.
  probe =
      WaitProbe([](const QJsonObject& p) { return MenuEntries(p, QStringLiteral("ppConfList")).isEmpty(); });
  ASSERT_TRUE(RightClickRow(probe, kDesign, palvo.Pid()));
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppConfList"), QStringLiteral("acDeleteConf")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  // The question whether to delete it, answered yes.
  probe = WaitProbe([](const QJsonObject& p) {
    return !Window(p, QStringLiteral("QMessageBox")).isEmpty() || !ConfRows(p).contains(kDesign);
  });
  if (!Window(probe, QStringLiteral("QMessageBox")).isEmpty()) {
    const std::string box = XWindowOf(Window(probe, QStringLiteral("QMessageBox")), palvo.Pid());
    ASSERT_TRUE(ActivateWindow(box, QStringLiteral("QMessageBox"))) << Text(probe);
    ASSERT_TRUE(m_x.Key({"Return"}));
  }
  const auto deleted = [](const QJsonObject& p) { return ConfRows(p) == QStringList{kWeekly}; };
  probe = WaitProbe(deleted);
  EXPECT_TRUE(deleted(probe)) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Group.OnGroupDestroyed 21007 4 801 ")) << bob.Transcript();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
