#pragma once

// The fixture of the application object's tests on their GUI-core test
// folder (appcore/quarvplatform.cfg): the real facade, core and Setrix, and
// FakeRecorder copies, Parlix among them, which answers a login request as
// the IM module would (20012, then 20003 with the id, server time, status
// and DBID taken from the request's user, password, status and UI id).
// The facade starts once per process, on a data folder of its own; each
// test gets a fresh services object, a fresh per-user data folder
// ($XDG_DATA_HOME) and a fresh application object subscribed to the
// process's bus.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "GuiCoreTest.h"
#include "QtTestLoop.h"
#include "hubrix/MessageIds.h"
#include "quarv/AllDataList.h"
#include "quarv/FriendGroup.h"
#include "quarv/GuiServices.h"
#include "quarv/IMyConfig.h"
#include "quarv/IReminderManager.h"
#include "quarv/ImApi.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvPaths.h"
#include "quarv/RecordApi.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "util/ParamXml.h"

namespace quarv {

// What only Start and the application's handlers write, set by tests.
class TPalvoAppTestAccess {
 public:
  static TModules& Modules(TPalvoApp& app) { return app.m_modules; }
  static void SetOfflineDataReporting(TPalvoApp& app, bool value) { app.m_offlineDataReporting = value; }
};

}  // namespace quarv

namespace quarv::appcoretest {

using palvotest::ProcessUntil;

// A settings object that counts its loads and saves.
struct TSettingsCounts {
  int created = 0;
  int loads = 0;
  int saves = 0;
};

class TCountingConfig : public IMyConfig {
 public:
  explicit TCountingConfig(TSettingsCounts& counts) : m_counts(counts) {}
  void Load() override { ++m_counts.loads; }
  void Save() override { ++m_counts.saves; }

 private:
  TSettingsCounts& m_counts;
};

class TCountingConfigFactory : public IMyConfigFactory {
 public:
  std::unique_ptr<IMyConfig> Create() override {
    ++counts.created;
    return std::make_unique<TCountingConfig>(counts);
  }
  TSettingsCounts counts;
};

class TCountingReminders : public IReminderManager {
 public:
  void EnsureSubscribed() override { ++calls; }
  int calls = 0;
};

// The requests a recorder got during an action (guicore::LinesDuring).
inline std::vector<testrec::Line> RequestsDuring(testrec::RecorderLog& recorder,
                                                 const std::function<void()>& action) {
  return guicore::LinesDuring(
      recorder, action, hubrix::catalogue::IdOf("RecordGetVodSnapshot"), 1, [](const std::string& marker) {
        TRecordApi::RecordGetVodSnapshot(-1, QString::fromStdString(marker), QString());
      });
}

// The requests an action made, one line each: "<name>(<values>)", named
// after the export among names with that id, else the id.
inline QStringList RequestTexts(testrec::RecorderLog& recorder, const std::function<void()>& action,
                                std::initializer_list<const char*> names) {
  QStringList made;
  for (const testrec::Line& line : RequestsDuring(recorder, action)) {
    QString name = QString::number(line.id);
    for (const char* known : names) {
      if (hubrix::catalogue::IdOf(known) == line.id) name = QString::fromLatin1(known);
    }
    QStringList values;
    for (std::size_t i = 0; i < line.items.size(); ++i) values << QString::fromStdString(line.Str(i));
    made << name + QLatin1Char('(') + values.join(QLatin1Char('|')) + QLatin1Char(')');
  }
  return made;
}

// A user registered with the application, as the server would report it.
inline TUser* NewRegisteredUser(TPalvoApp& app, int64_t id, const QString& nickname) {
  auto user = std::make_unique<TUser>();
  user->SetUserID(id);
  user->BaseInfo().Nickname = nickname;
  std::unique_ptr<TQuarvBase> base = std::move(user);
  return app.AllUsers().GetItem(app.AllUsers().Insert(base));
}

// A friend group of mine, as the server would report it.
inline TFriendGroup* NewFriendGroup(TPalvoApp& app, int64_t id, const QString& name) {
  auto group = New<TFriendGroup>();
  group->ID = id;
  group->Name = name;
  std::unique_ptr<TQuarvBase> base = std::move(group);
  auto* added = static_cast<TFriendGroup*>(app.AllFriendGroups().GetItem(app.AllFriendGroups().Insert(base)));
  app.MyFriendGroups().Add(added);
  return added;
}

// The widget as it paints in the login skin; the default skin is back after.
inline QImage GrabInLoginSkin(TPalvoApp& app, QWidget* widget) {
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  app.SetSkinPath(SkinObject().GetSkinDirectory());
  QCoreApplication::processEvents();
  QImage image = widget->grab().toImage();
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  app.SetSkinPath(SkinObject().GetSkinDirectory());
  return image;
}

// Starts the facade on the process's own data folder, once.
inline void StartFacadeOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
  guicore::EnsureApp();
  static QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  TPalvoApp app;
  ASSERT_TRUE(app.Start());
}

class AppCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFacadeOnce();
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_services->Provide<IMyConfigFactory>(m_settings);
    m_services->Provide<IReminderManager>(m_reminders);
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([this](int code) { m_exitCodes.push_back(code); });
  }
  void TearDown() override {
    m_app.reset();
    paths::SetShippedDataDir(QString());
  }

  // The per-user data folder of this test.
  QString DataFolder() const { return m_home.path() + QStringLiteral("/Palvo/"); }

  // Asks the recorder standing in for the IM module to log in: it answers
  // with these values. Waits until the application has handled the result.
  void LogIn(int64_t userId, int64_t serverTime, int status, const QString& dbid) {
    int results = 0;
    QObject owner;
    m_app->Bus().AddListener<TImMeLoginResultMsg>(&owner, [&](TImMeLoginResultMsg& msg) {
      ++results;
      m_lastLoginResult = msg.LoginResult;
    });
    TImApi::ImLogin(QString::number(userId), QString::number(serverTime), status, 1, dbid, false);
    ASSERT_TRUE(ProcessUntil([&] { return results > 0; }));
  }

  // Injects an event as a module would and waits until the subscribers of T
  // after the application have seen it.
  template <class T>
  void InjectAndWait(int eventId, const std::string& params) {
    QObject owner;
    bool seen = false;
    m_app->Bus().AddListener<T>(&owner, [&](T&) { seen = true; });
    guicore::Inject(eventId, params);
    ASSERT_TRUE(ProcessUntil([&] { return seen; }));
  }

  // Starts this program again with the environment variable set and the
  // child's test filter, and waits until it printed "held": it then holds
  // its lock until it reads a line. Null (and a failure) when it did not.
  static std::unique_ptr<QProcess> StartLockHolder(const QString& envName, const QString& testFilter) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(envName, QStringLiteral("1"));
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
    const bool held = child->waitForStarted() && ProcessUntil([&] {
                        child->waitForReadyRead(10);
                        return child->canReadLine() && child->peek(4096).contains("held");
                      });
    if (held) return child;
    ADD_FAILURE() << "the lock holder did not start: " << child->readAllStandardError().toStdString();
    return nullptr;
  }

  // Every file under the folder, relative to it.
  static QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
      if (entry.isDir()) {
        for (const QString& inner : FilesUnder(entry.filePath()))
          files << entry.fileName() + QLatin1Char('/') + inner;
      } else {
        files << entry.fileName();
      }
    }
    return files;
  }

  // One statement through the sqlite3 program; its output, trimmed.
  static QString Sqlite3(const QString& file, const QString& sql) {
    QProcess sqlite;
    sqlite.start(qEnvironmentVariable("PALVO_SQLITE3"), {file, sql});
    if (!sqlite.waitForFinished(60000)) return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(sqlite.readAllStandardError()).trimmed();
  }

  QTemporaryDir m_home;
  TGuiServicesScope m_services;
  std::shared_ptr<TCountingConfigFactory> m_settings = std::make_shared<TCountingConfigFactory>();
  std::shared_ptr<TCountingReminders> m_reminders = std::make_shared<TCountingReminders>();
  std::unique_ptr<TPalvoApp> m_app;
  std::vector<int> m_exitCodes;
  int m_lastLoginResult = -1;
};

}  // namespace quarv::appcoretest
