#pragma once

// The service windows against the real modules: the application object on
// the build folder's facade, core and modules, the stand-in with the roles
// a test asks for beside the IM ones, alice logged in and her group lists
// reported. Message boxes answer at once.

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImApi.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/ServiceWindows.h"

namespace quarv::servicestest {

class TServicesModuleTest : public e2e::ImClients {
 protected:
  explicit TServicesModuleTest(const std::vector<std::string>& roles)
      : e2e::ImClients(e2e::ImRolesWith(roles)) {}

  void SetUp() override {
    e2e::ImClients::SetUp();
    palvotest::EnsureQtApp();
    ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_services->Provide<TFormOpeners>(std::make_shared<TFormOpeners>());
    RegisterServiceWindows(*m_services);
    m_services->RunDialog = [](QDialog&) { return 0; };
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([](int) {});
    ASSERT_TRUE(m_app->Start());
    TImApi::ImSetServerAddressAndPort(QStringLiteral("127.0.0.1"), server.Port("signalling"));
    int reportEnds = 0;
    m_app->Bus().AddListener<TGroupListReportEndMsg>(&m_listener,
                                                     [&](TGroupListReportEndMsg&) { ++reportEnds; });
    TImApi::ImLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"), 1, 1, QStringLiteral("ui-alice"),
                    false);
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return reportEnds > 0 && m_app->IsOnline(); }));
  }

  void TearDown() override {
    m_app.reset();
    paths::SetShippedDataDir(QString());
  }

  TGuiServicesScope m_scope;
  TGuiServices* m_services = &*m_scope;
  QTemporaryDir m_home;
  std::unique_ptr<TPalvoApp> m_app;
  QObject m_listener;
};

}  // namespace quarv::servicestest
