// The real program under Xvfb with a window manager and a tray, against the
// stand-in with the demo directory: logging in by hand and by itself, the
// log viewer's folder, and the forced-logout notice that starts the program
// again. Windows of later areas add their cases here.

#include <signal.h>

#include <QJsonArray>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "Dovecot.h"
#include "GuiSession.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;
constexpr qint64 kBobId = 5000000102;
// The Menu key's tries, each waiting this long for the menu: a menu shows in
// well under a second on an idle machine.
constexpr int kMenuKeyTries = 3;
constexpr std::chrono::milliseconds kMenuShowPatience{20000};

class GuiEndToEnd : public GuiSession {
 protected:
  // The login window on its user panel, ready for input.
  static bool UserPanelShown(const QJsonObject& probe) {
    const QJsonObject login = Window(probe, QStringLiteral("TLoginForm"));
    return HasChild(login, QStringLiteral("pnlUserLogin")) &&
           HasChild(login, QStringLiteral("edtLoginName")) &&
           HasChild(login, QStringLiteral("edtPassword")) && HasChild(login, QStringLiteral("btnLogin"));
  }
  // Logged in as alice: the login window gone, the tray showing her status.
  static bool AliceLoggedIn(const QJsonObject& probe) {
    const QJsonObject tray = probe[QStringLiteral("tray")].toObject();
    return probe[QStringLiteral("loginDone")].toBool() &&
           probe[QStringLiteral("myUserId")].toInteger() == kAliceId &&
           Window(probe, QStringLiteral("TLoginForm")).isEmpty() &&
           tray[QStringLiteral("list")].toString() == QStringLiteral("status") &&
           tray[QStringLiteral("index")].toInt() > 0;
  }
  // Opens the IM main window's menu with the Menu key, the window made
  // active first and again before a further try: a window shown meanwhile
  // (a notice) may take the focus, and the key with it. True once the probe
  // shows the menu; probe is the last snapshot read.
  bool OpenMainMenu(QJsonObject& probe, const std::string& mainWindow) const {
    const auto shown = [](const QJsonObject& p) {
      return !MenuEntries(p, QStringLiteral("ppMain")).isEmpty();
    };
    for (int i = 0; i < kMenuKeyTries; ++i) {
      if (!ActivateWindow(mainWindow, QStringLiteral("TIMMainForm"))) continue;
      if (!m_x.Key({"Menu"})) return false;
      probe = WaitProbe(shown, kMenuShowPatience);
      if (shown(probe)) return true;
    }
    return false;
  }
};

// Suites, so that each runs as a CTest test of its own.
class GuiLogin : public GuiEndToEnd {};
class GuiModes : public GuiEndToEnd {};
class GuiMainWindow : public GuiEndToEnd {};

TEST_F(GuiLogin, TypedLoginShowsTheStatusInTheTrayAfterAWrongPasswordIsRefused) {
  standin::ChildProcess& palvo = StartPalvo();
  QJsonObject probe = WaitProbe(UserPanelShown);
  ASSERT_TRUE(UserPanelShown(probe)) << Text(probe);
  EXPECT_FALSE(probe[QStringLiteral("loginDone")].toBool());
  const QJsonObject login = Window(probe, QStringLiteral("TLoginForm"));
  const std::string window = XWindowOf(login, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(login);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TLoginForm"))) << Text(Probe());
  EXPECT_TRUE(Screenshot(window, "LoginWindow"));

  // A wrong password: the user panel again, with the result's text.
  ASSERT_TRUE(ClickChild(login, QStringLiteral("edtLoginName"), palvo.Pid()));
  ASSERT_TRUE(m_x.Type("alice"));
  ASSERT_TRUE(m_x.Key({"Tab"}));
  ASSERT_TRUE(m_x.Type("not-her-password"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  const QJsonObject refusal = Window(probe, QStringLiteral("QMessageBox"));
  ASSERT_FALSE(refusal.isEmpty()) << Text(probe);
  EXPECT_EQ(refusal[QStringLiteral("text")].toString(),
            QStringLiteral("The account or the password is wrong."))
      << Text(refusal);
  // Boxes name the application by its title, as its windows do.
  EXPECT_EQ(refusal[QStringLiteral("title")].toString(), QStringLiteral("Kovela")) << Text(refusal);
  EXPECT_TRUE(UserPanelShown(probe)) << Text(probe);
  EXPECT_FALSE(probe[QStringLiteral("loginDone")].toBool());
  EXPECT_TRUE(Screenshot("root", "LoginRefused"));
  // Enter closes the box once it has the focus.
  probe = WaitProbe([](const QJsonObject& p) {
    return Window(p, QStringLiteral("QMessageBox"))[QStringLiteral("active")].toBool();
  });
  ASSERT_TRUE(Window(probe, QStringLiteral("QMessageBox"))[QStringLiteral("active")].toBool()) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([](const QJsonObject& p) { return Window(p, QStringLiteral("QMessageBox")).isEmpty(); });
  ASSERT_TRUE(Window(probe, QStringLiteral("QMessageBox")).isEmpty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TLoginForm"))) << Text(Probe());

  // The right one, typed as a user does: account, Tab, password, Enter.
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TLoginForm")), QStringLiteral("edtLoginName"), palvo.Pid()));
  ASSERT_TRUE(m_x.Key({"ctrl+a"}));
  ASSERT_TRUE(m_x.Type("alice"));
  ASSERT_TRUE(m_x.Key({"Tab", "ctrl+a"}));
  ASSERT_TRUE(m_x.Type("alice-pw"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  // Her name comes from the directory after the login result: the hint
  // follows it.
  const auto namedInTray = [](const QJsonObject& p) {
    return AliceLoggedIn(p) &&
           p[QStringLiteral("tray")].toObject()[QStringLiteral("hint")].toString().contains(
               QStringLiteral("Alice Chen"));
  };
  probe = WaitProbe(namedInTray);
  ASSERT_TRUE(AliceLoggedIn(probe)) << Text(probe);
  const QJsonObject tray = probe[QStringLiteral("tray")].toObject();
  EXPECT_TRUE(tray[QStringLiteral("visible")].toBool()) << Text(tray);
  EXPECT_TRUE(tray[QStringLiteral("available")].toBool()) << Text(tray);
  EXPECT_TRUE(tray[QStringLiteral("systemTray")].toBool()) << Text(tray);
  EXPECT_TRUE(tray[QStringLiteral("hint")].toString().contains(QStringLiteral("Alice Chen"))) << Text(tray);
  EXPECT_TRUE(Screenshot("root", "LoggedIn"));
  // trayer's panel, holding the status icon.
  const std::vector<std::string> panel = m_x.FindWindows("^panel$");
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_TRUE(Screenshot(panel.front(), "LoggedInTray"));
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(GuiLogin, SeededAccountLogsInByItself) {
  ASSERT_EQ(RunProgram({BinDir() + "/palvo-demo-seed", "alice", "alice-pw"}), 0);
  standin::ChildProcess& palvo = StartPalvo();
  const QJsonObject probe = WaitProbe(AliceLoggedIn);
  EXPECT_TRUE(AliceLoggedIn(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// "ViewLog" makes the log file and hands its folder to the desktop's file
// manager: without one on a session bus, to xdg-open (a stub here).
TEST_F(GuiModes, ViewLogRevealsTheLogFolderAndExits) {
  const std::filesystem::path record = Root() / "xdg-open.args";
  {
    std::ofstream stub(Root() / "bin" / "xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
  }
  std::filesystem::permissions(Root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  standin::ChildProcess& palvo = StartPalvo({"ViewLog"});
  EXPECT_EQ(WaitExit(palvo), 0);
  const std::filesystem::path folder = DataFolder() / "Log";
  EXPECT_TRUE(std::filesystem::exists(folder / "Palvo.log"));
  // The file manager is started detached: it may write after Palvo has gone.
  const auto recorded = [&] {
    std::ifstream in(record);
    std::stringstream args;
    args << in.rdbuf();
    return args.str();
  };
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (recorded().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(recorded(), "file://" + folder.string() + "\n");
}

// The notice of a forced logout: "Log in again" starts one new program,
// which shows the login window, and the notice's process ends with 0.
TEST_F(GuiModes, LoginAgainNoticeStartsExactlyOneNewProgram) {
  standin::ChildProcess& notice = StartPalvo(
      {"LoginAgain", "Default", "Signed in on another computer", "https://palvo.example.com/password"});
  QJsonObject probe = WaitProbe([](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TLoginAgainForm")), QStringLiteral("btnCancel"));
  });
  const QJsonObject shown = Window(probe, QStringLiteral("TLoginAgainForm"));
  ASSERT_TRUE(HasChild(shown, QStringLiteral("btnCancel"))) << Text(probe);
  EXPECT_TRUE(HasChild(shown, QStringLiteral("lblPrompt"))) << Text(shown);
  const std::string window = XWindowOf(shown, notice.Pid());
  ASSERT_FALSE(window.empty()) << Text(shown);
  EXPECT_TRUE(Screenshot(window, "LoginAgainNotice"));
  ASSERT_EQ(OurPalvoProcesses(), std::set<pid_t>{notice.Pid()});

  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TLoginAgainForm"))) << Text(Probe());
  ASSERT_TRUE(ClickChild(shown, QStringLiteral("btnCancel"), notice.Pid()));
  EXPECT_EQ(WaitExit(notice), 0);
  probe = WaitProbe([&](const QJsonObject& p) {
    return p[QStringLiteral("pid")].toInteger() != notice.Pid() && UserPanelShown(p);
  });
  ASSERT_TRUE(UserPanelShown(probe)) << Text(probe);
  const std::set<pid_t> programs = OurPalvoProcesses();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(*programs.begin(), static_cast<pid_t>(probe[QStringLiteral("pid")].toInteger()));
}

// "Change the password now" with no browser to answer xdg-open (a stub
// that fails as xdg-open does without one): the notice says so and gives
// the address to copy.
TEST_F(GuiModes, ChangePasswordWithoutABrowserGivesTheAddressToCopy) {
  const std::filesystem::path record = Root() / "xdg-open.args";
  {
    std::ofstream stub(Root() / "bin" / "xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\nexit 3\n";
  }
  std::filesystem::permissions(Root() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  standin::ChildProcess& notice = StartPalvo(
      {"LoginAgain", "Default", "Signed in on another computer", "https://palvo.example.com/password"});
  QJsonObject probe = WaitProbe([](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TLoginAgainForm")), QStringLiteral("lblChangePassword"));
  });
  const QJsonObject shown = Window(probe, QStringLiteral("TLoginAgainForm"));
  ASSERT_TRUE(HasChild(shown, QStringLiteral("lblChangePassword"))) << Text(probe);
  const std::string window = XWindowOf(shown, notice.Pid());
  ASSERT_FALSE(window.empty()) << Text(shown);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TLoginAgainForm"))) << Text(Probe());
  ASSERT_TRUE(ClickChild(shown, QStringLiteral("lblChangePassword"), notice.Pid()));
  const auto told = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TAddressNotOpenedForm")), QStringLiteral("btnCopy"));
  };
  probe = WaitProbe(told);
  ASSERT_TRUE(told(probe)) << Text(probe);
  const QJsonObject dialog = Window(probe, QStringLiteral("TAddressNotOpenedForm"));
  EXPECT_TRUE(HasChild(dialog, QStringLiteral("edtAddress"))) << Text(dialog);
  EXPECT_FALSE(dialog[QStringLiteral("labels")][QStringLiteral("lblPrompt")].toString().isEmpty())
      << Text(dialog);
  std::stringstream args;
  args << std::ifstream(record).rdbuf();
  EXPECT_EQ(args.str(), "https://palvo.example.com/password\n");
  const std::string dialogWindow = XWindowOf(dialog, notice.Pid());
  EXPECT_TRUE(Screenshot(dialogWindow, "AddressNotOpened"));
  // OK closes it; the notice is still there.
  ASSERT_TRUE(ActivateWindow(dialogWindow, QStringLiteral("TAddressNotOpenedForm"))) << Text(Probe());
  ASSERT_TRUE(m_x.Key({"Escape"}));
  probe = WaitProbe([&](const QJsonObject& p) { return !told(p); });
  EXPECT_FALSE(told(probe)) << Text(probe);
  EXPECT_TRUE(HasChild(Window(probe, QStringLiteral("TLoginAgainForm")), QStringLiteral("lblChangePassword")))
      << Text(probe);
  kill(notice.Pid(), SIGTERM);
  WaitExit(notice);
}

TEST_F(GuiMainWindow, MainWindowShowsAfterTheLoginAndASecondLoginEndsTheSession) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  for (const char* child : {"btnSign", "edtSearch", "btnFriendsTab", "btnMain", "btnTitleChangeSkin"})
    EXPECT_TRUE(HasChild(main, QString::fromLatin1(child))) << child << Text(main);
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(main);
  EXPECT_TRUE(Screenshot(window, "IMMainForm"));

  // alice logs in elsewhere: this program ends and the notice it started
  // tells her (the environment, probe file included, passes on).
  DriverProcess other("alice-elsewhere");
  ASSERT_TRUE(other.Started()) << other.Transcript();
  other.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  other.Command("ImLogin alice alice-pw 1 1 ui-alice false");
  EXPECT_EQ(WaitExit(palvo), 0);
  probe = WaitProbe([&](const QJsonObject& p) {
    return p[QStringLiteral("pid")].toInteger() != palvo.Pid() &&
           HasChild(Window(p, QStringLiteral("TLoginAgainForm")), QStringLiteral("btnCancel"));
  });
  EXPECT_TRUE(HasChild(Window(probe, QStringLiteral("TLoginAgainForm")), QStringLiteral("lblPrompt")))
      << Text(probe);
  other.Quit();
}

// bob (a palvo-driver) comes online after the burst that follows alice's
// login: one online notice; his text while she has no chat window open
// queues a reminder and the tray flashes, and a click on the tray icon shows
// his chat window with the text and takes the reminder.
TEST_F(GuiMainWindow, BobOnlineShowsOneNoticeAndHisTextFlashesTheTray) {
  // A first session writes alice's settings (and takes her offline
  // message); she then asks for online notices of everyone.
  QJsonObject probe;
  standin::ChildProcess& first = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  EXPECT_EQ(Terminate(first), 0);
  std::filesystem::path config;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
    if (entry.path().filename() == "Config.ini") config = entry.path();
  ASSERT_FALSE(config.empty());
  std::stringstream settings;
  settings << std::ifstream(config).rdbuf();
  std::string text = settings.str();
  const std::string off = "OnlineReminderType=\"ortReminderNone\"";
  const size_t at = text.find(off);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, off.size(), "OnlineReminderType=\"ortReminderAll\"");
  std::ofstream(config) << text;
  standin::ChildProcess& palvo = StartPalvo();
  probe = WaitProbe(MainWindowShown);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  EXPECT_EQ(probe[QStringLiteral("tray")].toObject()[QStringLiteral("list")].toString(),
            QStringLiteral("status"))
      << Text(probe);
  // bob comes online once alice's quiet time after her group list is over
  // (her main window tells the probe): his coming online shows a notice.
  const auto noticeShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("TOnlineReminderForm")).isEmpty();
  };
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  probe = WaitProbe(LoginBurstOver);
  ASSERT_TRUE(LoginBurstOver(probe)) << Text(probe);
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  probe = WaitProbe(noticeShown);
  ASSERT_TRUE(noticeShown(probe)) << Text(probe);
  int notices = 0;
  for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray())
    notices += window.toObject()[QStringLiteral("class")].toString() == QStringLiteral("TOnlineReminderForm")
                   ? 1
                   : 0;
  EXPECT_EQ(notices, 1) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "OnlineNotice"));

  bob.Command("ChatSendTextMessage 0 0 " + std::to_string(kAliceId) + " t1 \"hello alice\"");
  // No chat window of bob's is open: the text waits in the queue, in the
  // window the main window made hidden for it.
  probe = WaitProbe(TrayFlashing);
  ASSERT_TRUE(TrayFlashing(probe)) << Text(probe);
  EXPECT_TRUE(ChatWindow(probe, kBobId).isEmpty()) << Text(probe);

  // A click on the tray icon shows that window with the text; the
  // reminder is taken, so the tray's next step shows the status again.
  const std::string icon = TrayIconWindow(palvo.Pid());
  ASSERT_FALSE(icon.empty());
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--window", icon, "8", "8", "click", "1"}));
  const auto shown = [](const QJsonObject& p) {
    const QJsonObject chat = ChatWindow(p, kBobId);
    QStringList rows = ListRows(chat, QStringLiteral("ChatRecvRichView"));
    rows << ListRows(chat, QStringLiteral("ChatRecvBalloonView"));
    return rows.join(QLatin1Char('\n')).contains(QStringLiteral("hello alice"));
  };
  probe = WaitProbe(shown);
  ASSERT_TRUE(shown(probe)) << Text(probe);
  probe = WaitProbe([](const QJsonObject& p) { return !TrayFlashing(p); });
  EXPECT_FALSE(TrayFlashing(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "TrayReminder-Opened"));
  bob.Quit();
}

// The X server goes while a worker of the core is held in a handler (a
// recorder that never returns from the first chat text, on a pool of the
// core): the program still runs its orderly stop and ends, its user
// database written and its login lock let go, so that the next start logs
// in by itself.
class GuiDisplayLoss : public GuiMainWindow {
 protected:
  // The program ends 3 s after the loss at most (the core's 2 s wait for a
  // busy worker, then the writes); ten times that for a sanitizer build on
  // a busy machine.
  static constexpr std::chrono::seconds kEndPatience{30};

  static std::string ReadFile(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
  }
  // The first file under the folder with that name; empty when none.
  static std::filesystem::path FindFile(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
      if (entry.path().filename() == name) return entry.path();
    return {};
  }
  // The sqlite3 program's answer, trailing line break removed.
  static std::string Sqlite3(const std::filesystem::path& file, const std::string& sql) {
    const std::string command = "sqlite3 '" + file.string() + "' \"" + sql + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(GuiDisplayLoss, AWorkerHeldInAHandlerDoesNotKeepTheProgramWhenTheXServerGoes) {
  constexpr int kHeldPool = 9;  // the audio level reports' (hubrix::pool::kAudioLevel)
  const std::filesystem::path held = Root() / "held.rec";
  // On the audio level reports' pool, which no chat needs: the program goes
  // on working around the held worker.
  Export("PALVO_RECORDER_FakeRecorder_IDS", "OnChatRecvTextMessage=illllsb@" + std::to_string(kHeldPool));
  Export("PALVO_RECORDER_FakeRecorder_FILE", held);
  Export("PALVO_RECORDER_FakeRecorder_HOLD", "OnChatRecvTextMessage");
  const std::filesystem::path cfg = DataFolder() / "quarvplatform.cfg";
  std::string config = ReadFile(cfg);
  const size_t end = config.find("</controllers>");
  ASSERT_NE(end, std::string::npos) << config;
  config.insert(end, "  <controller modulename=\"FakeRecorder\"/>\n  ");
  std::ofstream(cfg) << config;

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // bob's offline text reaches the recorder at the login: it writes its
  // line, then holds its pool's worker for good.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (ReadFile(held).find("s:offline-1") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(ReadFile(held).find("s:offline-1"), std::string::npos)
      << "the recorder never got the offline text";
  // The program's own handlers run on their pool: bob's live text, a plain
  // one (no chat XML), is stored as its text while the worker is held.
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  bob.Command("ChatSendTextMessage 0 0 " + std::to_string(kAliceId) + " t1 \"hello alice\"");
  const std::filesystem::path db = FindFile(DataFolder(), "UserDB.db9");
  ASSERT_FALSE(db.empty());
  const std::string conversation = "Histories_0_0_" + std::to_string(kBobId);
  const std::string stored = "offline-1|" + std::to_string(kBobId) + "\nt1|" + std::to_string(kBobId);
  const auto query = "select MsgID, FromUserID from " + conversation + " order by ID;";
  while (Sqlite3(db, query) != stored && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(Sqlite3(db, query), stored);

  // The machine-wide settings, which the orderly stop writes again.
  const std::filesystem::path settings = DataFolder() / "Palvo.ini";
  std::error_code error;
  const auto settingsBefore = std::filesystem::last_write_time(settings, error);

  const auto lost = std::chrono::steady_clock::now();
  m_x.KillServer();
  EXPECT_EQ(WaitExit(palvo, kEndPatience), 1) << "Palvo had not ended 30 s after its X server went";
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost).count();
  RecordProperty("EndAfterDisplayLossMs", static_cast<int>(took));
  std::printf("Palvo ended %lld ms after its X server went\n", static_cast<long long>(took));
  ASSERT_FALSE(palvo.Alive());

  // Its orderly stop ran: the settings written, the database whole.
  EXPECT_GT(std::filesystem::last_write_time(settings, error), settingsBefore) << error.message();
  EXPECT_EQ(Sqlite3(db, "pragma integrity_check;"), "ok");
  EXPECT_EQ(Sqlite3(db, query), stored);

  // The login lock went with it: a start on a new display logs in.
  palvotest::XSession next;
  ASSERT_TRUE(next.Ready()) << next.Error();
  ASSERT_TRUE(next.StartWindowManager()) << next.Error();
  ASSERT_TRUE(next.StartTray()) << next.Error();
  Export("DISPLAY", next.Display());
  standin::ChildProcess& again = StartPalvo();
  probe = WaitProbe(MainWindowShown);
  EXPECT_TRUE(MainWindowShown(probe)) << Text(probe);
  bob.Quit();
  kill(again.Pid(), SIGTERM);
  EXPECT_EQ(WaitExit(again), 0);
}

// The main menu's system settings, reached with the keyboard (the menu key,
// then down to the settings submenu and into it), open the options
// dialog; Escape closes it.
// A suite of its own: each suite is one CTest test with its own time limit.
class OptionsSystemSettings : public GuiMainWindow {};

TEST_F(OptionsSystemSettings, FromTheMainMenuOpenAndEscapeCloses) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(main, QStringLiteral("TIMMainForm"))) << Text(probe);
  const auto named = [](const QString& name) {
    return [name](const QJsonObject& p) {
      for (const QJsonValue& window : p[QStringLiteral("windows")].toArray())
        if (window[QStringLiteral("objectName")].toString() == name) return true;
      return false;
    };
  };
  ASSERT_TRUE(OpenMainMenu(probe, main)) << Text(probe);
  // Down to the settings submenu, Right into it, down to the basic options.
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppMain"), QStringLiteral("mmSystemOptions")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Right"}));
  probe = WaitProbe(named(QStringLiteral("mmSystemOptions")));
  ASSERT_TRUE(named(QStringLiteral("mmSystemOptions"))(probe)) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("mmSystemOptions"), QStringLiteral("acSysOpBasic")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto dialogShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("TSystemOptionsForm")).isEmpty();
  };
  probe = WaitProbe(dialogShown);
  ASSERT_TRUE(dialogShown(probe)) << Text(probe);
  const QJsonObject dialog = Window(probe, QStringLiteral("TSystemOptionsForm"));
  for (const char* child : {"fbSysOptions", "pnlPages", "btnOk", "btnCancel", "btnApply"})
    EXPECT_TRUE(HasChild(dialog, QString::fromLatin1(child))) << child << Text(dialog);
  const std::string window = XWindowOf(dialog, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(dialog);
  EXPECT_TRUE(Screenshot(window, "SystemOptionsForm"));
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TSystemOptionsForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Escape"}));
  probe = WaitProbe([&](const QJsonObject& p) { return !dialogShown(p); });
  EXPECT_FALSE(dialogShown(probe)) << Text(probe);
  EXPECT_TRUE(MainWindowShown(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// The main window stays where its user left it: five times alice's
// program starts, she drags the window by its title bar (openbox's frame)
// and the program ends; each start shows it where the last one left it.
class MainWindowPlacement : public GuiMainWindow {
 protected:
  static QJsonObject Main(const QJsonObject& probe) { return Window(probe, QStringLiteral("TIMMainForm")); }
  // Where the window manager's frame starts and where the window's own
  // area does.
  static QPoint FrameAt(const QJsonObject& probe) {
    return {Main(probe)[QStringLiteral("frameX")].toInt(), Main(probe)[QStringLiteral("frameY")].toInt()};
  }
  static QPoint ClientAt(const QJsonObject& probe) {
    return {Main(probe)[QStringLiteral("x")].toInt(), Main(probe)[QStringLiteral("y")].toInt()};
  }
  // The window manager has put its title bar above the window.
  static bool Framed(const QJsonObject& probe) {
    return MainWindowShown(probe) && FrameAt(probe).y() < ClientAt(probe).y();
  }
  // Presses on the middle of the title bar, moves the pointer by the delta
  // in steps and releases it; true once the probe shows the window moved
  // by it.
  bool DragByTitleBar(QJsonObject& probe, const QPoint& delta) const {
    const QPoint frame = FrameAt(probe);
    const QPoint from(ClientAt(probe).x() + Main(probe)[QStringLiteral("width")].toInt() / 2,
                      (frame.y() + ClientAt(probe).y()) / 2);
    const auto moved = [&](const QJsonObject& p) { return FrameAt(p) == frame + delta; };
    // From elsewhere: a pointer already at the start sends no motion. Each
    // step a run of its own, so that the window manager has seen the last.
    if (!m_x.Xdotool({"mousemove", "0", "0"})) return false;
    if (!m_x.Xdotool({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y())}))
      return false;
    if (!m_x.Xdotool({"mousedown", "1"})) return false;
    for (int step = 1; step <= kDragSteps; ++step) {
      const QPoint at = from + delta * step / kDragSteps;
      if (!m_x.Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())})) return false;
    }
    if (!m_x.Xdotool({"mouseup", "1"})) return false;
    probe = WaitProbe(moved);
    return moved(probe);
  }
  static constexpr int kDragSteps = 6;
};

TEST_F(MainWindowPlacement, FiveRestartsFindTheWindowWhereItWasLeft) {
  ASSERT_EQ(RunProgram({BinDir() + "/palvo-demo-seed", "alice", "alice-pw"}), 0);
  const QPoint moves[] = {{40, 30}, {-60, 25}, {35, -45}, {-20, 50}, {55, -15}};
  std::optional<std::pair<QPoint, QPoint>> left;  // frame, client
  for (const QPoint& move : moves) {
    standin::ChildProcess& palvo = StartPalvo();
    QJsonObject probe = WaitProbe(Framed);
    ASSERT_TRUE(Framed(probe)) << Text(probe);
    if (left) {
      EXPECT_EQ(FrameAt(probe), left->first) << Text(Main(probe));
      EXPECT_EQ(ClientAt(probe), left->second) << Text(Main(probe));
    }
    EXPECT_GE(FrameAt(probe).y(), 0) << "its title bar on the screen";
    const std::string window = XWindowOf(Main(probe), palvo.Pid());
    ASSERT_FALSE(window.empty()) << Text(probe);
    ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(Probe());
    probe = Probe();
    ASSERT_TRUE(DragByTitleBar(probe, move)) << Text(Main(probe));
    left = {FrameAt(probe), ClientAt(probe)};
    EXPECT_EQ(Terminate(palvo), 0);
  }
  EXPECT_TRUE(Screenshot("root", "MainWindowPlacement"));
}

// alice opens her avatar dialog from the avatar button's menu, chooses the
// first system avatar with the mouse and presses OK, which closes the
// dialog; the avatar is hers once the avatars module reports it, and again
// after the program starts anew (the service kept it). The dialog says
// nothing of an avatars service: the module is there. (The request it
// makes is checked offscreen in Avatar_test; bob hears of it through the
// notice the stand-in relays, Avatars_test.)
class AvatarSystemChoice : public GuiMainWindow {};

TEST_F(AvatarSystemChoice, ChosenWithTheMouseGoesOutByName) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const std::string mainWindow = XWindowOf(main, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(mainWindow, QStringLiteral("TIMMainForm"))) << Text(probe);
  // The avatar button's menu (right button), then its second entry.
  const QJsonArray avatar = main[QStringLiteral("rects")][QStringLiteral("btnAvatar")].toArray();
  ASSERT_EQ(avatar.size(), 4) << Text(main);
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "--window", mainWindow,
                           std::to_string(avatar[0].toInt() + avatar[2].toInt() / 2),
                           std::to_string(avatar[1].toInt() + avatar[3].toInt() / 2)}));
  ASSERT_TRUE(m_x.Xdotool({"click", "3"}));
  const auto named = [](const QString& name) {
    return [name](const QJsonObject& p) {
      for (const QJsonValue& window : p[QStringLiteral("windows")].toArray())
        if (window[QStringLiteral("objectName")].toString() == name) return true;
      return false;
    };
  };
  probe = WaitProbe(named(QStringLiteral("ppAvatar")));
  ASSERT_TRUE(named(QStringLiteral("ppAvatar"))(probe)) << Text(probe);
  // The menu's second of its three entries, between its 4-pixel paddings.
  QJsonObject menu;
  for (const QJsonValue& shown : probe[QStringLiteral("windows")].toArray())
    if (shown[QStringLiteral("objectName")].toString() == QStringLiteral("ppAvatar")) menu = shown.toObject();
  const int entry = (menu[QStringLiteral("height")].toInt() - 8) / 3;
  ASSERT_GT(entry, 0) << Text(menu);
  ASSERT_TRUE(m_x.Xdotool(
      {"mousemove", "--sync",
       std::to_string(menu[QStringLiteral("x")].toInt() + menu[QStringLiteral("width")].toInt() / 2),
       std::to_string(menu[QStringLiteral("y")].toInt() + 4 + entry + entry / 2)}));
  ASSERT_TRUE(m_x.Xdotool({"click", "1"}));
  const auto dialogShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TUserChangeAvatarForm")), QStringLiteral("btnSysAvatar"));
  };
  probe = WaitProbe(dialogShown);
  ASSERT_TRUE(dialogShown(probe)) << Text(probe);
  QJsonObject dialog = Window(probe, QStringLiteral("TUserChangeAvatarForm"));
  const std::string window = XWindowOf(dialog, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(dialog);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TUserChangeAvatarForm"))) << Text(Probe());
  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("btnSysAvatar"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) {
    return Window(p, QStringLiteral(
                         "TUserChangeAvatarForm"))[QStringLiteral("rects")][QStringLiteral("btnAvatar0")]
               .toArray()
               .size() == 4;
  });
  dialog = Window(probe, QStringLiteral("TUserChangeAvatarForm"));
  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("btnAvatar0"), palvo.Pid())) << Text(dialog);
  EXPECT_FALSE(HasChild(dialog, QStringLiteral("lblAvatarService"))) << Text(dialog);
  EXPECT_TRUE(Screenshot(window, "AvatarDialogSystem"));
  EXPECT_EQ(probe[QStringLiteral("myAvatar")].toString(), QString()) << Text(probe);
  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("btnOk"), palvo.Pid()));
  const auto blue = [](const QJsonObject& p) {
    return Window(p, QStringLiteral("TUserChangeAvatarForm")).isEmpty() &&
           p[QStringLiteral("myAvatar")].toString() == QStringLiteral("Blue.png");
  };
  probe = WaitProbe(blue);
  EXPECT_TRUE(blue(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(mainWindow, "IMMainForm-AvatarChosen"));
  EXPECT_EQ(Terminate(palvo), 0);

  // The program again, logging her in by itself: her avatar as she chose it.
  standin::ChildProcess& again = StartPalvo();
  probe = WaitProbe([&](const QJsonObject& p) { return MainWindowShown(p) && blue(p); });
  ASSERT_TRUE(MainWindowShown(probe) && blue(probe)) << Text(probe);
  const std::string restarted = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), again.Pid());
  EXPECT_TRUE(Screenshot(restarted, "IMMainForm-AvatarAfterRestart"));
  EXPECT_EQ(Terminate(again), 0);
}

// The organisation tab: the demo directory's departments, and bob's login
// changing the counts of his department. A suite of its own.
class OrgTab : public GuiMainWindow {
 protected:
  // The rows of the shown organisation tree; empty while none is shown.
  static QStringList OrgRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("tvPubGroup"));
  }
  static int RowIndex(const QStringList& rows, const QString& start) {
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].startsWith(start)) return i;
    return -1;
  }
  // Clicks the middle of the n-th 30-pixel row of the tree.
  bool ClickRow(const QJsonObject& probe, int row, pid_t pid) const {
    const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
    const QJsonArray rect = main[QStringLiteral("rects")][QStringLiteral("tvPubGroup")].toArray();
    const std::string id = XWindowOf(main, pid);
    if (rect.size() != 4 || id.empty()) return false;
    return m_x.Click(id, rect[0].toInt() + rect[2].toInt() / 2, rect[1].toInt() + row * 30 + 15);
  }
};

TEST_F(OrgTab, ListsTheDepartmentsAndBobsLoginChangesTheCounts) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnOrganizationTab"),
                         palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return OrgRows(p).size() == 1; });
  ASSERT_EQ(OrgRows(probe).size(), 1) << Text(probe);
  EXPECT_TRUE(OrgRows(probe)[0].startsWith(QStringLiteral("Palvo Demo ["))) << Text(probe);

  // The top department opens on a click, then Engineering (its first).
  ASSERT_TRUE(ClickRow(probe, 0, palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) { return OrgRows(p).size() == 4; });
  const QStringList departments = OrgRows(probe);
  ASSERT_EQ(departments.size(), 4) << Text(probe);
  EXPECT_TRUE(departments[1].startsWith(QStringLiteral("Engineering ["))) << Text(probe);
  EXPECT_TRUE(departments[2].startsWith(QStringLiteral("Sales ["))) << Text(probe);
  EXPECT_TRUE(departments[3].startsWith(QStringLiteral("人事部 ["))) << Text(probe);
  ASSERT_TRUE(ClickRow(probe, 1, palvo.Pid()));
  const auto engineering = [](int online) {
    return [online](const QJsonObject& p) {
      return RowIndex(OrgRows(p), QStringLiteral("Engineering [%1/6]").arg(online)) == 1 &&
             OrgRows(p).size() == 8;
    };
  };
  probe = WaitProbe(engineering(1));
  ASSERT_TRUE(engineering(1)(probe)) << Text(probe);
  const std::string window = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  EXPECT_TRUE(Screenshot(window, "IMMainForm-Organization"));

  // bob logs in: his department counts him online and lists him with the
  // online users, after me (the department's own order).
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  probe = WaitProbe(engineering(2));
  ASSERT_TRUE(engineering(2)(probe)) << Text(probe);
  const QStringList rows = OrgRows(probe);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Palvo Demo [2/"))) << Text(probe);
  EXPECT_EQ(RowIndex(rows, QStringLiteral("Alice Chen")), 4) << Text(probe);
  EXPECT_EQ(RowIndex(rows, QStringLiteral("Bob")), 5) << Text(probe);
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The friends tab: alice's friend groups with their counts; a click on the
// first group's row shows bob in it; bob's driver logging in turns its count
// of online friends from 0 to 1.
class FriendsTab : public GuiMainWindow {
 protected:
  // The rows of the friends list of the main window; empty while it has none.
  static QStringList FriendRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("lbFriends"));
  }
};

TEST_F(FriendsTab, ListsAlicesGroupsAndBobOnlineChangesTheCounts) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // The demo directory's three groups arrive collapsed, bob offline.
  const auto groupsListed = [](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    return rows.size() == 3 && rows[0].endsWith(QStringLiteral("  [0/1]")) &&
           rows[1] == QStringLiteral("\u540c\u4e8b  [0/2]") && rows[2] == QStringLiteral("Family  [0/0]");
  };
  probe = WaitProbe(groupsListed);
  ASSERT_TRUE(groupsListed(probe)) << Text(probe);

  // A click on the first group's row expands it: bob shows under his memo name.
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const QJsonArray list = main[QStringLiteral("rects")][QStringLiteral("lbFriends")].toArray();
  ASSERT_EQ(list.size(), 4) << Text(main);
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(main);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Click(window, list[0].toInt() + 60, list[1].toInt() + 15));
  const auto bobListed = [](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    return rows.size() == 4 && rows[1].startsWith(QStringLiteral("Bobby"));
  };
  probe = WaitProbe(bobListed);
  ASSERT_TRUE(bobListed(probe)) << Text(probe);

  // bob logs in: one of one online in the first group.
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  const auto bobOnline = [](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    return rows.size() == 4 && rows[0].endsWith(QStringLiteral("  [1/1]")) &&
           rows[1].startsWith(QStringLiteral("Bobby"));
  };
  probe = WaitProbe(bobOnline);
  ASSERT_TRUE(bobOnline(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "FriendsTab-BobOnline"));
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// alice opens her information from the main menu with the keyboard (the
// menu key, down to the settings submenu, its first entry), changes her
// signature and e-mail and presses Enter: bob's palvo-driver gets her
// profile notice with the new values.
class UserInfoProfileChange : public GuiMainWindow {};

TEST_F(UserInfoProfileChange, MyProfileFromTheMainMenuReachesBob) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  ASSERT_TRUE(ActivateWindow(main, QStringLiteral("TIMMainForm"))) << Text(probe);
  const auto named = [](const QString& name) {
    return [name](const QJsonObject& p) {
      for (const QJsonValue& window : p[QStringLiteral("windows")].toArray())
        if (window[QStringLiteral("objectName")].toString() == name) return true;
      return false;
    };
  };
  ASSERT_TRUE(OpenMainMenu(probe, main)) << Text(probe);
  // Down to the settings submenu, Right into it; "My profile" is its first
  // entry.
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppMain"), QStringLiteral("mmSystemOptions")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Right"}));
  probe = WaitProbe(named(QStringLiteral("mmSystemOptions")));
  ASSERT_TRUE(named(QStringLiteral("mmSystemOptions"))(probe)) << Text(probe);
  ASSERT_TRUE(
      HighlightMenuEntry(probe, QStringLiteral("mmSystemOptions"), QStringLiteral("acMyPersonalInfo")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto dialogShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("TUserInfoForm")).isEmpty();
  };
  probe = WaitProbe(dialogShown);
  ASSERT_TRUE(dialogShown(probe)) << Text(probe);
  QJsonObject dialog = Window(probe, QStringLiteral("TUserInfoForm"));
  for (const char* child : {"btnAvatar", "memSign", "edtEmail", "imgBarCode", "btnOk", "btnApply"})
    EXPECT_TRUE(HasChild(dialog, QString::fromLatin1(child))) << child << Text(dialog);
  const std::string window = XWindowOf(dialog, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(dialog);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TUserInfoForm"))) << Text(Probe());
  EXPECT_TRUE(Screenshot(window, "UserInfoForm"));

  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("memSign"), palvo.Pid()));
  ASSERT_TRUE(m_x.Key({"ctrl+a"}));
  ASSERT_TRUE(m_x.Type("Back on Monday"));
  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("edtEmail"), palvo.Pid()));
  ASSERT_TRUE(m_x.Key({"ctrl+a"}));
  ASSERT_TRUE(m_x.Type("alice.chen@palvo.example.com"));
  // Enter in a field presses OK.
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([&](const QJsonObject& p) { return !dialogShown(p); });
  EXPECT_FALSE(dialogShown(probe)) << Text(probe);
  const auto notice = bob.WaitLine([](const std::string& line) {
    return line.rfind("cb Im.OnImUserBaseInfoReport 20008 " + std::to_string(kAliceId) + " ", 0) == 0 &&
           line.find("sign='Back on Monday'") != std::string::npos &&
           line.find("email='alice.chen@palvo.example.com'") != std::string::npos;
  });
  EXPECT_TRUE(notice) << bob.Transcript();
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// The user card: hovering bob's avatar in the friends tab opens his card;
// once the pointer leaves avatar and card, the card goes at its next check
// (800 ms on the product's clock; the deadline here is ten times that).
class UserCardHover : public FriendsTab {};

TEST_F(UserCardHover, HoveringBobsAvatarOpensTheCardAndLeavingClosesIt) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto groupsListed = [](const QJsonObject& p) { return FriendRows(p).size() == 3; };
  probe = WaitProbe(groupsListed);
  ASSERT_TRUE(groupsListed(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const QJsonArray list = main[QStringLiteral("rects")][QStringLiteral("lbFriends")].toArray();
  ASSERT_EQ(list.size(), 4) << Text(main);
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(main);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(probe);
  // The first group expanded: bob's 30-pixel row under its 30-pixel row.
  ASSERT_TRUE(m_x.Click(window, list[0].toInt() + 60, list[1].toInt() + 15));
  const auto bobListed = [](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    return rows.size() == 4 && rows[1].startsWith(QStringLiteral("Bobby"));
  };
  probe = WaitProbe(bobListed);
  ASSERT_TRUE(bobListed(probe)) << Text(probe);

  // His 20-pixel avatar: 2 + 4 + 8 pixels into the row, centred in it.
  const int avatarX = list[0].toInt() + 2 + 4 + 8 + 10;
  const int avatarY = list[1].toInt() + 30 + 15;
  const auto cardShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("TUserCardPopupForm")).isEmpty();
  };
  // Moving onto the avatar from beside it, as a pointer does. The press
  // that expanded the group keeps the card shut until the list sees the
  // pointer off an avatar, and moves that reach a busy program together
  // arrive as one: the list has taken the move onto his name (its hint
  // names him) before the pointer goes on.
  ASSERT_TRUE(m_x.Xdotool(
      {"mousemove", "--sync", "--window", window, std::to_string(avatarX + 40), std::to_string(avatarY)}));
  const auto onHisName = [](const QJsonObject& p) {
    return ListHint(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("lbFriends"))
        .startsWith(QStringLiteral("Bobby"));
  };
  probe = WaitProbe(onHisName);
  ASSERT_TRUE(onHisName(probe)) << Text(probe);
  ASSERT_TRUE(m_x.Xdotool(
      {"mousemove", "--sync", "--window", window, std::to_string(avatarX), std::to_string(avatarY)}));
  probe = WaitProbe(cardShown);
  ASSERT_TRUE(cardShown(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "UserCard-Hover"));

  // Away from both: the card goes within ten times its 800 ms check.
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "--window", window, std::to_string(list[0].toInt() + 100),
                           std::to_string(list[1].toInt() + list[3].toInt() - 10)}));
  probe = WaitProbe([&](const QJsonObject& p) { return !cardShown(p); }, std::chrono::milliseconds(8000));
  EXPECT_FALSE(cardShown(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// The friends tab: a double click on bob's row opens the private chat with him.
TEST_F(FriendsTab, DoubleClickOnBobOpensThePrivateChat) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto groupsListed = [](const QJsonObject& p) { return FriendRows(p).size() == 3; };
  probe = WaitProbe(groupsListed);
  ASSERT_TRUE(groupsListed(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const QJsonArray list = main[QStringLiteral("rects")][QStringLiteral("lbFriends")].toArray();
  ASSERT_EQ(list.size(), 4) << Text(main);
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(main);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Click(window, list[0].toInt() + 60, list[1].toInt() + 15));
  const auto bobListed = [](const QJsonObject& p) {
    const QStringList rows = FriendRows(p);
    return rows.size() == 4 && rows[1].startsWith(QStringLiteral("Bobby"));
  };
  probe = WaitProbe(bobListed);
  ASSERT_TRUE(bobListed(probe)) << Text(probe);
  // Near the top of his row, which grows when selected: on his name.
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "--window", window, std::to_string(list[0].toInt() + 80),
                           std::to_string(list[1].toInt() + 30 + 8)}));
  ASSERT_TRUE(m_x.Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  const auto chatOpened = [](const QJsonObject& p) { return !ChatWindow(p, 5000000102).isEmpty(); };
  probe = WaitProbe(chatOpened);
  EXPECT_TRUE(chatOpened(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// The main window's search: the pinyin initials of 李伟 ("lw") typed into
// the search box list him (under his memo name) in the results; Enter opens
// the private chat with the first result, him.
class SearchBox : public FriendsTab {
 protected:
  static QStringList ResultRows(const QJsonObject& probe) {
    return MainListRows(probe, QStringLiteral("tvSearch"));
  }
};

TEST_F(SearchBox, PinyinInitialsListLiWeiAndEnterOpensHisChat) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto groupsListed = [](const QJsonObject& p) { return FriendRows(p).size() == 3; };
  probe = WaitProbe(groupsListed);
  ASSERT_TRUE(groupsListed(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const std::string window = XWindowOf(main, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(main);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMMainForm"))) << Text(probe);
  ASSERT_TRUE(ClickChild(main, QStringLiteral("edtSearch"), palvo.Pid()));
  ASSERT_TRUE(m_x.Type("lw"));
  // Found in his friend group and in his department.
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = ResultRows(p);
    return rows.filter(QStringLiteral("\u674e\u4f1f")).size() == 2 &&
           rows.filter(QStringLiteral("Bob")).isEmpty();
  };
  probe = WaitProbe(listed);
  EXPECT_TRUE(Screenshot(window, "MainSearch-Pinyin"));
  ASSERT_TRUE(listed(probe)) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto chatOpened = [](const QJsonObject& p) { return !ChatWindow(p, 5000000108).isEmpty(); };
  probe = WaitProbe(chatOpened);
  EXPECT_TRUE(chatOpened(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// The find window: alice opens it with the main window's find button, types
// "carol" into its keyword box and presses Enter; the stand-in's DB role
// answers the user search and the result grid lists Carol.
class FindWindowSearch : public GuiMainWindow {
 protected:
  // The user page's results (the crowd page's grid is made only when shown).
  static QStringList ResultRows(const QJsonObject& probe) {
    return ListRows(Window(probe, QStringLiteral("TIMSearchForm")), QStringLiteral("grdResults"));
  }
};

TEST_F(FindWindowSearch, UserSearchForCarolListsHer) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  const QJsonArray button = main[QStringLiteral("rects")][QStringLiteral("btnSearch")].toArray();
  ASSERT_EQ(button.size(), 4) << Text(main);
  const std::string mainWindow = XWindowOf(main, palvo.Pid());
  ASSERT_TRUE(ActivateWindow(mainWindow, QStringLiteral("TIMMainForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Click(mainWindow, button[0].toInt() + button[2].toInt() / 2,
                        button[1].toInt() + button[3].toInt() / 2));
  // The window opens with its random search answered.
  const auto opened = [](const QJsonObject& p) { return !ResultRows(p).isEmpty(); };
  probe = WaitProbe(opened);
  ASSERT_TRUE(opened(probe)) << Text(probe);
  const std::string window = XWindowOf(Window(probe, QStringLiteral("TIMSearchForm")), palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TIMSearchForm"))) << Text(probe);
  ASSERT_TRUE(m_x.Type("carol"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto carolListed = [](const QJsonObject& p) {
    const QStringList rows = ResultRows(p);
    return rows.size() == 1 && rows[0].startsWith(QStringLiteral("Carol")) &&
           Window(p, QStringLiteral("TIMSearchForm"))[QStringLiteral("labels")][QStringLiteral("lblPageNo")]
               .toString()
               .contains(QLatin1Char('1'));
  };
  probe = WaitProbe(carolListed);
  EXPECT_TRUE(carolListed(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "FindWindow-Carol"));
  EXPECT_EQ(Terminate(palvo), 0);
}

// The crowds and discussions tab: after alice's login the stand-in's group
// role and Clanvo deliver the demo directory's crowd and discussion; the
// tab lists the crowd, its second page the discussion.
class CrowdTab : public GuiMainWindow {};

TEST_F(CrowdTab, ListsTheDemoCrowdAndDiscussion) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")),
                         QStringLiteral("btnCrowdDiscussionTab"), palvo.Pid()));
  const auto crowdListed = [](const QJsonObject& p) {
    return MainListRows(p, QStringLiteral("IMCrowdListBox")) ==
           QStringList{QStringLiteral("Lunch club 午餐群")};
  };
  probe = WaitProbe(crowdListed);
  ASSERT_TRUE(crowdListed(probe)) << Text(probe);
  const std::string window = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  EXPECT_TRUE(Screenshot(window, "IMMainForm-Crowds"));

  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnMyDiscussion"),
                         palvo.Pid()));
  const auto discussionListed = [](const QJsonObject& p) {
    return MainListRows(p, QStringLiteral("IMDiscussionListBox")) ==
               QStringList{QStringLiteral("Release plan")} &&
           MainListRows(p, QStringLiteral("IMCrowdListBox")).isEmpty();
  };
  probe = WaitProbe(discussionListed);
  ASSERT_TRUE(discussionListed(probe)) << Text(probe);
  EXPECT_EQ(Terminate(palvo), 0);
}

// alice creates a discussion with bob in the new-discussion dialog (asked
// for through the probe's open requests: no menu of this build reaches it):
// she filters the picker for him, picks his node by typing in the tree,
// adds him and confirms; bob's palvo-driver hears of the new discussion through the
// group module.
class NewDiscussionWithBob : public GuiMainWindow {
 protected:
  // The rows of the chosen-users list of the dialog.
  static QStringList ChosenRows(const QJsonObject& dialog) {
    for (const QJsonValue& list : dialog[QStringLiteral("lists")].toArray())
      if (list[QStringLiteral("class")].toString() == QStringLiteral("TNormalUserListBox")) {
        QStringList rows;
        for (const QJsonValue& row : list[QStringLiteral("rows")].toArray()) rows << row.toString();
        return rows;
      }
    return {};
  }
};

TEST_F(NewDiscussionWithBob, CreatedInTheDialogReachesBob) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);

  // The discussion page's menu: a right click below its rows, then its last
  // entry, "new discussion".
  const QJsonObject main = Window(probe, QStringLiteral("TIMMainForm"));
  ASSERT_TRUE(ClickChild(main, QStringLiteral("btnCrowdDiscussionTab"), palvo.Pid()));
  probe = WaitProbe([](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("btnMyDiscussion"));
  });
  ASSERT_TRUE(ClickChild(Window(probe, QStringLiteral("TIMMainForm")), QStringLiteral("btnMyDiscussion"),
                         palvo.Pid()));
  const auto discussionPage = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("IMDiscussionListBox"));
  };
  probe = WaitProbe(discussionPage);
  ASSERT_TRUE(discussionPage(probe)) << Text(probe);
  const QJsonArray list =
      Window(probe,
             QStringLiteral("TIMMainForm"))[QStringLiteral("rects")][QStringLiteral("IMDiscussionListBox")]
          .toArray();
  ASSERT_EQ(list.size(), 4) << Text(probe);
  const std::string mainWindow = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  ASSERT_TRUE(m_x.Xdotool({"mousemove", "--sync", "--window", mainWindow,
                           std::to_string(list[0].toInt() + list[2].toInt() / 2),
                           std::to_string(list[1].toInt() + list[3].toInt() - 12)}));
  ASSERT_TRUE(m_x.Xdotool({"click", "3"}));
  ASSERT_TRUE(m_x.Key({"Up", "Return"}));
  const auto dialogShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TNewDiscussionForm")), QStringLiteral("edtFilter"));
  };
  probe = WaitProbe(dialogShown);
  ASSERT_TRUE(dialogShown(probe)) << Text(probe);
  QJsonObject dialog = Window(probe, QStringLiteral("TNewDiscussionForm"));
  EXPECT_EQ(ChosenRows(dialog).size(), 1) << Text(dialog);
  const std::string window = XWindowOf(dialog, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(dialog);
  ASSERT_TRUE(ActivateWindow(window, QStringLiteral("TNewDiscussionForm"))) << Text(Probe());

  // The filter leaves a short tree; a click on its empty foot gives it the
  // focus, and his name typed picks his node.
  ASSERT_TRUE(ClickChild(dialog, QStringLiteral("edtFilter"), palvo.Pid()));
  ASSERT_TRUE(m_x.Type("Bob"));
  const QJsonArray tree = dialog[QStringLiteral("rects")][QStringLiteral("tvSelUsers")].toArray();
  ASSERT_EQ(tree.size(), 4) << Text(dialog);
  ASSERT_TRUE(m_x.Click(window, tree[0].toInt() + 20, tree[1].toInt() + tree[3].toInt() - 8));
  ASSERT_TRUE(m_x.Type("Bob"));
  const auto bobChosen = [](const QJsonObject& p) {
    const QStringList rows = ChosenRows(Window(p, QStringLiteral("TNewDiscussionForm")));
    return rows.size() == 2 && rows[1].startsWith(QStringLiteral("Bob"));
  };
  // Add takes the picked node; each press waits long enough for a loaded machine.
  for (int i = 0; i < 5 && !bobChosen(probe); ++i) {
    ASSERT_TRUE(ClickChild(dialog, QStringLiteral("btnAdd"), palvo.Pid()));
    probe = WaitProbe(bobChosen, std::chrono::seconds(10));
  }
  ASSERT_TRUE(bobChosen(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "NewDiscussionForm-Bob"));

  // OK is enabled at the dialog's next check (100 ms; pressed again until then).
  for (int i = 0; i < 5 && dialogShown(probe); ++i) {
    ASSERT_TRUE(ClickChild(dialog, QStringLiteral("btnOk"), palvo.Pid()));
    probe = WaitProbe([&](const QJsonObject& p) { return !dialogShown(p); }, std::chrono::seconds(10));
  }
  EXPECT_FALSE(dialogShown(probe)) << Text(probe);
  const auto added = bob.WaitPrefix("cb Group.OnGroupAdded 21006 5 0 ");
  ASSERT_TRUE(added) << bob.Transcript();
  EXPECT_NE(added->find(std::to_string(kAliceId)), std::string::npos) << *added;
  bob.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// frank (a palvo-driver, nobody's friend in the demo directory) asks alice,
// whose account asks for verification, to be his friend: her tray flashes,
// the message manager, opened with the keyboard from her main window's menu,
// lists his request on its verification page, and Accept through the
// add-friend dialog sends the acceptance, which frank's driver reports.
class FriendRequestFromFrank : public GuiMainWindow {
 protected:
  // The rows of the shown request page of the message manager.
  static QStringList RequestRows(const QJsonObject& probe) {
    return ListRows(Window(probe, QStringLiteral("TMsgMgrMainForm")), QStringLiteral("lvHistories"));
  }
};

TEST_F(FriendRequestFromFrank, ListedInTheMessageManagerAndAcceptedThroughTheAddFriendDialog) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  DriverProcess frank("frank");
  ASSERT_TRUE(frank.Started()) << frank.Transcript();
  frank.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  frank.Command("ImLogin frank frank-pw 1 1 ui-frank false");
  ASSERT_TRUE(frank.WaitPrefix("cb Group.OnGroupReportAllEnd")) << frank.Transcript();
  frank.Command("GroupCreate 2 \"<friendgroup name='Friends'/>\" \"\"");
  const auto created = frank.WaitPrefix("cb Group.OnGroupAdded 21006 2 0 ");
  ASSERT_TRUE(created) << frank.Transcript();
  const std::vector<std::string> fields = Fields(*created);
  ASSERT_EQ(fields.size(), 7u) << *created;
  const std::string group = fields[5];
  frank.Command("GroupInviteUsers 2 \"<friendgroup id='" + group + "'/>\" \"<users><user id='" +
                std::to_string(kAliceId) + "' commentname='Alice'/></users>\" \"hello alice\"");

  // Queued for alice: the tray flashes (bob's offline message of the demo
  // directory may flash it too; the request page below shows the request).
  probe = WaitProbe(TrayFlashing);
  ASSERT_TRUE(TrayFlashing(probe)) << Text(probe) << frank.Transcript();

  // The main menu's first entry, with the keyboard.
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  const auto managerShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TMsgMgrMainForm")), QStringLiteral("btnAllSysMsgMgr"));
  };
  ASSERT_TRUE(OpenMainMenu(probe, main)) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppMain"), QStringLiteral("acMsgMgr"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe(managerShown);
  ASSERT_TRUE(managerShown(probe)) << Text(probe);
  QJsonObject manager = Window(probe, QStringLiteral("TMsgMgrMainForm"));
  const std::string window = XWindowOf(manager, palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(manager);
  ASSERT_TRUE(ClickChild(manager, QStringLiteral("btnAllSysMsgMgr"), palvo.Pid()));
  const auto listed = [](const QJsonObject& p) {
    const QStringList rows = RequestRows(p);
    // A driver sends no nickname of its own: the row shows the request's message.
    return rows.size() == 1 && rows[0].contains(QStringLiteral("hello alice"));
  };
  probe = WaitProbe(listed);
  ASSERT_TRUE(listed(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "MsgMgrMainForm-FriendRequest"));

  // Accept opens the add-friend dialog on its answer panel; OK there leads
  // to the friend group and memo name, and the next OK sends the acceptance.
  manager = Window(probe, QStringLiteral("TMsgMgrMainForm"));
  ASSERT_TRUE(ClickChild(manager, QStringLiteral("btnAccept"), palvo.Pid())) << Text(manager);
  const auto dialogShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TAddFriendForm")), QStringLiteral("rbAccept"));
  };
  probe = WaitProbe(dialogShown);
  ASSERT_TRUE(dialogShown(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TAddFriendForm")), QStringLiteral("btnOk"), palvo.Pid()));
  const auto groupPanel = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TAddFriendForm")), QStringLiteral("edtMemoName"));
  };
  probe = WaitProbe(groupPanel);
  ASSERT_TRUE(groupPanel(probe)) << Text(probe);
  ASSERT_TRUE(
      ClickChild(Window(probe, QStringLiteral("TAddFriendForm")), QStringLiteral("btnOk"), palvo.Pid()));
  const auto accepted =
      frank.WaitPrefix("cb Group.OnGroupInviteAccepted 21012 2 " + group + " " + std::to_string(kAliceId));
  EXPECT_TRUE(accepted) << frank.Transcript();
  frank.Quit();
  EXPECT_EQ(Terminate(palvo), 0);
}

// E-mail detection against a dovecot of the suite's own with the demo's two
// messages, alice's settings seeded as the demo seeds them: the new-mail
// notices, and the options page's test button against that server.
class MailDetection : public GuiMainWindow {
 protected:
  static void SetUpTestSuite() {
    if (standin::DovecotProcess::Available())
      s_dovecot =
          new standin::DovecotProcess({"alice", "alice-mail-pw", standin::DovecotProcess::DemoMessages()});
  }
  static void TearDownTestSuite() {
    delete s_dovecot;
    s_dovecot = nullptr;
  }
  void SetUp() override {
    if (!standin::DovecotProcess::Available()) GTEST_SKIP() << "dovecot is not installed";
    GuiMainWindow::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s_dovecot->Ready()) << s_dovecot->Log();
  }

  // alice's seeded account with her e-mail detection on for the dovecot.
  standin::ChildProcess& StartAliceWithMail(QJsonObject& probe) {
    EXPECT_EQ(RunProgram({BinDir() + "/palvo-demo-seed", "alice", "alice-pw", "--mail",
                          "db-5000000101/Users/5000000101", "127.0.0.1",
                          std::to_string(s_dovecot->ImapPort()), "alice", "alice-mail-pw"}),
              0);
    standin::ChildProcess& palvo = StartPalvo();
    probe = WaitProbe(MainWindowShown);
    return palvo;
  }
  // What the shown new-mail notices say.
  static QStringList MailNotices(const QJsonObject& probe) {
    QStringList texts;
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray()) {
      if (window[QStringLiteral("class")].toString() == QStringLiteral("TNewMailReminderForm"))
        texts << window[QStringLiteral("labels")][QStringLiteral("lblEmailInfo")].toString();
    }
    return texts;
  }
  static bool NoticesShowBothSubjects(const QJsonObject& probe) {
    const QString all = MailNotices(probe).join(QLatin1Char('\n'));
    for (const std::string& subject : standin::DovecotProcess::DemoSubjects())
      if (!all.contains(QString::fromStdString(subject))) return false;
    return MailNotices(probe).size() == 2;
  }
  // The text of a shown message box; empty while none shows.
  static QString MessageBoxText(const QJsonObject& probe) {
    for (const QJsonValue& window : probe[QStringLiteral("windows")].toArray()) {
      const QString text = window[QStringLiteral("text")].toString();
      if (!text.isEmpty()) return text;
    }
    return {};
  }

  static inline standin::DovecotProcess* s_dovecot = nullptr;
};

TEST_F(MailDetection, TheInboxsTwoMessagesShowTwoNewMailNotices) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAliceWithMail(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  probe = WaitProbe(NoticesShowBothSubjects);
  ASSERT_TRUE(NoticesShowBothSubjects(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot("root", "NewMailNotices"));
  EXPECT_EQ(Terminate(palvo), 0);
}

TEST_F(MailDetection, TheOptionsPageTestsTheServerAndRefusesAWrongPassword) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAliceWithMail(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  // The notices first: they come up at once and would take the keys.
  probe = WaitProbe(NoticesShowBothSubjects);
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  ASSERT_TRUE(OpenMainMenu(probe, main)) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppMain"), QStringLiteral("mmSystemOptions")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Right"}));
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("mmSystemOptions"), QStringLiteral("acSysOpStatus")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto dialog = [&](const QJsonObject& p) { return Window(p, QStringLiteral("TSystemOptionsForm")); };
  probe = WaitProbe([&](const QJsonObject& p) { return HasChild(dialog(p), QStringLiteral("pnlTop")); });
  ASSERT_TRUE(HasChild(dialog(probe), QStringLiteral("pnlTop"))) << Text(probe);
  // The status category's first page button lies under the navigator's top
  // panel; the arrow keys walk its pages down to the e-mail detection page.
  const std::string window = XWindowOf(dialog(probe), palvo.Pid());
  ASSERT_FALSE(window.empty()) << Text(probe);
  const QJsonArray top = dialog(probe)[QStringLiteral("rects")][QStringLiteral("pnlTop")].toArray();
  ASSERT_EQ(top.size(), 4);
  ASSERT_TRUE(m_x.Click(window, top[0].toInt() + top[2].toInt() / 2, top[1].toInt() + top[3].toInt() + 8));
  const auto emailPage = [&](const QJsonObject& p) {
    return HasChild(dialog(p), QStringLiteral("btnTestConnect"));
  };
  for (int presses = 0; presses < 6 && !emailPage(probe); ++presses) {
    ASSERT_TRUE(m_x.Key({"Down"}));
    probe = WaitProbe(emailPage, std::chrono::seconds(5));
  }
  ASSERT_TRUE(emailPage(probe)) << Text(probe);
  EXPECT_TRUE(Screenshot(window, "EmailDetectOptions"));

  struct Case {
    const char* password;  // typed over the seeded one; null keeps it
    const char* answer;
  };
  for (const Case& c : {Case{nullptr, "Connected to the mail server."},
                        Case{"wrong", "Could not connect to the mail server. Please check your settings."}}) {
    if (c.password != nullptr) {
      ASSERT_TRUE(ClickChild(dialog(probe), QStringLiteral("edtPassword"), palvo.Pid()));
      ASSERT_TRUE(m_x.Key({"ctrl+a"}));
      ASSERT_TRUE(m_x.Type(c.password));
    }
    ASSERT_TRUE(ClickChild(dialog(probe), QStringLiteral("btnTestConnect"), palvo.Pid()));
    probe = WaitProbe([](const QJsonObject& p) { return !MessageBoxText(p).isEmpty(); });
    EXPECT_EQ(MessageBoxText(probe).toStdString(), c.answer) << Text(probe);
    if (c.password == nullptr) EXPECT_TRUE(Screenshot("root", "EmailDetectTestSucceeded"));
    ASSERT_TRUE(m_x.Key({"Return"}));
    probe = WaitProbe([](const QJsonObject& p) { return MessageBoxText(p).isEmpty(); });
    ASSERT_TRUE(MessageBoxText(probe).isEmpty()) << Text(probe);
  }
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
