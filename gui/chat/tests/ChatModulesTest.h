#pragma once

// What the chat area's tests with the real modules share: the application
// object on the build folder's facade, core and modules against the
// stand-in, the reminder manager subscribed, me (alice) logged in and
// online, bob a palvo-driver, and a test host for bob's chat window. A
// fixture says which roles the stand-in plays, may prepare the environment
// before the modules load (Prepare), set up after my login (LoggedIn) and
// start bob its own way (StartBob).
//
// GUI thread only.

#include <stdlib.h>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "ChatPanelHost.h"
#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

namespace quarv::chattest {

class ChatModulesTest : public e2e::ImClients {
 protected:
  explicit ChatModulesTest(const std::vector<std::string>& roles) : e2e::ImClients(roles) {}

  void SetUp() override {
    e2e::ImClients::SetUp();
    palvotest::EnsureQtApp();
    ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    InstallMyConfigFactory(*m_services);
    m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
    TChatPanelHost::Register(*m_services, m_shown);
    Prepare();
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([](int) {});
    ASSERT_TRUE(m_app->Start());
    MsgReminderMgr().EnsureSubscribed();
    TImApi::ImSetServerAddressAndPort(QStringLiteral("127.0.0.1"), server.Port("signalling"));
    int reportEnds = 0;
    m_app->Bus().AddListener<TGroupListReportEndMsg>(&m_listener,
                                                     [&](TGroupListReportEndMsg&) { ++reportEnds; });
    TImApi::ImLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"), 1, 1, QStringLiteral("ui-alice"),
                    false);
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return reportEnds > 0 && m_app->IsOnline(); }));
    m_app->Bus().RemoveListener(&m_listener);
    ASSERT_NE(CurrentMyConfig(), nullptr);
    LoggedIn();
    m_bob = StartBob();
    m_bobUser = m_app->AllUsers().FindUser(e2e::kBob);
    ASSERT_NE(m_bobUser, nullptr);
    m_host = std::make_unique<TChatPanelHost>(m_bobUser);
  }

  void TearDown() override {
    Finish();
    m_host.reset();
    MsgReminderMgr().Clear();
    if (m_bob) m_bob->Quit();
    m_app.reset();
  }

  virtual void Prepare() {}
  virtual void LoggedIn() {}
  virtual std::unique_ptr<e2e::DriverProcess> StartBob() { return Ready("bob", e2e::kBob); }
  // Before the host and the application go.
  virtual void Finish() {}

  TGuiServicesScope m_services;
  QTemporaryDir m_home;
  QObject m_listener;
  QStringList m_shown;
  std::unique_ptr<TPalvoApp> m_app;
  std::unique_ptr<e2e::DriverProcess> m_bob;
  TUser* m_bobUser = nullptr;
  std::unique_ptr<TChatPanelHost> m_host;
};

}  // namespace quarv::chattest
