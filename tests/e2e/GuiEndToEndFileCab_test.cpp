// The real program under Xvfb with the stand-in's file-box role: alice
// opens her file cabinet from the main window's button with the keyboard,
// makes a folder with Ctrl+N and sees it in the list; a file bob uploads
// into the company cabinet shows on her company tab.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "GuiSession.h"

namespace e2e {
namespace {

// The demo directory's company: alice's first top-level public group.
constexpr int64_t kCompanyBox = 100;

const QString kFileCabForm = QStringLiteral("TFileCabMainForm");

class GuiFileCab : public GuiSession {
 protected:
  std::vector<std::string> ServerRoles() const override {
    std::vector<std::string> roles = GuiSession::ServerRoles();
    roles.emplace_back("filebox");
    if (std::find(roles.begin(), roles.end(), "file") == roles.end()) roles.emplace_back("file");
    return roles;
  }

  static QJsonValue Property(const QJsonObject& probe, const QString& name) {
    return Window(probe, kFileCabForm)[QStringLiteral("properties")][name];
  }
  static QStringList Names(const QJsonObject& probe) {
    QStringList names;
    for (const QJsonValue& name : Property(probe, QStringLiteral("ShownNames")).toArray())
      names << name.toString();
    return names;
  }
};

TEST_F(GuiFileCab, OpenedByKeyboardAFolderMadeWithCtrlNAndBobsUploadOnTheCompanyTab) {
  QJsonObject probe;
  standin::ChildProcess& palvo = StartAlice(probe);
  ASSERT_TRUE(MainWindowShown(probe)) << Text(probe);
  const auto button = [](const QJsonObject& p) {
    return HasChild(Window(p, QStringLiteral("TIMMainForm")), QStringLiteral("btnFileCab"));
  };
  probe = WaitProbe(button);
  ASSERT_TRUE(button(probe)) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("TIMMainForm")), palvo.Pid()),
                             QStringLiteral("TIMMainForm")));
  ASSERT_TRUE(PressUntilFocus(probe, QStringLiteral("TIMMainForm"), QStringLiteral("btnFileCab")))
      << Text(probe);
  ASSERT_TRUE(m_x.Key({"space"}));
  const auto ownShown = [](const QJsonObject& p) {
    return Window(p, kFileCabForm)[QStringLiteral("properties")][QStringLiteral("ShownFileCabType")]
               .toInt() == 1;
  };
  probe = WaitProbe(ownShown);
  ASSERT_TRUE(ownShown(probe)) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kFileCabForm), palvo.Pid()), kFileCabForm));

  // Ctrl+N: the name box; Enter makes the folder, which the list shows.
  ASSERT_TRUE(m_x.Key({"ctrl+n"}));
  probe =
      WaitProbe([](const QJsonObject& p) { return !Window(p, QStringLiteral("TInputQueryForm")).isEmpty(); });
  ASSERT_FALSE(Window(probe, QStringLiteral("TInputQueryForm")).isEmpty()) << Text(probe);
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, QStringLiteral("TInputQueryForm")), palvo.Pid()),
                             QStringLiteral("TInputQueryForm")));
  ASSERT_TRUE(m_x.Type("Reports"));
  ASSERT_TRUE(m_x.Key({"Return"}));
  probe = WaitProbe([](const QJsonObject& p) { return Names(p).contains(QStringLiteral("Reports")); });
  ASSERT_TRUE(Names(probe).contains(QStringLiteral("Reports"))) << Text(probe);

  // The company tab by keyboard: the arrow key from the own tab.
  ASSERT_TRUE(ActivateWindow(XWindowOf(Window(probe, kFileCabForm), palvo.Pid()), kFileCabForm));
  ASSERT_TRUE(PressUntilFocus(probe, kFileCabForm, QStringLiteral("btnMyFileCab"))) << Text(probe);
  ASSERT_TRUE(m_x.Key({"Right"}));
  const auto companyShown = [](const QJsonObject& p) {
    return Window(p, kFileCabForm)[QStringLiteral("properties")][QStringLiteral("ShownFileCabType")]
               .toInt() == 3;
  };
  probe = WaitProbe(companyShown);
  ASSERT_TRUE(companyShown(probe)) << Text(probe);

  // Bob uploads into the company cabinet: it arrives as a push.
  const std::filesystem::path dir = DataFolder().parent_path() / "bob-files";
  std::filesystem::create_directories(dir / "store");
  ASSERT_TRUE(m_server
                  ->Command({{"cmd", "set"},
                             {"role", "file"},
                             {"store_dir", (dir / "store").string()},
                             {"url_base", "http://127.0.0.1/box"}})["ok"]
                  .Bool());
  std::ofstream(dir / "handbook.txt") << "the company handbook\n";
  DriverProcess bob("bob");
  ASSERT_TRUE(bob.Started()) << bob.Transcript();
  bob.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(m_server->Port("signalling")));
  bob.Command("ImLogin bob bob-pw 1 1 ui-bob false");
  ASSERT_TRUE(bob.WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << bob.Transcript();
  ASSERT_TRUE(bob.WaitPrefix("cb Im.OnImUserStatusReport 20007 5000000102 ")) << bob.Transcript();
  // Bob watches the box too, as the module's box connection needs.
  bob.Command("FileBoxSubscribeBegin " + std::to_string(kCompanyBox));
  bob.Command("FileBoxUploadFile " + std::to_string(kCompanyBox) + " 0 \"<file id='bob-handbook' name='" +
              (dir / "handbook.txt").string() + "'/>\"");
  probe = WaitProbe([](const QJsonObject& p) { return Names(p).contains(QStringLiteral("handbook.txt")); });
  EXPECT_TRUE(Names(probe).contains(QStringLiteral("handbook.txt"))) << Text(probe) << bob.Transcript();
  EXPECT_EQ(Terminate(palvo), 0);
}

}  // namespace
}  // namespace e2e
