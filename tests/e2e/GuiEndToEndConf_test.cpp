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
// camera line opens his video in her window, where its cell shows his live
// camera at its aspect ratio. A conference made in the create form from the
// main window, bob picked by keyboard, invites him and opens with its
// subject. The toolbar's file button opens the conference's files: bob's
// upload downloaded, hers uploaded and downloaded by bob, his rename and
// deletion followed. Given the presenter role, alice writes a vote in the
// toolbar's vote area, starts it, sees bob's answer counted, stops and
// publishes it; she answers bob's vote in her questionnaire. As the
// presenter she shares her
// desktop, grants and withdraws bob's remote control and ends the share.
// Bob's whiteboard shows on her canvas with his stroke, and the stroke she
// drags there reaches him. Bob's shared 3-page document shows in her
// document tab with its three thumbnails at "1/3", and "2/3" once bob turns
// it to page 2 for everybody.
// As the chair she sets the recording's smoothness
// and folder in the recording settings, where a local recording from the
// title bar then lands, calls a number dialled on the call-out window's pad
// into the conference, hides a ringing call-out and hangs it up, and in the
// VOD manager plays her recording and deletes it.

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "ConfChannelWords.h"
#include "DocFixtures.h"
#include "GuiConfSession.h"

namespace e2e {
namespace {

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
  std::unique_ptr<DriverProcess> bob = BobInConference();
  ASSERT_FALSE(HasFailure()) << bob->Transcript();

  // Her list: herself, the chair, and bob with his camera.
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = MemberRows(p);
    return rows.size() == 2 && rows.at(0).startsWith(QStringLiteral("Alice")) &&
           rows.at(1).startsWith(QStringLiteral("Bobby(Bob Wang)")) &&
           rows.at(1).contains(QStringLiteral("Bob camera"));
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);

  // Bob applies; with the keyboard she grants it from his row's menu.
  bob->Command("ConfApplyPermission 1");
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
  EXPECT_TRUE(bob->WaitPrefix("cb Conf.OnConfPermissionGranted 20107 5000000102 1 3")) << bob->Transcript();

  // A click on his camera line (the second line of the list, 24 pixels each):
  // his video opens in a cell of her window (the first one takes the huge
  // area).
  probe = WaitProbe([](const QJsonObject& p) { return MenuEntries(p, QStringLiteral("ppChair")).isEmpty(); });
  ASSERT_FALSE(HasCell(probe)) << Text(probe);
  constexpr int kLineHeight = 24;
  ASSERT_TRUE(m_x.Click(id, rect[0].toInt() + 40, rect[1].toInt() + kLineHeight + kLineHeight / 2));
  probe = WaitProbe(HasCell);
  EXPECT_TRUE(HasCell(probe)) << Text(probe);

  // The cell shows his live camera: its frames keep coming, drawn at the
  // camera's aspect ratio (a pixel of rounding either way).
  constexpr qint64 kBob = 5000000102;
  const auto live = [&](int after) {
    return [after](const QJsonObject& p) {
      const auto cell = Cell(p, kBob);
      return cell.count("frames") != 0 && cell.at("frames").first > after && cell.at("video").first > 0 &&
             cell.at("picture").first > 0;
    };
  };
  probe = WaitProbe(live(0));
  ASSERT_TRUE(live(0)(probe)) << Text(probe);
  const int painted = Cell(probe, kBob).at("frames").first;
  probe = WaitProbe(live(painted + 10));
  ASSERT_TRUE(live(painted + 10)(probe)) << Text(probe);
  const auto [videoWidth, videoHeight] = Cell(probe, kBob).at("video");
  const auto [pictureWidth, pictureHeight] = Cell(probe, kBob).at("picture");
  EXPECT_NEAR(static_cast<double>(pictureWidth) * videoHeight / videoWidth, pictureHeight, 1.0)
      << videoWidth << "x" << videoHeight << " drawn as " << pictureWidth << "x" << pictureHeight;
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

// A whiteboard of the conference between alice's window and bob's driver
// over the real whiteboard module and the stand-in's whiteboard role.
class ConfWhiteboard : public ConfTab {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("file");
    roles.push_back("whiteboard");
    return roles;
  }
  // The whiteboard view inside her conference window, by its whiteboard id.
  static QJsonObject BoardFrame(const QJsonObject& probe, const QString& board) {
    for (const QJsonValue& frame : ConfWindow(probe)[QStringLiteral("frames")].toArray()) {
      const QJsonObject view = frame.toObject();
      if (view[QStringLiteral("class")].toString() == QLatin1String("TWBCanvasDataViewFrame") &&
          view[QStringLiteral("properties")][QStringLiteral("WBoardID")].toString() == board)
        return view;
    }
    return {};
  }
};

TEST_F(ConfWhiteboard, BobsBoardOnAlicesCanvasAndHerStrokeAtBob) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfServerConnected 20118")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 5000000101 ")) << bob.Transcript();

  // Bob's new whiteboard, turned to its first page for everybody: her tab shows it.
  bob.Command("WBoardCreateBlank 4 800 1");
  const auto created = bob.WaitPrefix("cb WBoard.OnWBoardBlankCreated 21022 4 800 ");
  ASSERT_TRUE(created) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*created);
  ASSERT_EQ(fields.size(), 7u) << *created;
  const QString board = QString::fromStdString(fields[5]);
  bob.Command("WBoardActivePage 5000000102 " + fields[5] + " 1 0 true");
  // Her tool bar's whiteboard button shows the whiteboard area.
  ASSERT_TRUE(ActivateWindow(XWindowOf(ConfWindow(probe), palvo.Pid()), QStringLiteral("TConfMainForm")));
  ASSERT_TRUE(ClickChild(ConfWindow(probe), QStringLiteral("btnWBoard"), palvo.Pid())) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return !BoardFrame(p, board).isEmpty(); });
  ASSERT_FALSE(BoardFrame(probe, board).isEmpty()) << Text(probe);

  // Bob's stroke reaches her canvas.
  bob.Command("WBoardAppendData " + fields[5] +
              " 1 B1 \"<TFreedomLineMeta ID='B1'><Points>40 40 200 160 360 60</Points>"
              "<Pen Color='-16776961' Width='6'/></TFreedomLineMeta>\" false");
  const auto drawn = [&](const QJsonObject& p) {
    return BoardFrame(p, board)[QStringLiteral("properties")][QStringLiteral("MetaCount")].toInt() >= 1;
  };
  probe = WaitProbe(drawn);
  ASSERT_TRUE(drawn(probe)) << Text(probe);

  // She draws over her canvas with the mouse: bob prints her stroke.
  const QJsonObject window = ConfWindow(probe);
  const QJsonArray canvas = window[QStringLiteral("rects")][QStringLiteral("WBCanvas")].toArray();
  ASSERT_EQ(canvas.size(), 4) << Text(probe);
  const std::string id = XWindowOf(window, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(id, QStringLiteral("TConfMainForm")));
  std::vector<std::pair<int, int>> path;
  const int x0 = canvas[0].toInt() + canvas[2].toInt() / 4;
  const int y0 = canvas[1].toInt() + canvas[3].toInt() / 3;
  for (int i = 0; i <= 40; ++i) path.emplace_back(x0 + i * 4, y0 + (i % 10) * 3);
  ASSERT_TRUE(m_x.Drag(id, path));
  EXPECT_TRUE(bob.WaitLine([&](const std::string& line) {
    return line.rfind("cb WBoard.fnOnWBoardDataAppend 20202 \"" + fields[5] + "\"", 0) == 0 &&
           line.find("TFreedomLineMeta") != std::string::npos;
  })) << bob.Transcript();
  probe = WaitProbe([&](const QJsonObject& p) {
    return BoardFrame(p, board)[QStringLiteral("properties")][QStringLiteral("MetaCount")].toInt() >= 2;
  });
  EXPECT_TRUE(Screenshot(id, "ConfMainForm-Whiteboard"));
  EXPECT_EQ(Terminate(palvo), 0);
}

// A document bob shares from his driver: converted once on his side (one
// LibreOffice run), its pages uploaded to the stand-in's file store and
// downloaded by her program from the nginx that serves it.
class ConfDocument : public ConfWhiteboard {
 protected:
  void SetUp() override {
    ConfWhiteboard::SetUp();
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(ServeFileStore());
  }
  // Her view of the board once it shows as a document.
  static QJsonObject DocumentFrame(const QJsonObject& probe, const QString& board) {
    const QJsonObject view = BoardFrame(probe, board);
    return view[QStringLiteral("properties")][QStringLiteral("IsDocument")].toBool() ? view : QJsonObject();
  }
  static QJsonValue DocumentProperty(const QJsonObject& probe, const QString& board, const char* name) {
    return DocumentFrame(probe, board)[QStringLiteral("properties")][QLatin1String(name)];
  }
};

TEST_F(ConfDocument, BobsDocumentShowsItsThumbnailsAndFollowsHisPage) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfServerConnected 20118")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 5000000101 ")) << bob.Transcript();

  // Bob shares three pages; his conversion ends before she looks.
  const std::filesystem::path document = std::filesystem::path(std::getenv("HOME")) / "plan.docx";
  ASSERT_TRUE(palvo::docfixtures::WriteDocx(document.string(), 3));
  bob.Command("WBoardCreateDocShare 4 800 " + document.string() + " true");
  const auto created = bob.WaitPrefix("cb WBoard.OnWBoardDocShareCreated 21024 4 800 ");
  ASSERT_TRUE(created) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*created);
  ASSERT_GT(fields.size(), 5u) << *created;
  const QString board = QString::fromStdString(fields[5]);
  ASSERT_TRUE(
      bob.WaitPrefix("cb WBoard.fnOnWBoardPrintEnd 20212 \"" + fields[5] + "\" 0", std::chrono::seconds(120)))
      << bob.Transcript();

  // Her tool bar's document button shows the document area at the first
  // page, the three thumbnails with their pictures.
  ASSERT_TRUE(ActivateWindow(XWindowOf(ConfWindow(probe), palvo.Pid()), QStringLiteral("TConfMainForm")));
  ASSERT_TRUE(ClickChild(ConfWindow(probe), QStringLiteral("btnDocShare"), palvo.Pid())) << Text(probe);
  const auto firstPage = [&](const QJsonObject& p) {
    return DocumentProperty(p, board, "ThumbPictures").toInt() == 3 &&
           DocumentProperty(p, board, "PageText").toString() == QLatin1String("1/3");
  };
  probe = WaitProbe(firstPage);
  ASSERT_TRUE(firstPage(probe)) << Text(probe);
  // Her page bar's button opens the thumbnail column: a row a page.
  ASSERT_TRUE(ClickChild(ConfWindow(probe), QStringLiteral("btnPageList"), palvo.Pid())) << Text(probe);
  const auto thumbnails = [](const QJsonObject& p) {
    for (const QJsonValue& list : ConfWindow(p)[QStringLiteral("lists")].toArray())
      if (list[QStringLiteral("class")].toString() == QLatin1String("TWBPageThumbListBox"))
        return list[QStringLiteral("rows")].toArray() == QJsonArray{"1", "2", "3"};
    return false;
  };
  probe = WaitProbe(thumbnails);
  ASSERT_TRUE(thumbnails(probe)) << Text(probe);

  // Choosing an area of her own she stopped following the host; made the
  // presenter she follows again and tells the others her page.
  const auto granted = m_server->Command({{"cmd", "grant_permission"},
                                          {"conf_id", 800.0},
                                          {"user_id", 5000000101.0},
                                          {"type", 1.0},
                                          {"status", 3.0}});
  ASSERT_EQ(granted["sent"].Int(), 1) << granted["error"].Str();
  ASSERT_TRUE(bob.WaitPrefix("cb WBoard.fnOnWBoardPageActive 20206 0 \"" + fields[5] + "\" 1 "))
      << bob.Transcript();

  // Bob turns to page 2 for everybody: she follows.
  bob.Command("WBoardActivePage 5000000102 " + fields[5] + " 2 0 true");
  const auto secondPage = [&](const QJsonObject& p) {
    return DocumentProperty(p, board, "PageText").toString() == QLatin1String("2/3");
  };
  probe = WaitProbe(secondPage);
  ASSERT_TRUE(secondPage(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(XWindowOf(ConfWindow(probe), palvo.Pid()), "ConfMainForm-Document"));
  EXPECT_EQ(Terminate(palvo), 0);
}

// A new conference from the main window's create button, by keyboard: the
// subject typed, bob picked in the form's contact tree and added, Enter;
// bob is invited and her conference window opens with the subject.
TEST_F(ConfTab, CreatedFromTheMainWindowWithBobChosenInTheContactTree) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const QString main = QStringLiteral("TIMMainForm");
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, main), palvo.Pid()), main)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, main, QStringLiteral("btnCreateConf"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const QString form = QStringLiteral("TCreateConfForm");
  probe = WaitProbe(
      [&](const QJsonObject& p) { return HasChild(Window(p, form), QStringLiteral("tvSelUsers")); });
  const std::string window = XWindowOf(Window(probe, form), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(window, form)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("edtSubject"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Budget talk")) << Text(probe);

  // The filter shortens the tree; his name typed in the tree picks his node.
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("edtFilter"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("tvSelUsers"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("btnAdd"))) << Text(probe);
  const auto chosen = [&](const QJsonObject& p) {
    for (const QJsonValue& list : Window(p, form)[QStringLiteral("lists")].toArray())
      if (list[QStringLiteral("class")].toString() == QLatin1String("TNormalUserListBox"))
        for (const QJsonValue& row : list[QStringLiteral("rows")].toArray())
          if (row.toString().startsWith(QStringLiteral("Bob"))) return true;
    return false;
  };
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe(chosen);
  ASSERT_TRUE(chosen(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "CreateConfForm-Bob"));

  // Enter creates it (the tree takes Enter for itself): bob is invited,
  // her window opens with the subject.
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("btnOk"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto invited = bob.WaitPrefix("cb Group.OnGroupUserInvite 21011 4 ");
  ASSERT_TRUE(invited) << Text(Probe());
  EXPECT_NE(invited->find("Budget talk"), std::string::npos) << *invited;
  probe = WaitProbe([](const QJsonObject& p) {
    return ConfWindow(p)[QStringLiteral("title")].toString() == QLatin1String("Budget talk");
  });
  EXPECT_EQ(ConfWindow(probe)[QStringLiteral("title")].toString(), QStringLiteral("Budget talk"))
      << Text(probe);
  EXPECT_TRUE(Window(probe, form).isEmpty()) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// The conference's files travel through the stand-in's file relay into
// its store, which nginx serves for downloads.
class ConfFileManager : public ConfTab {
 protected:
  void SetUp() override {
    ConfTab::SetUp();
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(ServeFileStore());
    // The files of both users, under the test's HOME, which the teardown removes.
    m_files = std::filesystem::path(std::getenv("HOME")) / "conf-files";
    std::filesystem::create_directories(m_files);
  }
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("file");
    return roles;
  }
  static QJsonObject FileWindow(const QJsonObject& probe) {
    return Window(probe, QStringLiteral("TConfFileMgrForm"));
  }
  // The listed files ("<name>|<uploader>|<status>|<percent>").
  static QStringList Files(const QJsonObject& probe) {
    QStringList rows;
    for (const QJsonValue& row :
         FileWindow(probe)[QStringLiteral("properties")][QStringLiteral("Files")].toArray())
      rows << row.toString();
    return rows;
  }
  // The fields of the file's row; empty when it is not listed.
  static QStringList FileRow(const QJsonObject& probe, const QString& name) {
    for (const QString& row : Files(probe))
      if (row.section(QLatin1Char('|'), 0, 0) == name) return row.split(QLatin1Char('|'));
    return {};
  }
  static bool Listed(const QJsonObject& probe, const QString& name, const QString& status) {
    const QStringList row = FileRow(probe, name);
    return row.size() == 4 && row.at(2) == status;
  }
  std::filesystem::path WriteFile(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = m_files / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path m_files;
};

TEST_F(ConfFileManager, AliceAndBobShareFilesThroughHerConferenceFileManager) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ConfEnter 800");
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfEnter 20101 800 ")) << bob.Transcript();
  // Bob's agenda is in the conference before alice comes.
  const std::string agendaText = "1. Figures\n2. Hiring\n3. Next steps\n";
  const std::filesystem::path agenda = WriteFile("agenda.txt", agendaText);
  bob.Command("FileTransUploadFile 4 800 \"<file id='bob-agenda' name='" + agenda.string() + "'/>\"");
  ASSERT_TRUE(bob.WaitPrefix("cb FileTrans.OnGroupFileAdded 21018 4 800 ")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);

  // The toolbar's file button, by keyboard, opens the file manager with bob's file.
  const std::string conf = XWindowOf(ConfWindow(probe), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(conf, QStringLiteral("TConfMainForm"))) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TConfMainForm"), QStringLiteral("btnFileMgr")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto agendaListed = [](const QJsonObject& p) {
    return Listed(p, QStringLiteral("agenda.txt"), QStringLiteral("ftsIdle"));
  };
  probe = WaitProbe(agendaListed);
  ASSERT_TRUE(agendaListed(probe)) << Text(probe);
  const std::string files = XWindowOf(FileWindow(probe), palvo.Pid());
  const QString form = QStringLiteral("TConfFileMgrForm");

  // Downloaded into the folder she chooses, from the row's menu: byte-identical.
  ASSERT_TRUE(ActivateWindow(files, form)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("lvFiles"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Home"}));
  ASSERT_TRUE(OpenMenuByKey(probe, QStringLiteral("ppConfFiles"), "Menu")) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppConfFiles"), QStringLiteral("acDownloadFile")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  std::filesystem::create_directories(m_files / "alice");
  const std::filesystem::path copy = m_files / "alice" / "agenda.txt";
  ASSERT_TRUE(AnswerFileDialog(probe, palvo.Pid(), copy.string())) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return agendaListed(p) && Contents(copy) == agendaText; });
  EXPECT_EQ(Contents(copy), agendaText);

  // Her minutes through the upload button's menu and the open dialog: bob
  // gets the file and downloads it byte-identical.
  const std::string minutesText(100000, 'm');
  const std::filesystem::path minutes = WriteFile("minutes.txt", minutesText);
  ASSERT_TRUE(ActivateWindow(files, form)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, form, QStringLiteral("btnUpload"))) << Text(probe);
  ASSERT_TRUE(OpenMenuByKey(probe, QStringLiteral("ppUpload"), "space")) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppUpload"), QStringLiteral("acUploadFile")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  ASSERT_TRUE(AnswerFileDialog(probe, palvo.Pid(), minutes.string())) << Text(probe);
  const auto added = bob.WaitLine([](const std::string& line) {
    return line.rfind("cb FileTrans.OnGroupFileAdded 21018 4 800 ", 0) == 0 &&
           line.find("name='minutes.txt'") != std::string::npos;
  });
  ASSERT_TRUE(added) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*added);
  ASSERT_EQ(fields.size(), 6u) << *added;
  std::smatch id;
  std::smatch url;
  ASSERT_TRUE(std::regex_search(fields[5], id, std::regex("id='([^']+)'"))) << fields[5];
  ASSERT_TRUE(std::regex_search(fields[5], url, std::regex("url='([^']+)'"))) << fields[5];
  EXPECT_NE(fields[5].find("uploader='5000000101'"), std::string::npos) << fields[5];
  const std::filesystem::path bobsCopy = m_files / "bob-minutes.txt";
  bob.Command("FileTransDownloadFile \"" + url[1].str() + "\" " + id[1].str() + " \"" + bobsCopy.string() +
              "\" 1");
  EXPECT_TRUE(bob.WaitPrefix("cb FileTrans.OnFileTransEnd 21106 \"" + id[1].str() + "\""))
      << bob.Transcript();
  EXPECT_EQ(Contents(bobsCopy), minutesText);
  probe = WaitProbe([](const QJsonObject& p) {
    return Listed(p, QStringLiteral("minutes.txt"), QStringLiteral("ftsIdle"));
  });
  EXPECT_TRUE(Listed(probe, QStringLiteral("minutes.txt"), QStringLiteral("ftsIdle"))) << Text(probe);
  EXPECT_TRUE(Screenshot(files, "ConfFileMgrForm-Shared"));

  // Bob renames, then deletes his file: her list follows.
  bob.Command("FileTransRenameGroupFile 4 800 bob-agenda plan.txt");
  probe = WaitProbe([](const QJsonObject& p) { return !FileRow(p, QStringLiteral("plan.txt")).isEmpty(); });
  EXPECT_TRUE(FileRow(probe, QStringLiteral("agenda.txt")).isEmpty()) << Text(probe);
  EXPECT_FALSE(FileRow(probe, QStringLiteral("plan.txt")).isEmpty()) << Text(probe);
  bob.Command("FileTransDeleteGroupFile 4 800 bob-agenda");
  probe = WaitProbe([](const QJsonObject& p) { return FileRow(p, QStringLiteral("plan.txt")).isEmpty(); });
  EXPECT_EQ(Files(probe).size(), 1) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// Votes travel through the conference module's vote strategy and the vote
// module to the stand-in's vote server.
class ConfVotes : public ConfTab {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("vote");
    return roles;
  }
  // The vote list's rows ("<subject>|<status>").
  static QStringList VoteRows(const QJsonObject& probe) {
    for (const QJsonValue& list : ConfWindow(probe)[QStringLiteral("lists")].toArray()) {
      const QJsonObject listed = list.toObject();
      if (listed[QStringLiteral("class")].toString() != QLatin1String("TVoteListFrame")) continue;
      QStringList rows;
      for (const QJsonValue& row : listed[QStringLiteral("rows")].toArray()) rows << row.toString();
      return rows;
    }
    return {};
  }
  static bool VoteListed(const QJsonObject& probe, const QString& subject, int status) {
    return VoteRows(probe).contains(subject + QLatin1Char('|') + QString::number(status));
  }
  // A text as a quoted argument of a driver command.
  static std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
      if (c == '\r') {
        escaped += "\\r";
      } else if (c == '\n') {
        escaped += "\\n";
      } else {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
      }
    }
    return escaped;
  }
  // The vote list's action by its tool bar button, by keyboard: Tab to
  // the button ("btn" and the action's name), Space.
  bool VoteAction(QJsonObject& probe, const std::string& conf, const QString& action) {
    return ActivateWindow(conf, QStringLiteral("TConfMainForm")) &&
           PressUntilFocus(probe, QStringLiteral("TConfMainForm"), QStringLiteral("btn") + action.mid(2)) &&
           m_x.Key({"space"});
  }
};

TEST_F(ConfVotes, AliceAsPresenterRunsAVoteFromTheToolbarThatBobAnswers) {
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

  // The presenter role, as a chair's grant brings it.
  const auto granted = m_server->Command({{"cmd", "grant_permission"},
                                          {"conf_id", 800.0},
                                          {"user_id", 5000000101.0},
                                          {"type", 1.0},
                                          {"status", 3.0}});
  ASSERT_EQ(granted["sent"].Int(), 1) << granted["error"].Str();

  // "Vote" on the toolbar shows the vote list once the role has come.
  const QString confClass = QStringLiteral("TConfMainForm");
  const std::string conf = XWindowOf(ConfWindow(probe), palvo.Pid());
  const auto listShown = [](const QJsonObject& p) {
    return HasChild(ConfWindow(p), QStringLiteral("btnVoteNew"));
  };
  for (int i = 0; i < 3 && !listShown(probe); ++i) {
    ASSERT_TRUE(ActivateWindow(conf, confClass)) << Text(probe);
    ASSERT_TRUE(PressUntilFocus(probe, confClass, QStringLiteral("btnVote"))) << Text(probe);
    ASSERT_TRUE(m_x.Key({"space"}));
    probe = WaitProbe(listShown, std::chrono::seconds(5));
  }
  ASSERT_TRUE(listShown(probe)) << Text(probe);

  // A vote of two questions in the editor, by keyboard.
  ASSERT_TRUE(PressUntilFocus(probe, confClass, QStringLiteral("btnVoteNew"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const QString editor = QStringLiteral("TVoteEditForm");
  probe = WaitProbe([&](const QJsonObject& p) { return !Window(p, editor).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, editor), palvo.Pid()), editor)) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, editor, QStringLiteral("edtVoteTitle"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Team lunch")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, editor, QStringLiteral("memQuestions"))) << Text(probe);
  // Line by line: xdotool types a line break as a key Qt takes for no text.
  for (const char* line :
       {"Where shall we eat?", "Noodles", "Pizza", "", "What to drink?[&]", "Tea", "Juice"})
    ASSERT_TRUE((*line == '\0' || TypeAndWait(probe, line)) && PressAndWait(probe, {"Return"}))
        << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Water")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, editor, QStringLiteral("btnOk"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto created = bob.WaitPrefix("cb Vote.OnVoteCreated 21401 ");
  ASSERT_TRUE(created) << bob.Transcript();
  const std::vector<std::string> fields = Fields(*created);
  ASSERT_EQ(fields.size(), 8u) << *created;
  EXPECT_EQ(fields[4], "Team lunch");
  const std::string voteId = fields[3];
  std::vector<std::string> questions;
  const std::regex questionId("QuestionID=\"([0-9A-F-]+)\"");
  for (auto it = std::sregex_iterator(fields[7].begin(), fields[7].end(), questionId);
       it != std::sregex_iterator(); ++it)
    questions.push_back((*it)[1].str());
  ASSERT_EQ(questions.size(), 2u) << fields[7];
  probe = WaitProbe([](const QJsonObject& p) { return VoteListed(p, QStringLiteral("Team lunch"), 1); });
  ASSERT_TRUE(VoteListed(probe, QStringLiteral("Team lunch"), 1)) << Text(probe);

  // Started from the list's popup; bob's answer is counted in her results.
  ASSERT_TRUE(VoteAction(probe, conf, QStringLiteral("acVoteStart"))) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Vote.OnVoteStatusChanged 21404 \"" + voteId + "\" 2")) << bob.Transcript();
  bob.Command("VoteSendAnswer " + voteId + " \"<TVoteAnswerList><TVoteAnswer AnswerChar='A' QuestionID='" +
              questions[0] + "'/><TVoteAnswer AnswerChar='AC' QuestionID='" + questions[1] +
              "'/></TVoteAnswerList>\"");
  ASSERT_TRUE(VoteAction(probe, conf, QStringLiteral("acVoteViewResult"))) << Text(probe);
  const auto counted = [](const QJsonObject& p) {
    static const QRegularExpression numbers(QStringLiteral("(\\d+)\\D+(\\d+)"));
    for (const QJsonValue& list : ConfWindow(p)[QStringLiteral("lists")].toArray()) {
      if (list[QStringLiteral("class")].toString() != QLatin1String("TVotePublishingFrame")) continue;
      for (const QJsonValue& row : list[QStringLiteral("rows")].toArray()) {
        const QRegularExpressionMatch match = numbers.match(row.toString());
        if (match.hasMatch() && match.captured(2) == QLatin1String("1")) return true;
      }
    }
    return false;
  };
  probe = WaitProbe(counted);
  EXPECT_TRUE(counted(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(conf, "ConfMainForm-VoteResults"));

  // Stopped and published: bob sees each status.
  ASSERT_TRUE(VoteAction(probe, conf, QStringLiteral("acVoteStop"))) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Vote.OnVoteStatusChanged 21404 \"" + voteId + "\" 3")) << bob.Transcript();
  probe = WaitProbe([](const QJsonObject& p) { return VoteListed(p, QStringLiteral("Team lunch"), 3); });
  ASSERT_TRUE(VoteAction(probe, conf, QStringLiteral("acVotePublish"))) << Text(probe);
  EXPECT_TRUE(bob.WaitPrefix("cb Vote.OnVoteStatusChanged 21404 \"" + voteId + "\" 4")) << bob.Transcript();
  probe = WaitProbe([](const QJsonObject& p) { return VoteListed(p, QStringLiteral("Team lunch"), 4); });
  EXPECT_TRUE(VoteListed(probe, QStringLiteral("Team lunch"), 4)) << Text(probe);

  // Bob's own vote with the same questions, started: her questionnaire
  // shows; she ticks the first choice of each question and submits.
  bob.Command("VoteCreate bob-vote \"Bob's lunch\" 1 2 \"" + Escaped(fields[7]) + "\"");
  bob.Command("VoteChangeStatus bob-vote 2");
  const auto questionnaire = [&](const QJsonObject& p) {
    return VoteListed(p, QStringLiteral("Bob's lunch"), 2) &&
           HasChild(ConfWindow(p), QStringLiteral("sbxView"));
  };
  probe = WaitProbe(questionnaire);
  ASSERT_TRUE(questionnaire(probe)) << Text(probe) << bob.Transcript();
  ASSERT_TRUE(ActivateWindow(conf, confClass)) << Text(probe);
  for (const char* tick : {"TVoteRadioButton", "TVoteCheckBox"}) {
    ASSERT_TRUE(PressUntilFocus(probe, confClass, QLatin1String(tick))) << Text(probe);
    ASSERT_TRUE(PressAndWait(probe, {"space"})) << Text(probe);
  }
  ASSERT_TRUE(PressUntilFocus(probe, confClass, QStringLiteral("TVoteButton"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("QMessageBox")), palvo.Pid()),
                             QStringLiteral("QMessageBox")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto answered = bob.WaitPrefix("cb Vote.OnVoteRecvAnswer 21406 \"bob-vote\" 5000000101 ");
  ASSERT_TRUE(answered) << bob.Transcript();
  const std::vector<std::string> answer = Fields(*answered);
  ASSERT_EQ(answer.size(), 6u) << *answered;
  for (const std::string& question : questions)
    EXPECT_NE(answer[5].find("AnswerChar=\"A\" QuestionID=\"" + question + "\""), std::string::npos)
        << answer[5];
  EXPECT_EQ(Terminate(palvo), 0);
}

class ConfTools : public ConfTab {
 protected:
  void SetUp() override {
    ConfTab::SetUp();
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(ServeFileStore());
  }
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = ConfTab::ServerRoles();
    roles.push_back("file");
    return roles;
  }
  static QJsonValue Property(const QJsonObject& probe, const QString& cls, const char* name) {
    return Window(probe, cls)[QStringLiteral("properties")][QLatin1String(name)];
  }
  static QStringList Strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray()) out << item.toString();
    return out;
  }
  // The window's control by keyboard: Tab to it, Space.
  bool PressButton(QJsonObject& probe, const std::string& window, const QString& cls, const QString& name) {
    return ActivateWindow(window, cls) && PressUntilFocus(probe, cls, name) && PressAndWait(probe, {"space"});
  }
  // Tab to the title bar's button, Space opens its menu, Down to the entry
  // and Return.
  bool TitleBarEntry(QJsonObject& probe, const std::string& conf, const QString& button, const QString& menu,
                     const QString& entry) {
    return ActivateWindow(conf, QStringLiteral("TConfMainForm")) &&
           PressUntilFocus(probe, QStringLiteral("TConfMainForm"), button) &&
           OpenMenuByKey(probe, menu, "space") && HighlightMenuEntry(probe, menu, entry) &&
           m_x.Key({"Return"});
  }
  // The shown window of that class, activated; empty when none comes.
  std::string Shown(QJsonObject& probe, const QString& cls, pid_t pid) {
    probe = WaitProbe([&](const QJsonObject& p) { return !Window(p, cls).isEmpty(); });
    const std::string window = XWindowOf(Window(probe, cls), pid);
    return !window.empty() && ActivateWindow(window, cls) ? window : std::string();
  }
  std::vector<standin::json::Value> Records(const std::string& kind) {
    std::vector<standin::json::Value> out;
    const auto answer = m_server->Command({{"cmd", "conf_records"}});
    for (const auto& record : answer["records"].Items())
      if (record["kind"].Str() == kind) out.push_back(record);
    return out;
  }
  bool AddVod(const std::string& id, const std::string& name, std::int64_t user) {
    const std::string base = "http://127.0.0.1:" + std::to_string(m_nginx->Port()) + "/vod/";
    return m_server
        ->Command({{"cmd", "add_vod"},
                   {"group_id", 800.0},
                   {"vod_id", id},
                   {"name", name},
                   {"url", base + id + ".mp4"},
                   {"snapshot_url", base + "snapshot.jpg"},
                   {"seconds", 754.0},
                   {"user_id", static_cast<double>(user)}})["ok"]
        .Bool();
  }
};

TEST_F(ConfTools, AliceSetsRecordingCallsANumberAndDeletesHerRecording) {
  // Two recordings of the demo conference, bob's and then alice's, with a
  // test-pattern snapshot on the test's nginx.
  const std::filesystem::path snapshot = Root() / "filestore" / "vod" / "snapshot.jpg";
  std::filesystem::create_directories(snapshot.parent_path());
  ASSERT_EQ(RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=1280x720", "-frames:v", "1", snapshot.string()}),
            0);
  ASSERT_TRUE(AddVod("e2e-bob", "Bob's recording", 5000000102));
  ASSERT_TRUE(AddVod("e2e-alice", "Alice's recording", 5000000101));
  const std::filesystem::path played = Root() / "xdg-open.args";
  {
    std::ofstream stub(Root() / "bin" / "xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << played.string() << "'\n";
  }
  std::filesystem::permissions(Root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);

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
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnConfTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return ConfRows(p).contains(kWeekly); });
  ASSERT_TRUE(EnterFromTheTab(probe, palvo, kWeekly)) << Text(probe);
  ASSERT_TRUE(bob.WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 5000000101 ")) << bob.Transcript();
  const std::string conf = XWindowOf(ConfWindow(probe), palvo.Pid());
  ASSERT_FALSE(conf.empty()) << Text(probe);

  // The recording settings: the video module's settings shown, smoothness
  // raised by one with the arrow key, a folder typed; a reopened dialog
  // shows both.
  const QString settings = QStringLiteral("TVideoRecordSettingsForm");
  const auto loaded = [&](const QJsonObject& p) { return Property(p, settings, "SettingsLoaded").toBool(); };
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnSettings"), QStringLiteral("ppSettings"),
                            QStringLiteral("acRecordSettings")))
      << Text(probe);
  std::string dialog = Shown(probe, settings, palvo.Pid());
  ASSERT_FALSE(dialog.empty()) << Text(probe);
  probe = WaitProbe(loaded);
  ASSERT_TRUE(loaded(probe)) << Text(probe);
  const int smoothness = Property(probe, settings, "Smoothness").toInt();
  ASSERT_LT(smoothness, 4) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, settings, QStringLiteral("trbFPS"))) << Text(probe);
  ASSERT_TRUE(PressAndWait(probe, {"Right"})) << Text(probe);
  const std::filesystem::path folder = Root() / "recordings";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(PressUntilFocus(probe, settings, QStringLiteral("edtSavePath"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"ctrl+a"}) && m_x.Type(folder.string()));
  const auto chosen = [&](const QJsonObject& p) {
    return Property(p, settings, "Smoothness").toInt() == smoothness + 1 &&
           Property(p, settings, "Folder").toString() == QString::fromStdString(folder.string());
  };
  probe = WaitProbe(chosen);
  ASSERT_TRUE(chosen(probe)) << Text(probe);
  ASSERT_TRUE(PressButton(probe, dialog, settings, QStringLiteral("btnOk"))) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, settings).isEmpty(); });
  ASSERT_TRUE(Window(probe, settings).isEmpty()) << Text(probe);
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnSettings"), QStringLiteral("ppSettings"),
                            QStringLiteral("acRecordSettings")))
      << Text(probe);
  dialog = Shown(probe, settings, palvo.Pid());
  ASSERT_FALSE(dialog.empty()) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return loaded(p) && chosen(p); });
  EXPECT_TRUE(chosen(probe)) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Escape"}));
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, settings).isEmpty(); });

  // A local recording started and stopped from the title bar (it stops
  // after five seconds at the earliest) lands in that folder.
  const QString confClass = QStringLiteral("TConfMainForm");
  ASSERT_TRUE(PressButton(probe, conf, confClass, QStringLiteral("btnLocalRecord"))) << Text(probe);
  const auto stoppable = [](const QJsonObject& p) {
    return ConfWindow(p)[QStringLiteral("labels")][QStringLiteral("lblRecordTime")].toString() >=
           QLatin1String("00:00:06");
  };
  probe = WaitProbe(stoppable);
  ASSERT_TRUE(stoppable(probe)) << Text(probe);
  ASSERT_TRUE(PressButton(probe, conf, confClass, QStringLiteral("btnStopRecord"))) << Text(probe);
  const auto readable = [&] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
      if (RunProgram({"/usr/bin/ffprobe", "-v", "error", entry.path().string()}) == 0) return true;
    return false;
  };
  bool saved = readable();
  for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
       !saved && std::chrono::steady_clock::now() < deadline; saved = readable())
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(saved) << "no recording that ffprobe reads in " << folder;

  // The call-out: "555" on the dial pad and a name; the conference service
  // takes the call, and the window closes once it is connected.
  ASSERT_TRUE(
      m_server->Command({{"cmd", "set"}, {"role", "signalling"}, {"sip_result", "connect"}})["ok"].Bool());
  const QString callout = QStringLiteral("TConfSipCallForm");
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnChairMenu"), QStringLiteral("ppChair"),
                            QStringLiteral("acConfSipCall")))
      << Text(probe);
  const std::string calls = Shown(probe, callout, palvo.Pid());
  ASSERT_FALSE(calls.empty()) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, callout, QStringLiteral("btnNumber5"))) << Text(probe);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PressAndWait(probe, {"space"})) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, callout, QStringLiteral("edtDisplayName"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Front desk")) << Text(probe);
  ASSERT_TRUE(PressButton(probe, calls, callout, QStringLiteral("btnStartCall"))) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, callout).isEmpty(); });
  EXPECT_TRUE(Window(probe, callout).isEmpty()) << Text(probe);
  const std::vector<standin::json::Value> placed = Records("sip_call");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]["uri"].Str(), "555");
  EXPECT_EQ(placed[0]["name"].Str(), "Front desk");
  EXPECT_EQ(placed[0]["user_id"].Int(), 5000000101);

  // A call left ringing: Alt+F4 only hides the window, the chair menu shows
  // it again with the call, and hang-up-all ends it and closes the window.
  ASSERT_TRUE(
      m_server->Command({{"cmd", "set"}, {"role", "signalling"}, {"sip_result", "ring"}})["ok"].Bool());
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnChairMenu"), QStringLiteral("ppChair"),
                            QStringLiteral("acConfSipCall")))
      << Text(probe);
  std::string ringing = Shown(probe, callout, palvo.Pid());
  ASSERT_FALSE(ringing.empty()) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, callout, QStringLiteral("edtPhoneNumber"))) << Text(probe);
  ASSERT_TRUE(PressAndWait(probe, {"ctrl+a"}) && TypeAndWait(probe, "777")) << Text(probe);
  ASSERT_TRUE(PressButton(probe, ringing, callout, QStringLiteral("btnStartCall"))) << Text(probe);
  const auto rings = [&](const QJsonObject& p) {
    const QStringList rows = Strings(Property(p, callout, "Phones"));
    return rows.size() == 1 && rows[0].contains(QStringLiteral("777")) &&
           rows[0].endsWith(QStringLiteral("|Calling......"));
  };
  probe = WaitProbe(rings);
  ASSERT_TRUE(rings(probe)) << Text(probe);
  ASSERT_TRUE(ActivateWindow(ringing, callout) && m_x.Key({"alt+F4"}));
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, callout).isEmpty(); });
  ASSERT_TRUE(Window(probe, callout).isEmpty()) << Text(probe);
  EXPECT_TRUE(Records("sip_hangup").empty());
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnChairMenu"), QStringLiteral("ppChair"),
                            QStringLiteral("acConfSipCall")))
      << Text(probe);
  ringing = Shown(probe, callout, palvo.Pid());
  ASSERT_FALSE(ringing.empty()) << Text(probe);
  probe = WaitProbe(rings);
  ASSERT_TRUE(rings(probe)) << Text(probe);
  ASSERT_TRUE(PressButton(probe, ringing, callout, QStringLiteral("btnStopCall"))) << Text(probe);
  const QString question = QStringLiteral("QMessageBox");
  ASSERT_FALSE(Shown(probe, question, palvo.Pid()).empty()) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, callout).isEmpty(); });
  EXPECT_TRUE(Window(probe, callout).isEmpty()) << Text(probe);
  const std::vector<standin::json::Value> hungUp = Records("sip_hangup");
  ASSERT_EQ(hungUp.size(), 1u);
  const std::vector<standin::json::Value> both = Records("sip_call");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1]["uri"].Str(), "777");
  // Hung up by the endpoint's id, which the ringing report brought.
  EXPECT_EQ(hungUp[0]["target"].Int(), both[1]["target"].Int());
  EXPECT_TRUE(hungUp[0]["ended"].Bool());

  // Numbers picked in "选择电话号码": bob on the contacts tab (his fixed
  // line is called), the first call's number on the history tab, both by
  // keyboard; Start calls both.
  ASSERT_TRUE(
      m_server->Command({{"cmd", "set"}, {"role", "signalling"}, {"sip_result", "connect"}})["ok"].Bool());
  ASSERT_TRUE(TitleBarEntry(probe, conf, QStringLiteral("btnChairMenu"), QStringLiteral("ppChair"),
                            QStringLiteral("acConfSipCall")))
      << Text(probe);
  const std::string picking = Shown(probe, callout, palvo.Pid());
  ASSERT_FALSE(picking.empty()) << Text(probe);
  ASSERT_TRUE(PressButton(probe, picking, callout, QStringLiteral("btnContacts"))) << Text(probe);
  const QString picker = QStringLiteral("TConfSipCallSelectUserForm");
  const std::string pick = Shown(probe, picker, palvo.Pid());
  ASSERT_FALSE(pick.empty()) << Text(probe);
  const auto chosenRows = [&](const QJsonObject& p) {
    QStringList rows;
    for (const QJsonValue& list : Window(p, picker)[QStringLiteral("lists")].toArray())
      if (list[QStringLiteral("class")].toString() == QLatin1String("TNormalUserListBox") &&
          list[QStringLiteral("objectName")].toString().isEmpty())
        rows << Strings(list[QStringLiteral("rows")]);
    return rows;
  };
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("edtFilter"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("tvSelUsers"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Bob")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("btnAdd")) && PressAndWait(probe, {"space"}))
      << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return chosenRows(p).size() == 1; });
  ASSERT_EQ(chosenRows(probe).size(), 1) << Text(probe);
  // The tabs are one exclusive group: Tab stops at the checked one, the
  // arrow keys move on and switch.
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("btnFromContacts")) &&
              PressAndWait(probe, {"Right"}))
      << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("lbHistory"))) << Text(probe);
  ASSERT_TRUE(TypeAndWait(probe, "Front")) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("btnAdd")) && PressAndWait(probe, {"space"}))
      << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return chosenRows(p).size() == 2; });
  ASSERT_EQ(chosenRows(probe).size(), 2) << Text(probe);
  ASSERT_TRUE(PressUntilFocus(probe, picker, QStringLiteral("btnOk")) && m_x.Key({"space"})) << Text(probe);
  const auto picked = [&](const QJsonObject& p) {
    const QStringList rows = Strings(Property(p, callout, "Phones"));
    return Window(p, picker).isEmpty() && rows.size() == 2 &&
           rows[0].contains(QStringLiteral("010-62000002")) && rows[1].contains(QStringLiteral("555"));
  };
  probe = WaitProbe(picked);
  ASSERT_TRUE(picked(probe)) << Text(probe);
  ASSERT_TRUE(PressButton(probe, picking, callout, QStringLiteral("btnStartCall"))) << Text(probe);
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, callout).isEmpty(); });
  EXPECT_TRUE(Window(probe, callout).isEmpty()) << Text(probe);
  const std::vector<standin::json::Value> four = Records("sip_call");
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[2]["uri"].Str(), "010-62000002");
  EXPECT_NE(four[2]["name"].Str().find("Bob"), std::string::npos) << four[2]["name"].Str();
  EXPECT_EQ(four[3]["uri"].Str(), "555");
  EXPECT_EQ(four[3]["name"].Str(), "Front desk");

  // The VOD manager from the main window's button: both recordings with
  // their snapshot; Enter plays both through the browser, Delete removes
  // hers (the last selected) and stops at bob's.
  const QString manager = QStringLiteral("TConfVodMgrForm");
  const auto listed = [&](const QJsonObject& p) {
    const QStringList vods = Strings(Property(p, manager, "Vods"));
    return vods.size() == 2 && vods[0].startsWith(QStringLiteral("Bob's recording")) &&
           vods[1].startsWith(QStringLiteral("Alice's recording")) &&
           vods[0].endsWith(QStringLiteral("|1")) && vods[1].endsWith(QStringLiteral("|1"));
  };
  ASSERT_TRUE(PressButton(probe, main, QStringLiteral("TIMMainForm"), QStringLiteral("btnConfVideos")))
      << Text(probe);
  std::string vods = Shown(probe, manager, palvo.Pid());
  ASSERT_FALSE(vods.empty()) << Text(probe);
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);
  EXPECT_EQ(Strings(Property(probe, manager, "Conferences")), QStringList{kWeekly});
  EXPECT_TRUE(Screenshot(vods, "ConfVodMgrForm"));
  ASSERT_TRUE(PressUntilFocus(probe, manager, QStringLiteral("lvVods"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"ctrl+a"}) && m_x.Key({"Return"}));
  const std::string base = "http://127.0.0.1:" + std::to_string(m_nginx->Port()) + "/vod/";
  const std::vector<std::string> addresses{base + "e2e-alice.mp4", base + "e2e-bob.mp4"};
  // The browsers are started detached: they write a moment later, in any order.
  const auto recorded = [&] {
    std::ifstream in(played);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
       recorded() != addresses && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(recorded(), addresses);
  const auto bobsAlone = [&](const QJsonObject& p) {
    const QStringList rows = Strings(Property(p, manager, "Vods"));
    return rows.size() == 1 && rows[0].startsWith(QStringLiteral("Bob's recording"));
  };
  ASSERT_TRUE(m_x.Key({"Delete"}));
  ASSERT_TRUE(bob.WaitPrefix("cb Record.fnOnRecordVodDeleted 21502 800 ")) << bob.Transcript();
  // Her open list drops her recording once the deletion is announced to her too.
  probe = WaitProbe(bobsAlone);
  EXPECT_TRUE(bobsAlone(probe)) << Text(probe);
  std::vector<standin::json::Value> deleted;
  for (const standin::json::Value& record : Records("vod"))
    if (record["oper"].Str() == "delete") deleted.push_back(record);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0]["vod_id"].Str(), "e2e-alice");
  // The server keeps bob's alone: a reopened manager lists it.
  ASSERT_TRUE(ActivateWindow(vods, manager) && m_x.Key({"alt+F4"}));
  probe = WaitProbe([&](const QJsonObject& p) { return Window(p, manager).isEmpty(); });
  ASSERT_TRUE(Window(probe, manager).isEmpty()) << Text(probe);
  ASSERT_TRUE(PressButton(probe, main, QStringLiteral("TIMMainForm"), QStringLiteral("btnConfVideos")))
      << Text(probe);
  vods = Shown(probe, manager, palvo.Pid());
  probe = WaitProbe(bobsAlone);
  EXPECT_TRUE(bobsAlone(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
