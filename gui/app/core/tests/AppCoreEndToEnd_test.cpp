// The windowless GUI core against the loopback service: the application
// object on the real facade, core and modules of the build folder, the
// stand-in with its IM roles, and bob as a palvo-driver process.
//
// After a dropped connection the core reconnects and logs in again by
// itself (the signalling module re-creates a connection that was up, and
// the IM module sends the stored login on its handshake). The GUI core
// never asks for a second login: the test waits for that automatic one.

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <iostream>

#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserStatusSource.h"
#include "quarv/ViewLogFrm.h"

namespace quarv {
namespace {

using palvotest::ProcessUntil;

// The stand-in's dataset in the test: 5,000 users in 200 public groups of
// 25 under one organisation, each user's friend group holding nobody.
standin::json::Value LargeDataset() {
  using standin::json::Array;
  using standin::json::Object;
  constexpr std::int64_t kFirst = 6000000001;
  Array users;
  Array groups;
  for (int g = 0; g < 200; ++g) {
    Array members;
    for (int u = 0; u < 25; ++u) {
      const std::int64_t id = kFirst + g * 25 + u;
      const std::string account = "user" + std::to_string(id - kFirst);
      users.push_back(Object{{"account", account},
                             {"password", account + "-pw"},
                             {"id", id},
                             {"nickname", "User " + std::to_string(id - kFirst)},
                             {"authtype", 1}});
      members.push_back(id);
    }
    groups.push_back(Object{{"id", 10000 + g},
                            {"name", "Group " + std::to_string(g)},
                            {"members", std::move(members)},
                            {"groups", Array{}}});
  }
  return Object{
      {"users", std::move(users)},
      {"public_groups",
       Array{
           Object{{"id", 9000}, {"name", "Big Org"}, {"members", Array{}}, {"groups", std::move(groups)}}}}};
}

class AppCoreEndToEnd : public e2e::ImClients {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    palvotest::EnsureQtApp();
    // The build folder's core, ended after the test (its threads would
    // otherwise still run while the program's statics go).
    ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([](int) {});
    ASSERT_TRUE(m_app->Start());
    TImApi::ImSetServerAddressAndPort(QStringLiteral("127.0.0.1"), server.Port("signalling"));
  }

  void LogInAlice() {
    TImApi::ImLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"), 1, 1, QStringLiteral("ui-alice"),
                    false);
  }

  // The first report after a login has ended.
  bool WaitModelFilled() {
    return ProcessUntil(
        [&] { return m_reportEnds > 0 && !m_app->GroupListReporting() && m_app->IsOnline(); });
  }

  QTemporaryDir m_home;
  std::unique_ptr<TPalvoApp> m_app;
  QObject m_listener;
  int m_reportEnds = 0;
};

TEST_F(AppCoreEndToEnd, AliceLogsInFollowsBobAndSurvivesADroppedConnection) {
  // What the windows, subscribed after the application, see.
  std::vector<std::pair<int64_t, TUserBaseInfoTypeSet>> changes;
  int loginResults = 0;
  int meNotesAtLogin = -1;
  int meNotes = 0;
  struct {
    bool seen = false;
    int loginState = 0;
    int online = 0;
  } drop;
  TQMsgMonitor& bus = m_app->Bus();
  bus.AddListener<TGroupListReportEndMsg>(&m_listener, [&](TGroupListReportEndMsg&) { ++m_reportEnds; });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(&m_listener, [&](TUIIMUserBaseInfoChangedMsg& msg) {
    changes.emplace_back(msg.UserID, msg.InfoTypes);
    if (m_app->Me() != nullptr && msg.UserID == m_app->Me()->GetUserID() && msg.InfoTypes.Contains(ubiStatus))
      ++meNotes;
  });
  bus.AddListener<TImServerDisconnectedMsg>(&m_listener, [&](TImServerDisconnectedMsg&) {
    drop.seen = true;
    drop.loginState = m_app->LoginState();
    for (int i = 0; i < m_app->AllUsers().GetCount(); ++i)
      if (m_app->AllUsers().GetItem(i)->IMUserInfo().StoredStatus() != usOffline) ++drop.online;
    meNotes = 0;
  });
  bus.AddListener<TImMeLoginResultMsg>(&m_listener, [&](TImMeLoginResultMsg& msg) {
    EXPECT_EQ(msg.LoginResult, 0);
    if (++loginResults == 2) meNotesAtLogin = meNotes;
  });

  LogInAlice();
  ASSERT_TRUE(WaitModelFilled());
  TUser* me = m_app->Me();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->GetUserID(), e2e::kAlice);
  TUserDB* db = m_app->MyUserDB();
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(
      QFileInfo::exists(m_app->DataFolder() + QStringLiteral("db-5000000101/Users/5000000101/UserDB.db9")));

  // Nested public groups and the renamed default friend group.
  ASSERT_EQ(m_app->MyPubGroups().GetCount(), 1);
  TPubGroup* org = m_app->MyPubGroups().GetItem(0);
  EXPECT_EQ(org->ID, 100);
  ASSERT_NE(org->FindGroupByID(110), nullptr);
  ASSERT_NE(org->FindGroupByID(111), nullptr);
  EXPECT_GE(org->FindGroupByID(110)->RefSubGroupList().IndexOf(org->FindGroupByID(111)), 0);
  EXPECT_TRUE(
      ProcessUntil([&] { return org->FindGroupByID(111)->RefUserList().FindByID(e2e::kCarol) != nullptr; }));
  ASSERT_GE(m_app->MyFriendGroups().GetCount(), 2);
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(0)->Name, ImStr().DefFriendGroupName);
  EXPECT_EQ(m_app->MyFriendGroups().GetItem(1)->Name, QStringLiteral("Work"));

  // The API log viewer with the calls and callbacks of that login.
  TViewLogForm& viewer = *m_app->ViewLogForm();
  ASSERT_TRUE(ProcessUntil([&] {
    for (int row = 0; row < viewer.ItemCount(); ++row)
      if (viewer.ItemText(row).startsWith(QStringLiteral("Facadex.OnImMeLoginResult"))) return true;
    return false;
  }));
  for (int row = 0; row < viewer.ItemCount(); ++row)
    EXPECT_FALSE(viewer.ItemText(row).contains(QStringLiteral("alice-pw"))) << row;
  viewer.resize(960, 600);
  viewer.cbAutoScroll->setChecked(false);
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  QCoreApplication::processEvents();
  // The login call at the top, its result selected with its values below.
  int loginCall = -1;
  int loginResult = -1;
  for (int row = 0; row < viewer.ItemCount(); ++row) {
    if (loginCall < 0 && viewer.ItemText(row).startsWith(QStringLiteral("Facadex.ImLogin("))) loginCall = row;
    if (loginResult < 0 && viewer.ItemText(row).startsWith(QStringLiteral("Facadex.OnImMeLoginResult")))
      loginResult = row;
  }
  ASSERT_GE(loginCall, 0);
  ASSERT_GT(loginResult, loginCall);
  viewer.lvLogs->setCurrentIndex(viewer.lvLogs->model()->index(loginResult, 0));
  viewer.lvLogs->scrollTo(viewer.lvLogs->model()->index(loginCall, 0), QAbstractItemView::PositionAtTop);
  EXPECT_TRUE(viewer.memContent->toPlainText().contains(QStringLiteral("db-5000000101")));
  QCoreApplication::processEvents();
  const QString shots = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  ASSERT_FALSE(shots.isEmpty());
  QDir().mkpath(shots);
  EXPECT_TRUE(viewer.grab().save(shots + QStringLiteral("/ApiLogAfterLogin.png")));
  viewer.hide();

  // bob comes online and changes his signature.
  auto bob = LogIn("bob", "bob-pw");
  const auto seenFor = [&](int64_t user, TUserBaseInfoType type) {
    return std::any_of(changes.begin(), changes.end(),
                       [&](const auto& c) { return c.first == user && c.second.Contains(type); });
  };
  ASSERT_TRUE(ProcessUntil([&] { return seenFor(e2e::kBob, ubiStatus); })) << bob->Transcript();
  TUser* bobUser = m_app->AllUsers().FindUser(e2e::kBob);
  ASSERT_NE(bobUser, nullptr);
  EXPECT_TRUE(ProcessUntil([&] { return bobUser->IMStatus() == usOnline; }));
  bob->Command("ImChangeMyBaseInfo \"<user sign='on call'/>\"");
  ASSERT_TRUE(ProcessUntil([&] { return seenFor(e2e::kBob, ubiSign); })) << bob->Transcript();
  EXPECT_EQ(bobUser->Sign(), QStringLiteral("on call"));

  // The status menus change alice's status: bob hears of it, and so does
  // her own model.
  IUserStatusSource* status = GuiServices().StatusSource;
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(status->HasCurrentUser() && status->IsOnline());
  status->ChangeMyStatus(usBuzy, QStringLiteral("in a meeting"));
  EXPECT_TRUE(bob->WaitLine([](const std::string& line) {
    return line.rfind("cb Im.OnImUserStatusReport 20007 " + std::to_string(e2e::kAlice) + " ", 0) == 0 &&
           line.find(" 3 \"in a meeting\"") != std::string::npos;
  })) << bob->Transcript();
  EXPECT_TRUE(ProcessUntil([&] {
    return status->CurrentStatus() == usBuzy && status->CurrentStatusDesc() == QStringLiteral("in a meeting");
  }));
  status->ChangeMyStatus(usOnline, QString());
  EXPECT_TRUE(ProcessUntil([&] { return status->CurrentStatus() == usOnline; }));

  // The stand-in drops alice's connection.
  int connection = -1;
  const standin::json::Value sessions = server.Command({{"cmd", "sessions"}});
  for (const auto& session : sessions["sessions"].Items())
    if (session["user_id"].Int() == e2e::kAlice) connection = static_cast<int>(session["connection"].Int());
  ASSERT_GE(connection, 0);
  ASSERT_TRUE(server.Command({{"cmd", "close"}, {"id", connection}})["ok"].Bool());
  ASSERT_TRUE(ProcessUntil([&] { return drop.seen; }));
  EXPECT_EQ(drop.loginState, 2);
  EXPECT_EQ(drop.online, 0);

  // The core's own reconnect logs in again: the same me and database, one
  // status notification for me.
  ASSERT_TRUE(ProcessUntil([&] { return loginResults == 2 && m_app->IsOnline(); }));
  EXPECT_EQ(m_app->Me(), me);
  EXPECT_EQ(m_app->MyUserDB(), db);
  EXPECT_EQ(meNotesAtLogin, 1);
  EXPECT_EQ(me->IMStatus(), usOnline);
  EXPECT_TRUE(bob->Quit());
}

// The large organisation: one login fills the model with 5,000 users in
// 200 groups. The time is printed, not judged (no real-time assertion in a
// test). A suite of its own: one facade per process.
class AppCoreLargeOrganisation : public AppCoreEndToEnd {};

TEST_F(AppCoreLargeOrganisation, OneLoginFillsTheModel) {
  standin::json::Value data = LargeDataset();
  standin::json::Array users = data["users"].Items();
  users.push_back(standin::json::Object{{"account", "alice"},
                                        {"password", "alice-pw"},
                                        {"id", e2e::kAlice},
                                        {"nickname", "Alice"},
                                        {"authtype", 1}});
  data = standin::json::Object{{"users", users}, {"public_groups", data["public_groups"]}};
  ASSERT_TRUE(server.Command({{"cmd", "dataset"}, {"data", data}})["ok"].Bool());
  m_app->Bus().AddListener<TGroupListReportEndMsg>(&m_listener,
                                                   [&](TGroupListReportEndMsg&) { ++m_reportEnds; });

  QElapsedTimer timer;
  timer.start();
  LogInAlice();
  const auto filled = [&] {
    TPubGroup* org = m_app->MyPubGroups().GetCount() > 0 ? m_app->MyPubGroups().GetItem(0) : nullptr;
    if (org == nullptr || org->RefSubGroupList().GetCount() != 200) return false;
    for (int g = 0; g < 200; ++g)
      if (org->RefSubGroupList().GetItem(g)->RefUserList().GetCount() != 25) return false;
    return true;
  };
  ASSERT_TRUE(ProcessUntil([&] { return m_reportEnds > 0 && filled(); }));
  std::cout << "login to a filled model of 5,000 users in 200 groups: " << timer.elapsed() << " ms"
            << std::endl;
  EXPECT_GE(m_app->AllUsers().GetCount(), 5000);
}

}  // namespace
}  // namespace quarv
