// The update reminder end to end: nginx as the update server, as the GUI
// demo sets it up (a Version.xml announcing another version and its setup
// file, named by the data folder's configuration); the real program logs
// alice in, its update module downloads the setup file and the reminder
// shows. "Upgrade now" tells where the file is and, asked, hands the update
// folder to the file manager (xdg-open, a recording stub: no session bus);
// nothing runs the file.

#include <QJsonArray>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "GuiSession.h"
#include "Nginx.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A version other than the running one: any difference is an update.
constexpr char kAnnounced[] = "99.0.0.0";
// The reminder's link may close with the reminder before it is clicked (it
// closes itself after ten seconds); the next check, a minute later, brings
// it back.
constexpr int kReminderTries = 3;
constexpr std::chrono::milliseconds kBoxPatience{20000};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// text with the first element of that name inside the first <http> block
// given a new text.
std::string WithHttpValue(std::string text, const std::string& name, const std::string& value) {
  const std::size_t block = text.find("<http>");
  const std::size_t open = text.find("<" + name + ">", block);
  const std::size_t close = text.find("</" + name + ">", open);
  if (block == std::string::npos || open == std::string::npos || close == std::string::npos) return text;
  const std::size_t start = open + name.size() + 2;
  return text.replace(start, close - start, value);
}

// Running processes whose program or command line lies under the folder.
std::set<std::string> RunningFrom(const fs::path& folder) {
  std::set<std::string> found;
  const std::string prefix = folder.string() + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    const std::string exe = fs::read_symlink(entry.path() / "exe", ignored).string();
    std::string cmdline = ReadAll(entry.path() / "cmdline");
    for (char& c : cmdline)
      if (c == '\0') c = ' ';
    if (exe.rfind(prefix, 0) == 0 || cmdline.find(prefix) != std::string::npos) found.insert(pid + " " + exe);
  }
  return found;
}

class UpdateReminder : public GuiSession {};

TEST_F(UpdateReminder, UpgradeNowHandsTheUpdateFolderToTheFileManagerAndNothingRuns) {
  if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
  const fs::path site = Root() / "site";
  const fs::path mark = Root() / "setup-was-run";
  fs::create_directories(site / "upd");
  std::ofstream(site / "upd" / "Version.xml")
      << "<Version major=\"99\" minor=\"0\" release=\"0\" build=\"0\" setup=\"Setup.bin\"/>\n";
  const std::string setup = "#!/bin/sh\ntouch '" + mark.string() + "'\n";
  std::ofstream(site / "upd" / "Setup.bin") << setup;
  standin::NginxProcess nginx({site.string(), "", ""});
  ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
  // The working copy that SetUp's driver made names nginx as the update server.
  const fs::path cfg = DataFolder() / "quarvplatform.cfg";
  std::string text = ReadAll(cfg);
  text = WithHttpValue(
      WithHttpValue(WithHttpValue(text, "ip", "127.0.0.1"), "port", std::to_string(nginx.Port())), "addr",
      "/upd/");
  std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
  const fs::path record = Root() / "xdg-open.args";
  {
    std::ofstream stub(Root() / "bin" / "xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
  }
  fs::permissions(Root() / "bin" / "xdg-open", fs::perms::owner_all);

  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto reminderShown = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TUpdateReminderForm")), QStringLiteral("lblUpdate"));
  };
  const auto boxShown = [](const QJsonObject& p) {
    return !Window(p, QStringLiteral("QMessageBox")).isEmpty();
  };
  for (int i = 0; i < kReminderTries && !boxShown(probe); ++i) {
    probe = WaitProbe(reminderShown);
    ASSERT_TRUE(reminderShown(probe)) << Text(probe);
    const QJsonObject reminder = Window(probe, QStringLiteral("TUpdateReminderForm"));
    if (i == 0) EXPECT_TRUE(Screenshot(XWindowOf(reminder, palvo.Pid()), "UpdateReminder"));
    ClickChild(reminder, QStringLiteral("lblUpdate"), palvo.Pid());
    probe = WaitProbe(boxShown, kBoxPatience);
  }
  ASSERT_TRUE(boxShown(probe)) << Text(probe);

  // The setup file, with the announced version beside it, in alice's
  // update folder under her work folder.
  fs::path downloaded;
  for (const auto& entry : fs::recursive_directory_iterator(DataFolder()))
    if (entry.path().filename() == "Setup.bin" && entry.path().parent_path().filename() == "update")
      downloaded = entry.path();
  ASSERT_FALSE(downloaded.empty());
  EXPECT_EQ(ReadAll(downloaded), setup);
  EXPECT_EQ(ReadAll(downloaded.string() + ".version"), std::string(kAnnounced) + "\n");
  const fs::path updates = downloaded.parent_path();

  // The box says where the file is and that the client does not run it.
  const QString said = Window(probe, QStringLiteral("QMessageBox"))[QStringLiteral("text")].toString();
  EXPECT_TRUE(said.contains(QString::fromStdString(downloaded.string()))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("does not run downloaded files"))) << said.toStdString();
  EXPECT_TRUE(Screenshot("root", "UpdateSetupDownloaded"));
  probe = WaitProbe([](const QJsonObject& p) {
    return Window(p, QStringLiteral("QMessageBox"))[QStringLiteral("active")].toBool();
  });
  ASSERT_TRUE(Window(probe, QStringLiteral("QMessageBox"))[QStringLiteral("active")].toBool()) << Text(probe);
  // Yes: open the folder.
  ASSERT_TRUE(m_x.Key({"Return"}));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (ReadAll(record).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadAll(record), "file://" + updates.string() + "\n");

  EXPECT_EQ(RunningFrom(updates), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
