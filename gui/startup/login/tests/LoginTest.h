#pragma once

// The fixture of the login window's tests (GUI-core test folder
// "startuplogin"): the application object's fixture (AppCoreTest.h) with
// Parlix recording the login, code and registration requests, message
// boxes and menus answered without blocking, a manual clock, its own lock
// folder, and helpers to inject the login answers and read the requests.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "WhenShown.h"
#include "hubrix/MessageIds.h"
#include "quarv/GuiTimer.h"
#include "quarv/LoginAccountList.h"
#include "quarv/LoginFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SysOptionsBasicConnectFram.h"

namespace quarv::logintest {

using appcoretest::AppCoreTest;
using palvotest::ProcessUntil;
namespace msg = hubrix::msg;

class LoginTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Parlix() {
    return guicore::RecorderOnce("Parlix", "ImLogin=ssiisi;ImCreateValidateCode=s;ImRegisterPhoneUser=si");
  }
  // Before the facade starts.
  static void SetUpTestSuite() { Parlix(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    ASSERT_TRUE(m_runtime.isValid());
    ::setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
    m_services->ManualClock = &m_clock;
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::Ok);
    };
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus << menu; };
    m_services->OpenUrl = [this](const QUrl& url) {
      urls << url.toString();
      return true;
    };
    m_services->StartProcess = [this](const QString& program, const QStringList& args, const QString&) {
      started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
      return true;
    };
    TLoginForm::SetCommandLine({});
    m_requestsBefore = Parlix().Lines().size();
  }

  void TearDown() override {
    delete m_form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  // The window, created as the main form creates it, and shown.
  TLoginForm* Open(bool autoLogin = false, bool anonymous = false) {
    m_form = TLoginForm::Execute(nullptr, autoLogin, anonymous, true, {},
                                 [this](TLoginForm*, int result, int64_t confId, int status) {
                                   results.push_back({result, confId, status});
                                 });
    return m_form;
  }

  // Saved accounts in LoginAccounts.ini: (name, user id, password or empty).
  struct SavedAccount {
    QString name;
    int64_t userId;
    QString password;
  };
  static void SaveAccounts(const std::vector<SavedAccount>& accounts) {
    TLoginAccountList list;
    for (const SavedAccount& saved : accounts) {
      auto* account = new TLoginAccount;
      account->LoginName = saved.name;
      account->UserID = saved.userId;
      account->Nickname = saved.name + QStringLiteral(" N");
      account->SavePassword = !saved.password.isEmpty();
      account->SetPassword(saved.password);
      account->Status = usAway;
      list.Add(account);
    }
    list.Save();
  }
  static QStringList SavedNames() {
    TLoginAccountList list;
    list.Load();
    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i) names << list.GetItem(i)->LoginName;
    return names;
  }

  // The requests of that id made since the test started.
  std::vector<testrec::Line> Requests(int id) const {
    std::vector<testrec::Line> made;
    const std::vector<testrec::Line> lines = Parlix().Lines();
    for (std::size_t i = m_requestsBefore; i < lines.size(); ++i)
      if (lines[i].id == id) made.push_back(lines[i]);
    return made;
  }
  // Waits (running the event loop) until there are n requests of that id.
  bool WaitRequests(int id, std::size_t n) {
    return ProcessUntil([&] { return Requests(id).size() >= n; });
  }

  // The answers of the IM module, injected as events.
  void InjectConnectResult(int result) {
    InjectAndWait<TImConnectServerResultMsg>(msg::kOnImConnectResult, ParamXml().AddInt(result).ToString());
  }
  void InjectLoginResult(int result, int64_t userId = 0) {
    InjectAndWait<TImMeLoginResultMsg>(msg::kOnImLogin, ParamXml()
                                                            .AddLongLong(userId)
                                                            .AddInt(1)
                                                            .AddLongLong(1700000000)
                                                            .AddString("")
                                                            .AddInt(result)
                                                            .ToString());
  }

  // Waits until the posted login message ran.
  void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  struct Result {
    int result;
    int64_t confId;
    int status;
  };

  QTemporaryDir m_runtime;
  TManualGuiClock m_clock;
  QPointer<TLoginForm> m_form;
  QStringList boxes;
  QList<QMenu*> menus;
  QStringList urls;
  QStringList started;
  std::vector<Result> results;
  std::size_t m_requestsBefore = 0;
};

}  // namespace quarv::logintest

namespace quarv::logintest {

using palvotest::WhenShown;

using palvotest::SaveWindowScreenshot;

}  // namespace quarv::logintest
