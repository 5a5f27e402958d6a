/*
 * Builds the surroundings a core test runs in and gives it two ways to see effects. Once per
 * process the facade is started with a recorder and the chat and group callbacks are registered;
 * each test then gets its own data folder, user database and application. Requests are read back
 * from the recorder and their XML flattened for comparison, while database effects are read with
 * the sqlite3 program after a flush.
 */
#include "CoreTestApp.h"

#include <QDir>

#include "quarv/ChatApi.h"
#include "quarv/GroupApi.h"
#include "quarv/ImApi.h"
#include "quarv/PalvoIdle.h"
#include "quarv/RecordApi.h"
#include "quarv/User.h"
#include "quarv/UserDBUpdater.h"

namespace quarv::coretest {

QString XmlShape(const QString& xml) {
  QXmlStreamReader reader(xml);
  QString shape;
  // One flag per open element, telling whether its bracket is open. For <a x='1'><b/><c/></a>, b
  // opens the bracket, c adds a comma and the end of a closes it: "a x=1[b, c]".
  std::vector<bool> hasChildren;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      if (!hasChildren.empty()) {
        shape += hasChildren.back() ? QStringLiteral(", ") : QStringLiteral("[");
        hasChildren.back() = true;
      }
      shape += reader.name().toString();
      for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        shape +=
            QLatin1Char(' ') + attribute.name().toString() + QLatin1Char('=') + attribute.value().toString();
      }
      hasChildren.push_back(false);
    } else if (reader.isEndElement()) {
      if (hasChildren.back()) shape += QLatin1Char(']');
      hasChildren.pop_back();
    }
  }
  return reader.hasError() ? QString() : shape;
}

testrec::RecorderLog& CoreTest::Recorder() {
  static testrec::RecorderLog log("");
  return log;
}

void CoreTest::SetUpTestSuite() {
  // Each test suite derived from this fixture calls this function again, but the facade and
  // callbacks must be set up only once per process.
  static bool started = false;
  if (started) return;
  started = true;
  ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
  guicore::EnsureApp();
  Recorder() = guicore::SetRecorder("Babbro", guicore::RequestIds());
  ASSERT_TRUE(TImApi::InitializeFacadex(QString::fromStdString(guicore::DataFolder().string())));
  ASSERT_TRUE(TChatApi::RegisterCallbacks());
  ASSERT_TRUE(TGroupApi::RegisterCallbacks());
}

void CoreTest::SetUp() {
  m_oldDataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
  // The template has to exist before UpdateFile makes the test's database from it.
  modeltest::Sqlite3(m_shipped + QStringLiteral("/UserDB.tpl"),
                     QStringLiteral(".read %1\n").arg(QString::fromLocal8Bit(qgetenv("PALVO_USERDB_SQL"))));
  m_ctx->me = AddUser(kMeId, QStringLiteral("me"));
  AddUser(kBobId, QStringLiteral("bob"));
  m_dbFile = m_dir.filePath(QStringLiteral("UserDB.db9"));
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(m_dbFile));
  m_db = std::make_unique<TUserDB>(m_dbFile);
  ASSERT_TRUE(m_db->Connected());
  m_app = std::make_unique<TTestApp>(*m_ctx);
  m_app->userDB = m_db.get();
}

void CoreTest::TearDown() {
  // The application holds a plain pointer to the database, so it goes first.
  m_app.reset();
  m_db.reset();
  qputenv("XDG_DATA_HOME", m_oldDataHome);
}

int CoreTest::Id(const char* name) { return hubrix::catalogue::IdOf(name); }

std::vector<testrec::Line> CoreTest::Requests(const std::function<void()>& action) {
  return guicore::LinesDuring(
      Recorder(), action, Id("RecordGetVodSnapshot"), 1, [](const std::string& marker) {
        TRecordApi::RecordGetVodSnapshot(-1, QString::fromStdString(marker), QString());
      });
}

QString CoreTest::Query(const QString& sql) {
  // Writes still waiting in the idle queue would be missing from the file that the separate
  // program reads.
  m_db->Flush();
  return QString::fromUtf8(modeltest::Sqlite3(m_dbFile, sql)).trimmed();
}

}  // namespace quarv::coretest
