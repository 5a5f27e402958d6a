// The real program under Xvfb as alice's presence meets her contacts: her
// status chosen from the tray and from the main window's status button,
// which bob (a palvo-driver) sees; her lists through a lost and restored
// server; the friends tab's rows named in each language.

#include <QJsonArray>
#include <QRegularExpression>

#include "GuiSession.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;

class GuiPresence : public GuiSession {
 protected:
  // bob online, a palvo-driver on the stand-in.
  std::unique_ptr<DriverProcess> StartBob() {
    auto bob = std::make_unique<DriverProcess>("bob");
    EXPECT_TRUE(bob->Started()) << bob->Transcript();
    bob->Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
    bob->Command("ImLogin bob bob-pw 1 1 ui-bob false");
    EXPECT_TRUE(bob->WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob->Transcript();
    return bob;
  }
  static QStringList FriendRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("lbFriends"));
  }
  // The texts of the shown menu's entries.
  static QStringList EntryTexts(const QJsonObject& probe, const QString& menu) {
    QStringList texts;
    for (const QJsonValue& entry : MenuEntries(probe, menu))
      texts << entry[QStringLiteral("text")].toString();
    return texts;
  }
  // Chooses the entry of that text in the shown menu with the keyboard.
  bool ChooseEntry(QJsonObject& probe, const QString& menu, const QString& text) const {
    return HighlightMenuEntryWhere(
               probe, menu,
               [&](const QJsonValue& entry) { return entry[QStringLiteral("text")].toString() == text; }) &&
           m_x.Key({"Return"});
  }
};

// The suites, each a CTest test of its own.
class TrayStatusMenu : public GuiPresence {};

// alice chooses Away in her tray menu (its status entries in the list's
// order, the one in force named and checked); bob's client sees her away
// and her main window's status menu has Away in force. (bob's offline
// message of the demo directory keeps her tray icon flashing.)
TEST_F(TrayStatusMenu, AwayFromTheTrayReachesBobAndTheMainWindow) {
  std::unique_ptr<DriverProcess> bob = StartBob();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const std::string icon = TrayIconWindow(palvo.Pid());
  ASSERT_FALSE(icon.empty());

  // The right button on the tray icon opens its menu.
  const QStringList statuses{QStringLiteral("Online  (current)"), QStringLiteral("Away"),
                             QStringLiteral("Busy"), QStringLiteral("Do Not Disturb"),
                             QStringLiteral("Invisible")};
  const auto trayMenuShown = [&](const QJsonObject& p) {
    return EntryTexts(p, QStringLiteral("ppTrayIcon")).mid(0, 5) == statuses;
  };
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--window", icon, "8", "8", "click", "3"}));
  probe = WaitProbe(trayMenuShown);
  ASSERT_TRUE(trayMenuShown(probe)) << Text(probe);
  for (const QJsonValue& entry : MenuEntries(probe, QStringLiteral("ppTrayIcon")))
    EXPECT_TRUE(entry[QStringLiteral("enabled")].toBool()) << Text(entry.toObject());
  EXPECT_TRUE(Screenshot("root", "TrayStatusMenu"));
  ASSERT_TRUE(ChooseEntry(probe, QStringLiteral("ppTrayIcon"), QStringLiteral("Away"))) << Text(probe);

  // bob hears it from the service: her status 2, away.
  const auto away = bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(kAliceId) + " 1 2 ");
  EXPECT_TRUE(away) << bob->Transcript();
  // The main window's status button: the same list, Away in force.
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(Probe());
  ASSERT_TRUE(ClickChild(main, QStringLiteral("btnOnlineStatus"), palvo.Pid()));
  const auto statusMenuShown = [](const QJsonObject& p) {
    return EntryTexts(p, QStringLiteral("ppStatus")).mid(0, 5) ==
           QStringList{QStringLiteral("Online"), QStringLiteral("Away  (current)"), QStringLiteral("Busy"),
                       QStringLiteral("Do Not Disturb"), QStringLiteral("Invisible")};
  };
  probe = WaitProbe(statusMenuShown);
  ASSERT_TRUE(statusMenuShown(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "MainStatusMenu-Away"));
  // Busy from there.
  ASSERT_TRUE(ChooseEntry(probe, QStringLiteral("ppStatus"), QStringLiteral("Busy"))) << Text(probe);
  EXPECT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + std::to_string(kAliceId) + " 1 3 "))
      << bob->Transcript();
  bob->Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

class LostServer : public GuiPresence {
 protected:
  // The rows of the main window's list after a click on its tab (and page).
  QStringList TabRows(const std::vector<QString>& buttons, const QString& list, pid_t pid) const {
    for (const QString& button : buttons) {
      QJsonObject probe = WaitProbe(
          [&](const QJsonObject& p) { return HasChild(Window(p, QStringLiteral("TIMMainForm")), button); });
      if (!ClickChild(Window(probe, QStringLiteral("TIMMainForm")), button, pid)) return {};
    }
    const QJsonObject probe =
        WaitProbe([&](const QJsonObject& p) { return !MainListRows(p, list).isEmpty(); });
    return MainListRows(probe, list);
  }
  static QString StatusHint(const QJsonObject& probe) {
    return Window(probe,
                  QStringLiteral("TIMMainForm"))[QStringLiteral("properties")][QStringLiteral("StatusHint")]
        .toString();
  }
};

// The stand-in killed: alice's lists keep their rows with everybody shown
// offline, and her status hint says that the connection is being
// restored. A new stand-in where the old one listened: her program logs in
// again by itself and the lists fill again, never empty meanwhile and
// never twice.
TEST_F(LostServer, ListsStayOfflineThenFillAgainFromTheNewLogin) {
  std::unique_ptr<DriverProcess> bob = StartBob();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const QStringList online{QStringLiteral("My Friends  [1/1]"), QStringLiteral("\u540c\u4e8b  [0/2]"),
                           QStringLiteral("Family  [0/0]")};
  const QStringList offline{QStringLiteral("My Friends  [0/1]"), QStringLiteral("\u540c\u4e8b  [0/2]"),
                            QStringLiteral("Family  [0/0]")};
  probe = WaitProbe([&](const QJsonObject& p) { return FriendRows(p) == online; });
  ASSERT_EQ(FriendRows(probe), online) << Text(probe);
  const QString lost = QStringLiteral("The connection to the server was lost.");
  EXPECT_FALSE(StatusHint(probe).contains(lost)) << Text(probe);

  KillServer();
  const auto lostShown = [&](const QJsonObject& p) {
    return p[QStringLiteral("loginState")].toInt() == 2 && FriendRows(p) == offline &&
           StatusHint(p).startsWith(lost);
  };
  probe = WaitProbe(lostShown);
  ASSERT_TRUE(lostShown(probe)) << Text(probe);
  const std::string window = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  EXPECT_TRUE(Screenshot(window, "IMMainForm-ConnectionLost"));
  // Every tab keeps its rows: the organisation counts only me online.
  const pid_t pid = palvo.Pid();
  EXPECT_EQ(TabRows({QStringLiteral("btnOrganizationTab")}, QStringLiteral("tvPubGroup"), pid),
            QStringList{QStringLiteral("Palvo Demo [1/12]")});
  EXPECT_EQ(TabRows({QStringLiteral("btnCrowdDiscussionTab")}, QStringLiteral("IMCrowdListBox"), pid),
            QStringList{QStringLiteral("Lunch club \u5348\u9910\u7fa4")});
  EXPECT_EQ(TabRows({QStringLiteral("btnMyDiscussion")}, QStringLiteral("IMDiscussionListBox"), pid),
            QStringList{QStringLiteral("Release plan")});
  EXPECT_EQ(TabRows({QStringLiteral("btnFriendsTab")}, QStringLiteral("lbFriends"), pid), offline);

  // Back: alice and bob log in again by themselves. Every snapshot on the
  // way lists the three groups once.
  ASSERT_TRUE(RestartServer());
  QStringList wrong;
  const auto back = [&](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    if (rows.size() != 3) wrong = rows;
    return p[QStringLiteral("loginState")].toInt() == 1 && rows == online && !StatusHint(p).contains(lost);
  };
  probe = WaitProbe(back);
  EXPECT_TRUE(back(probe)) << Text(probe) << bob->Transcript();
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(TabRows({QStringLiteral("btnOrganizationTab")}, QStringLiteral("tvPubGroup"), pid),
            QStringList{QStringLiteral("Palvo Demo [2/12]")});
  EXPECT_TRUE(Screenshot(window, "IMMainForm-ConnectionBack"));
  bob->Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The friends tab in a session of each language: from the first snapshot
// that lists the groups, every row reads "<name>  [<online>/<total>]", the
// default group's name in the session's language (it comes with the group
// list, already translated).
struct SessionLanguage {
  const char* locale;
  const char* defaultGroup;
};

class GroupNames : public GuiPresence, public ::testing::WithParamInterface<SessionLanguage> {};

TEST_P(GroupNames, EveryFriendsRowIsNamedFromTheFirstSnapshot) {
  setenv("LANG", GetParam().locale, 1);
  setenv("LC_ALL", GetParam().locale, 1);
  ASSERT_EQ(RunProgram({BinDir() + "/palvo-demo-seed", "alice", "alice-pw"}), 0);
  standin::ChildProcess& palvo = StartPalvo();
  const QJsonObject probe = WaitProbe([](const QJsonObject& p) { return !FriendRows(p).isEmpty(); });
  const QStringList rows = FriendRows(probe);
  ASSERT_EQ(rows.size(), 3) << Text(probe);
  static const QRegularExpression kNamed(QStringLiteral("^\\S.*  \\[\\d+/\\d+\\]$"));
  for (const QString& row : rows) EXPECT_TRUE(kNamed.match(row).hasMatch()) << row.toStdString();
  EXPECT_TRUE(rows[0].startsWith(QString::fromUtf8(GetParam().defaultGroup) + QStringLiteral("  [")))
      << Text(probe);
  EXPECT_EQ(rows.mid(1),
            (QStringList{QStringLiteral("\u540c\u4e8b  [0/2]"), QStringLiteral("Family  [0/0]")}));
  const std::string window = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  EXPECT_TRUE(Screenshot(window, std::string("FriendsTab-") + GetParam().locale));
  EXPECT_EQ(Terminate(palvo), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, GroupNames,
    ::testing::Values(SessionLanguage{"C.UTF-8", "My Friends"},
                      SessionLanguage{"zh_CN.UTF-8", "\xe6\x88\x91\xe7\x9a\x84\xe5\xa5\xbd\xe5\x8f\x8b"}),
    [](const ::testing::TestParamInfo<SessionLanguage>& info) {
      return info.index == 0 ? std::string("English") : std::string("Chinese");
    });

}  // namespace
}  // namespace e2e
