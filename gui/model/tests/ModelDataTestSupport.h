#pragma once

// Helpers of the data-model tests (texts, settings, helpers, chat content):
// a widget application on the offscreen platform, a fresh folder per test
// that stands for the data home and the shipped-data folder, and files
// written whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <ostream>

#include "ModelFixture.h"
#include "QtTestLoop.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"

namespace quarv::datatest {

inline QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
  f.write(bytes);
}

// The shipped data of the source tree.
inline QString SourceDataDir() {
  return QString::fromLocal8Bit(qgetenv("PALVO_SOURCE_DIR")) + QStringLiteral("/data");
}

// The application on the offscreen platform with two screens side by side
// (fixtures/TwoScreens.json): 1280 x 800, then 1024 x 768 to its right; a
// child process started with PALVO_TEST_SCREENS names another fixture.
inline QString ScreensFixture(const char* name) {
  return QString::fromLocal8Bit(qgetenv("PALVO_SOURCE_DIR")) + QStringLiteral("/gui/model/tests/fixtures/") +
         QLatin1String(name);
}

inline QApplication* EnsureDataApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int argc = 3;
  const QByteArray fixture = qEnvironmentVariableIsSet("PALVO_TEST_SCREENS") ? qgetenv("PALVO_TEST_SCREENS")
                                                                             : QByteArray("TwoScreens.json");
  static QByteArray platform = "offscreen:configfile=" + ScreensFixture(fixture.constData()).toLocal8Bit();
  static char name[] = "palvo-test";
  static char option[] = "-platform";
  static char* argv[] = {name, option, platform.data(), nullptr};
  return new QApplication(argc, argv);
}

// Per test: the data home ($XDG_DATA_HOME) and the shipped-data folder are
// folders of a fresh temporary folder; no language file; fresh string tables.
class DataTest : public ::testing::Test {
 protected:
  DataTest() {
    EnsureDataApp();
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Path(QStringLiteral("home")).toLocal8Bit());
    QDir().mkpath(Path(QStringLiteral("shipped")));
    paths::SetShippedDataDir(Path(QStringLiteral("shipped")));
    services->HarvestTexts = [] { return false; };
    Translator().SetReadOnly(true);
    Translator().SetFileName(QString());
    ResetStringTables();
  }
  ~DataTest() override {
    Translator().SetFileName(QString());
    ResetStringTables();
    paths::SetShippedDataDir(QString());
    qputenv("XDG_DATA_HOME", m_oldDataHome);
  }

  QString Path(const QString& name) const { return m_dir.filePath(name); }
  QString Shipped(const QString& name) const { return Path(QStringLiteral("shipped/") + name); }
  // The per-user data folder "<data home>/Palvo/".
  QString DataPath(const QString& name = QString()) const {
    return Path(QStringLiteral("home/Palvo/") + name);
  }

  // Uses a language file of the given text and makes the tables anew.
  void UseLanguage(const QByteArray& text) {
    const QString file = Path(QStringLiteral("lang/Palvo.lng"));
    WriteAll(file, text);
    Translator().SetFileName(file);
    ResetStringTables();
  }

  QTemporaryDir m_dir;
  TGuiServicesScope services;

 private:
  QByteArray m_oldDataHome;
};

// A DataTest with a fake application behind ModelContext and ModelRequests
// that records the chat and file requests.
class TRecordingRequests : public modeltest::TFakeRequests {
 public:
  void MonitorRecvPicture(const QString& guid) override { asked << QStringLiteral("picture:") + guid; }
  void MonitorRecvAudio(const QString& fileId) override { asked << QStringLiteral("audio:") + fileId; }
  void CloseSendFile(const QString& fileId) override { asked << QStringLiteral("closesend:") + fileId; }
  void CloseRecvFile(const QString& fileId) override { asked << QStringLiteral("closerecv:") + fileId; }
  QString GetChangePasswordUrl() override { return changePasswordUrl; }
  QStringList asked;
  QString changePasswordUrl;
};

class ContextTest : public DataTest {
 protected:
  ContextTest() {
    services->Provide<ModelContext>(m_ctx);
    services->Provide<ModelRequests>(m_requests);
  }
  // Logged in as a user of that id and DBID.
  TUser* LogIn(int64_t id, const QString& dbid = QString()) {
    TUser* me = m_ctx->store.AllUsers().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='Me' account='me@a b'/>").arg(id));
    me->DBID = dbid;
    m_ctx->me = me;
    return me;
  }

  std::shared_ptr<modeltest::TFakeModelContext> m_ctx = std::make_shared<modeltest::TFakeModelContext>();
  std::shared_ptr<TRecordingRequests> m_requests = std::make_shared<TRecordingRequests>();
};

}  // namespace quarv::datatest
