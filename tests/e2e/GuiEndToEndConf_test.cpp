// The real program under Xvfb with alice's conferences: the conferences tab
// lists the demo directory's two, alice enters one from its row's menu with
// the keyboard, which bob (a palvo-driver already in it) sees; her
// conference window opens with the subject as its caption, is covered while
// the conference's connection is lost and uncovered once she is back in,
// and Alt+F4 with Enter leaves the conference, which bob sees too; a
// conference she deletes from the tab leaves it, which bob hears of. In the
// conference, bob's text reaches her public chat, her reply typed there
// reaches bob, and bob's request for the presenter role shows in her system
// information with its agree and refuse links (she is the chair). Her
// member list shows bob with his test-pattern camera; she grants him the
// presenter role from his row's menu with the keyboard, and a click on his
// camera line opens his video in her window. As the presenter she shares her
// desktop, grants and withdraws bob's remote control and ends the share.

#include <QJsonArray>
#include <algorithm>
#include <thread>

#include "ConfChannelWords.h"
#include "GuiSession.h"

namespace e2e {
namespace {

const QString kWeekly = QStringLiteral("Weekly review 周会");
const QString kDesign = QStringLiteral("Design review");

class ConfTab : public GuiSession {
 protected:
  // The conference's sound comes with its entry.
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("audio");
    return roles;
  }
  static QJsonObject ConfWindow(const QJsonObject& probe) {
    return Window(probe, QStringLiteral("TConfMainForm"));
  }
  static QJsonValue ConfProperty(const QJsonObject& probe, const char* name) {
    return ConfWindow(probe)[QStringLiteral("properties")][QLatin1String(name)];
  }
  // The chat frame's rows of both views ("PublicView: ...", "SysInfoView: ...").
  static QStringList ChatRows(const QJsonObject& probe) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      const QJsonObject listed = list.toObject();
      if (listed[QStringLiteral("class")].toString() != QLatin1String("TConfChatFrame")) continue;
      QStringList rows;
      for (const QJsonValue& row : listed[QStringLiteral("rows")].toArray()) rows << row.toString();
      return rows;
    }
    return {};
  }
  static bool ChatShows(const QJsonObject& probe, const QString& view, const QString& text) {
    for (const QString& row : ChatRows(probe))
      if (row.startsWith(view + QStringLiteral(": ")) && row.contains(text)) return true;
    return false;
  }
  // Enters the conference from its row's menu and answers the no-disturb question.
  bool EnterFromTheTab(QJsonObject& probe, standin::ChildProcess& palvo, const QString& subject) {
    if (!RightClickRow(probe, subject, palvo.Pid())) return false;
    if (!HighlightMenuEntry(probe, QStringLiteral("ppConfList"), QStringLiteral("acEnterConf"))) return false;
    if (!m_x.Key({"Return"})) return false;
    probe = WaitProbe([](const QJsonObject& p) {
      return ConfProperty(p, "ConfID").toInteger() == 800 &&
             !Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
    });
    const QJsonObject question = Window(probe, QStringLiteral("TConfConfirmNoDisturbForm"));
    if (question.isEmpty() ||
        !ActivateWindow(XWindowOf(question, palvo.Pid()), QStringLiteral("TConfConfirmNoDisturbForm")))
      return false;
    if (!m_x.Key({"Return"})) return false;
    probe = WaitProbe([](const QJsonObject& p) {
      return Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
    });
    return Window(probe, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
  }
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

  // Her conference window, with the subject as its caption, and the
  // no-disturb question over it, answered with Enter.
  const auto opened = [](const QJsonObject& p) {
    return ConfProperty(p, "ConfID").toInteger() == 800 &&
           !Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty();
  };
  probe = WaitProbe(opened);
  ASSERT_TRUE(opened(probe)) << Text(probe);
  EXPECT_EQ(ConfWindow(probe)[QStringLiteral("title")].toString(), kWeekly);
  EXPECT_EQ(ConfProperty(probe, "MainLayout").toInt(), 0);
  const std::string question =
      XWindowOf(Window(probe, QStringLiteral("TConfConfirmNoDisturbForm")), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(question, QStringLiteral("TConfConfirmNoDisturbForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe(
      [](const QJsonObject& p) { return Window(p, QStringLiteral("TConfConfirmNoDisturbForm")).isEmpty(); });
  EXPECT_TRUE(Screenshot(XWindowOf(ConfWindow(probe), palvo.Pid()), "ConfMainForm-Standard"));

  // Her conference connection dropped (bob's stays): the overlay, until she is back in.
  int channel = -1;
  ASSERT_TRUE(m_server->WaitConnections("confstatus", [&](const auto&) {
    return (channel = conf::ChannelOf(*m_server, 5000000101, 800)) >= 0;
  }));
  ASSERT_TRUE(m_server->Command({{"cmd", "close"}, {"id", channel}})["ok"].Bool());
  // The overlay came (the probe may look only after she is back in) and went;
  // bob sees her come in again.
  const auto back = [](const QJsonObject& p) {
    return ConfProperty(p, "ConfID").toInteger() == 800 && ConfProperty(p, "Disconnections").toInt() == 1 &&
           !ConfProperty(p, "Disconnected").toBool();
  };
  probe = WaitProbe(back);
  EXPECT_TRUE(back(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(ConfWindow(probe), palvo.Pid()), "ConfMainForm-BackIn"));
  EXPECT_TRUE(bob.WaitNth("cb Conf.OnConfMemberEnter 20102 800 5000000101 ", 1)) << bob.Transcript();

  // Alt+F4 asks whether to leave; Enter says yes: bob sees her go.
  ASSERT_TRUE(ActivateWindow(XWindowOf(ConfWindow(probe), palvo.Pid()), QStringLiteral("TConfMainForm")))
      << Text(probe);
  const std::string exitPrefix = "cb Conf.OnConfMemberExit 20103 800 ";
  int exits = 0;
  for (int from = bob.Find(exitPrefix); from >= 0; from = bob.Find(exitPrefix, from + 1)) ++exits;
  ASSERT_TRUE(m_x.Key({"alt+F4"}));
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  ASSERT_FALSE(Window(probe, QStringLiteral("QMessageBox")).isEmpty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("QMessageBox")), palvo.Pid()),
                             QStringLiteral("QMessageBox")));
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([](const QJsonObject& p) { return ConfWindow(p).isEmpty(); });
  EXPECT_TRUE(ConfWindow(probe).isEmpty()) << Text(probe);
  const std::optional<std::string> exit = bob.WaitNth(exitPrefix, exits);
  ASSERT_TRUE(exit.has_value()) << bob.Transcript();
  EXPECT_EQ(exit->substr(exit->size() - 11), " 5000000101") << *exit;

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

TEST_F(ConfTab, ConferenceChatBetweenBobAndAliceAndBobsRequest) {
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
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 5000000101 ")) << bob.Transcript();

  // Bob's text: her public view lists it.
  bob.Command("ChatSendTextMessage 4 800 0 conf-chat-1 \"The slides are up\"");
  const auto shown = [](const QJsonObject& p) {
    return ChatShows(p, QStringLiteral("PublicView"), QStringLiteral("The slides are up"));
  };
  probe = WaitProbe(shown);
  ASSERT_TRUE(shown(probe)) << Text(probe);

  // Her reply: the public tab with the mouse, the text typed, Enter.
  ASSERT_TRUE(ActivateWindow(XWindowOf(ConfWindow(probe), palvo.Pid()), QStringLiteral("TConfMainForm")));
  ASSERT_TRUE(ClickChild(ConfWindow(probe), QStringLiteral("btnPublicChat"), palvo.Pid())) << Text(probe);
  probe = WaitProbe([](const QJsonObject& p) {
    return ConfWindow(p)[QStringLiteral("focus")].toString() == QLatin1String("SendEditor");
  });
  ASSERT_EQ(ConfWindow(probe)[QStringLiteral("focus")].toString(), QStringLiteral("SendEditor"))
      << Text(probe);
  ASSERT_TRUE(m_x.Type("thanks bob"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  EXPECT_TRUE(bob.WaitLine([](const std::string& line) {
    return line.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0 &&
           line.find("thanks bob") != std::string::npos;
  })) << bob.Transcript();

  // Bob applies for the presenter role: the request in her system view.
  bob.Command("ConfApplyPermission 1");
  const auto requested = [](const QJsonObject& p) {
    for (const QString& row : ChatRows(p))
      if (row.startsWith(QStringLiteral("SysInfoView: ")) && row.contains(QStringLiteral("Bob")) &&
          (row.contains(QStringLiteral("同意")) || row.contains(QStringLiteral("Agree"))))
        return true;
    return false;
  };
  probe = WaitProbe(requested);
  EXPECT_TRUE(requested(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(ConfWindow(probe), palvo.Pid()), "ConfMainForm-Chat"));
  EXPECT_EQ(Terminate(palvo), 0);
}

// Bob's camera comes through the stand-in's video relay.
class ConfMembers : public ConfTab {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("video");
    return roles;
  }
  // The member list's rows ("<name>  <device>...").
  static QStringList MemberRows(const QJsonObject& probe) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      const QJsonObject listed = list.toObject();
      if (listed[QStringLiteral("objectName")].toString() != QLatin1String("ConfUserListBox")) continue;
      QStringList rows;
      for (const QJsonValue& row : listed[QStringLiteral("rows")].toArray()) rows << row.toString();
      return rows;
    }
    return {};
  }
  static bool HasCell(const QJsonObject& probe) {
    for (const QJsonValue& child : ConfWindow(probe)[QStringLiteral("children")].toArray())
      if (child.toString().startsWith(QStringLiteral("TConfVideoFrame"))) return true;
    return false;
  }
};

TEST_F(ConfMembers, AliceSeesBobGrantsHimThePresenterRoleAndOpensHisCamera) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);

  // Bob comes in after her, with his test-pattern camera: his entry and his
  // cameras reach her on the conference's channel.
  setenv("PALVO_SYNTHETIC_CAMERAS", "Bob camera", 1);
  DriverProcess bob("bob");
  unsetenv("PALVO_SYNTHETIC_CAMERAS");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();

  // Her list: herself, the chair, and bob with his camera.
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = MemberRows(p);
    return rows.size() == 2 && rows.at(0).startsWith(QStringLiteral("Alice")) &&
           rows.at(1).startsWith(QStringLiteral("Bob")) && rows.at(1).contains(QStringLiteral("Bob camera"));
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);

  // Bob applies; with the keyboard she grants it from his row's menu.
  bob.Command("ConfApplyPermission 1");
  probe = WaitProbe([](const QJsonObject& p) {
    for (const QString& row : ChatRows(p))
      if (row.startsWith(QStringLiteral("SysInfoView: ")) && row.contains(QStringLiteral("Bob"))) return true;
    return false;
  });
  const QJsonObject window = ConfWindow(probe);
  const QJsonArray rect = window[QStringLiteral("rects")][QStringLiteral("ConfUserListBox")].toArray();
  const std::string id = XWindowOf(window, palvo.Pid());
  ASSERT_EQ(rect.size(), 4) << Text(probe);
  ASSERT_TRUE(ActivateWindow(id, QStringLiteral("TConfMainForm")));
  // Below the rows: the list takes the focus, nothing is pressed.
  ASSERT_TRUE(m_x.Click(id, rect[0].toInt() + 20, rect[1].toInt() + rect[3].toInt() - 6));
  ASSERT_TRUE(m_x.Key({"Down"}));
  ASSERT_TRUE(m_x.Key({"Down"}));
  ASSERT_TRUE(m_x.Key({"shift+F10"}));
  probe =
      WaitProbe([](const QJsonObject& p) { return !MenuEntries(p, QStringLiteral("ppChair")).isEmpty(); });
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppChair"), QStringLiteral("acChairGrantUserControl")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  EXPECT_TRUE(bob.WaitPrefix("cb Conf.OnConfPermissionGranted 20107 5000000102 1 3")) << bob.Transcript();

  // A click on his camera line (the second line of the list, 24 pixels each):
  // his video opens in a cell of her window (the first one takes the huge
  // area).
  probe = WaitProbe([](const QJsonObject& p) { return MenuEntries(p, QStringLiteral("ppChair")).isEmpty(); });
  ASSERT_FALSE(HasCell(probe)) << Text(probe);
  constexpr int kLineHeight = 24;
  ASSERT_TRUE(m_x.Click(id, rect[0].toInt() + 40, rect[1].toInt() + kLineHeight + kLineHeight / 2));
  probe = WaitProbe(HasCell);
  EXPECT_TRUE(HasCell(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(id, "ConfMainForm-Members"));
  EXPECT_EQ(Terminate(palvo), 0);
}

// Alice, the presenter, shares her desktop from the toolbar with the
// keyboard; bob's driver views it at the screen's size. Bob applies for
// remote control, she grants it from the sharing tool bar's menu, and his
// click reaches a test window on her display; she withdraws it and his next
// click does not arrive. She ends the share from the tool bar, bob hears of
// it, and her share area shows its welcome picture again.
class ConfShare : public ConfMembers {
 protected:
  static QJsonObject Bar(const QJsonObject& p) { return Window(p, QStringLiteral("TAppShareToolBarForm")); }
  static QString Focus(const QJsonObject& p, const QString& cls) {
    return Window(p, cls)[QStringLiteral("focus")].toString();
  }
  // Tab in the window of that class until the named control has the focus.
  bool TabTo(const QString& cls, const QString& name) const {
    for (int i = 0; i < 40; ++i) {
      const QJsonObject probe = Probe();
      if (Focus(probe, cls) == name) return true;
      const QString before = Focus(probe, cls);
      if (!m_x.Key({"Tab"})) return false;
      WaitProbe([&](const QJsonObject& p) { return Focus(p, cls) != before; },
                std::chrono::milliseconds(1500));
    }
    return Focus(Probe(), cls) == name;
  }
  // The driver's record of a left click at a screen point.
  static std::string ClickRecord(const std::string& device, int msg, int x, int y) {
    return "AppShareSendControlData \"" + device + "\" \"<TFadexAppShareControlData Msg='" +
           std::to_string(msg) + "' WParam='1' LParam='" + std::to_string((y << 16) | x) + "'/>\"";
  }
  // Opens the tool bar's remote-control menu with a click and chooses the entry.
  bool ChooseRemoteControlEntry(QJsonObject& probe, pid_t pid, const QString& entry) {
    probe = WaitProbe([](const QJsonObject& p) {
      return Bar(p)[QStringLiteral("rects")][QStringLiteral("btnRemoteControl")].isArray();
    });
    if (!ClickChild(Bar(probe), QStringLiteral("btnRemoteControl"), pid)) return false;
    if (!HighlightMenuEntry(probe, QStringLiteral("ppRemoteControl"), entry)) return false;
    return m_x.Key({"Return"});
  }
};

TEST_F(ConfShare, AlicePresentsGrantsAndWithdrawsControlAndStops) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();

  // The chair's grant makes her the presenter; she shares from the toolbar.
  ASSERT_EQ(m_server
                ->Command({{"cmd", "grant_permission"},
                           {"conf_id", 800},
                           {"user_id", static_cast<std::int64_t>(5000000101)},
                           {"type", 1},
                           {"status", 3}})["sent"]
                .Int(),
            1);
  probe = WaitProbe([](const QJsonObject& p) {
    return ChatShows(p, QStringLiteral("SysInfoView"), QStringLiteral("您现在成为主讲人")) ||
           ChatShows(p, QStringLiteral("SysInfoView"), QStringLiteral("You are now the presenter"));
  });
  ASSERT_TRUE(ActivateWindow(XWindowOf(ConfWindow(probe), palvo.Pid()), QStringLiteral("TConfMainForm")));
  ASSERT_TRUE(TabTo(QStringLiteral("TConfMainForm"), QStringLiteral("btnAppShare"))) << Text(Probe());
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe(
      [](const QJsonObject& p) { return !Window(p, QStringLiteral("TAppShareSelectAppForm")).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("TAppShareSelectAppForm")), palvo.Pid()),
                             QStringLiteral("TAppShareSelectAppForm")));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto barShown = [](const QJsonObject& p) {
    return !Bar(p).isEmpty() && Bar(p)[QStringLiteral("y")].toInt() == 0;
  };
  probe = WaitProbe(barShown);
  ASSERT_TRUE(barShown(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "AppShare-Presenting"));

  // Bob views it: his surface has the screen's size.
  const std::optional<std::string> created =
      bob.WaitPrefix("cb AppShare.OnAppShareCreated 21028 4 800 5000000101 \"");
  ASSERT_TRUE(created.has_value()) << bob.Transcript();
  const std::string device =
      created->substr(created->find('"') + 1, created->rfind('"') - created->find('"') - 1);
  bob.Command("view 21");
  bob.Command("AppShareStartView 4 800 5000000101 \"" + device + "\" 21");
  const std::optional<std::string> window = bob.WaitPrefix("cb Video.OnVideoWindowSet 20508 ");
  ASSERT_TRUE(window.has_value()) << bob.Transcript();
  const std::string surface = std::to_string(std::stoull(window->substr(window->rfind(' ') + 1), nullptr, 0));
  const std::string answer = "surface " + surface + " ";
  std::optional<std::string> line;
  for (int i = 0; i < 200; ++i) {
    const auto asked = std::count_if(bob.Lines().begin(), bob.Lines().end(),
                                     [&](const std::string& l) { return l.rfind(answer, 0) == 0; });
    bob.Command("surface " + surface);
    line = bob.WaitNth(answer, static_cast<int>(asked));
    if (line && line->rfind(answer + "1280 1024 ", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(line && line->rfind(answer + "1280 1024 ", 0) == 0) << bob.Transcript();

  // Remote control: bob applies, she grants it from the tool bar's menu.
  const auto [eventPid, events] = m_x.StartEventWindow(100, 300, 300, 200, 0x3366cc);
  ASSERT_GT(eventPid, 0) << m_x.Error();
  bob.Command("ConfApplyPermission 4");
  probe = WaitProbe([](const QJsonObject& p) {
    return Bar(p)[QStringLiteral("labels")][QStringLiteral("lblAppShare")].toString().contains(
        QStringLiteral("Bob"));
  });
  ASSERT_TRUE(ChooseRemoteControlEntry(probe, palvo.Pid(), QStringLiteral("acAcceptUser5000000102")))
      << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfPermissionGranted 20107 5000000102 4 3")) << bob.Transcript();
  bob.Command(ClickRecord(device, 513, 250, 400));
  bob.Command(ClickRecord(device, 514, 250, 400));
  std::string input;
  do {
    input = palvotest::XSession::ReadLine(events);
  } while (input.rfind("motion", 0) == 0);
  EXPECT_EQ(input.rfind("press 1 ", 0), 0u) << input;

  // Withdrawn: his next click does not arrive.
  probe = Probe();
  ASSERT_TRUE(ChooseRemoteControlEntry(probe, palvo.Pid(), QStringLiteral("acCancelRemoteControl")))
      << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfPermissionGranted 20107 5000000102 4 1")) << bob.Transcript();
  bob.Command(ClickRecord(device, 513, 260, 420));
  bob.Command(ClickRecord(device, 514, 260, 420));
  for (input = palvotest::XSession::ReadLine(events, std::chrono::seconds(3)); !input.empty();
       input = palvotest::XSession::ReadLine(events, std::chrono::seconds(3)))
    EXPECT_NE(input.rfind("press", 0), 0u) << input;
  close(events);

  // She ends the share from the tool bar; bob hears of it.
  probe = Probe();
  ASSERT_TRUE(ActivateWindow(XWindowOf(Bar(probe), palvo.Pid()), QStringLiteral("TAppShareToolBarForm")));
  ASSERT_TRUE(TabTo(QStringLiteral("TAppShareToolBarForm"), QStringLiteral("btnStopAppShare")))
      << Text(Probe());
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("QMessageBox")), palvo.Pid()),
                             QStringLiteral("QMessageBox")));
  ASSERT_TRUE(m_x.Key({"Return"}));
  EXPECT_TRUE(bob.WaitPrefix("cb AppShare.OnAppShareDestroyed 21029 \"" + device + "\"")) << bob.Transcript();
  const auto welcome = [](const QJsonObject& p) {
    return Bar(p).isEmpty() &&
           ConfWindow(p)[QStringLiteral("children")].toArray().contains(QStringLiteral("AppShareWelcome"));
  };
  probe = WaitProbe(welcome);
  EXPECT_TRUE(welcome(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
