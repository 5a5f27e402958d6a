// The file windows in the real program under Xvfb against the stand-in with
// the demo directory and bob a palvo-driver: bob's online offer of a file
// named through a path with ".." shows alice a toast with bob's name and
// the file's name alone; bob's cancel closes it; the main menu's group-file
// entry opens the group file window with the keyboard.

#include <QJsonArray>
#include <filesystem>
#include <fstream>

#include "GuiSession.h"

namespace e2e {
namespace {

constexpr qint64 kAliceId = 5000000101;
const QString kToast = QStringLiteral("TFileTransReminderForm");
const QString kGroupFiles = QStringLiteral("TIMSendGroupFileForm");
// Opening the main menu may meet a notice that took the focus: a few tries.
constexpr int kMenuTries = 3;

class FileWindows : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.push_back("file");
    return roles;
  }
  static QString Label(const QJsonObject& window, const QString& name) {
    return window[QStringLiteral("labels")].toObject()[name].toString();
  }
};

TEST_F(FileWindows, BobsOfferShowsAToastHisCancelClosesItAndTheMenuOpensTheGroupWindow) {
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd")) << bob.Transcript();

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);

  // bob's file, offered through a path that climbs: alice sees the name alone.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("palvo-e2e-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "x.txt") << "bob's notes\n";
  const std::string offered = (folder / "sub" / ".." / "x.txt").string();
  bob.Command("FileTransInviteImFile " + std::to_string(kAliceId) + " \"<file id='e2e-toast-1' name='" +
              offered + "'/>\" 1");
  const auto toastShown = [](const QJsonObject& p) {
    const QJsonObject toast = Window(p, kToast);
    return !toast.isEmpty() &&
           toast[QStringLiteral("title")].toString().startsWith(QStringLiteral("Bobby")) &&
           Label(toast, QStringLiteral("lblFileName")) == QStringLiteral("x.txt");
  };
  probe = WaitProbe(toastShown);
  ASSERT_TRUE(toastShown(probe)) << Text(probe) << bob.Transcript();
  EXPECT_TRUE(Screenshot(XWindowOf(Window(probe, kToast), palvo.Pid()), "FileTransReminderForm"));

  bob.Command("FileTransCancelImFile e2e-toast-1");
  const auto toastClosed = [](const QJsonObject& p) { return Window(p, kToast).isEmpty(); };
  probe = WaitProbe(toastClosed);
  ASSERT_TRUE(toastClosed(probe)) << Text(probe) << bob.Transcript();

  // The main menu's group-file entry, with the keyboard.
  const std::string main = XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid());
  const auto menuShown = [](const QJsonObject& p) {
    return !MenuEntries(p, QStringLiteral("ppMain")).isEmpty();
  };
  bool opened = false;
  for (int i = 0; i < kMenuTries && !opened; ++i) {
    if (!ActivateWindow(main, QStringLiteral("TIMMainForm"))) continue;
    ASSERT_TRUE(m_x.Key({"Menu"}));
    probe = WaitProbe(menuShown);
    opened = menuShown(probe);
  }
  ASSERT_TRUE(opened) << Text(probe);
  ASSERT_TRUE(HighlightMenuEntry(probe, QStringLiteral("ppMain"), QStringLiteral("acGroupSendFileMgr")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto groupShown = [](const QJsonObject& p) {
    const QJsonObject window = Window(p, kGroupFiles);
    return !window.isEmpty() && window[QStringLiteral("exposedAt")].toInteger() > 0;
  };
  probe = WaitProbe(groupShown);
  ASSERT_TRUE(groupShown(probe)) << Text(probe);
  const QJsonObject group = Window(probe, kGroupFiles);
  const std::string groupWindow = XWindowOf(group, palvo.Pid());
  ASSERT_FALSE(groupWindow.empty()) << Text(group);
  EXPECT_TRUE(Screenshot(groupWindow, "IMSendGroupFileForm"));
  ASSERT_TRUE(ActivateWindow(groupWindow, kGroupFiles)) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Escape"}));
  const auto groupClosed = [](const QJsonObject& p) { return Window(p, kGroupFiles).isEmpty(); };
  probe = WaitProbe(groupClosed);
  EXPECT_TRUE(groupClosed(probe)) << Text(probe);

  bob.Quit();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
