// The template updater against databases made by the sqlite3 program, and a
// writer killed with SIGKILL in the middle of its work.
#include "quarv/UserDBUpdater.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "ModelTestSupport.h"

namespace quarv {
namespace {

using modeltest::ReadAll;
using modeltest::Sqlite3;
using modeltest::StorageTest;

// The tests compare parts of this text literally, and some details are there on purpose:
// autoincrement makes SQLite add sqlite_sequence, HistoriesRef contains its own table's name, and
// Settings carries one column for each declared type that the updater has to translate.
const char kTemplateSql[] =
    "create table Histories (ID integer primary key autoincrement, OwnerUserID bigint, GroupType integer, "
    "GroupID bigint, RemoteUserID bigint, FromUserID bigint, ToUserID bigint, MsgID nvarchar(4000), "
    "MsgContent blob, SaveDate bigint, TransState bigint, HistoriesRef text);\n"
    "create table Recents (ID integer primary key, OwnerUserID bigint, GroupType integer, GroupID bigint, "
    "ReadState integer);\n"
    "create index IX_Recents_Owner on Recents (OwnerUserID);\n"
    "create table Settings (ID integer primary key, Name text unique, A integer, B text, C real, D blob, "
    "E boolean, F datetime);\n";

// The old layout: no Recents, no index, fewer columns, one dropped column.
const char kOldSql[] =
    "create table Histories (ID integer primary key, OwnerUserID bigint, MsgID nvarchar(4000), DstUserID "
    "bigint);\n"
    "create table Histories_0_0_42 (ID integer primary key, OwnerUserID bigint, MsgID nvarchar(4000), "
    "DstUserID bigint);\n"
    "insert into Histories_0_0_42 (OwnerUserID, MsgID, DstUserID) values (1, 'm1', 42);\n"
    "create table Settings (ID integer primary key, Old text);\n"
    "create table Foo_bar (X text);\n"
    "create table _private (Y text);\n";

// Sorting by name makes two dumps comparable even when the objects were created in a different
// order. A row comes out as "type|name|sql".
QString Schema(const QString& file) {
  return QString::fromUtf8(
      Sqlite3(file, QStringLiteral("select type, name, sql from sqlite_master order by name;")));
}

// Gives one "name|type" string per column in table order, so comparing two lists also checks the
// column order. An unknown table gives an empty list.
QStringList Columns(const QString& file, const QString& table) {
  QStringList out;
  const QString rows = QString::fromUtf8(
      Sqlite3(file, QStringLiteral("select name, type from pragma_table_info('%1');").arg(table)));
  for (const QString& line : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.append(line);
  return out;
}

// Only the template exists after SetUp; a test that needs an older or damaged user file writes it
// before calling UpdateFile.
class UserDBUpdaterTest : public StorageTest {
 protected:
  // UpdateFile receives no template path, so the template has to be stored under exactly this
  // name.
  void SetUp() override {
    m_template = Path(QStringLiteral("UserDB.tpl"));
    Sqlite3(m_template, QString::fromLatin1(kTemplateSql));
  }
  QString m_template;
};

TEST_F(UserDBUpdaterTest, FirstLoginGivesAByteCopyOfTheTemplate) {
  const QString user = Path(QStringLiteral("UserDB.db9"));
  QString error;
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(user, &error)) << error.toStdString();
  // Comparing bytes instead of schemas shows that a first login copies the file and does not
  // replay its create statements.
  EXPECT_EQ(ReadAll(user), ReadAll(m_template));
  // The two files are the template and the new database; a leftover journal or partial copy would
  // make a third.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}

TEST_F(UserDBUpdaterTest, OldLayoutGainsTablesIndexesAndColumns) {
  const QString user = Path(QStringLiteral("UserDB.db9"));
  Sqlite3(user, QString::fromLatin1(kOldSql));
  QString error;
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(user, &error)) << error.toStdString();

  const QString schema = Schema(user);
  // SQLite stores the statement with its leading keywords in upper case and the rest as typed,
  // hence "CREATE TABLE" here although the template script writes it in lower case.
  EXPECT_TRUE(schema.contains(QStringLiteral(
      "table|Recents|CREATE TABLE Recents (ID integer primary key, OwnerUserID bigint, GroupType integer, "
      "GroupID bigint, ReadState integer)")))
      << schema.toStdString();
  EXPECT_TRUE(schema.contains(
      QStringLiteral("index|IX_Recents_Owner|CREATE INDEX IX_Recents_Owner on Recents (OwnerUserID)")));
  // In the template's order, with the declared types of the field kinds; Old stays.
  EXPECT_EQ(Columns(user, QStringLiteral("Settings")),
            (QStringList{QStringLiteral("ID|INTEGER"), QStringLiteral("Old|TEXT"),
                         QStringLiteral("Name|nvarchar(4000)"), QStringLiteral("A|bigint"),
                         QStringLiteral("B|nvarchar(4000)"), QStringLiteral("C|REAL"),
                         QStringLiteral("D|binary"), QStringLiteral("E|bigint"), QStringLiteral("F|REAL")}));
  // A per-conversation table is matched to the template's Histories by the part of its name before
  // the first underscore. Both tables began with the same four columns, so they must gain the same
  // ones and end up equal.
  const QStringList conversation = Columns(user, QStringLiteral("Histories_0_0_42"));
  EXPECT_EQ(conversation, Columns(user, QStringLiteral("Histories")));
  EXPECT_TRUE(conversation.contains(QStringLiteral("TransState|bigint")));
  EXPECT_TRUE(conversation.contains(QStringLiteral("DstUserID|bigint")));
  // The row written under the old layout must survive the added columns, DstUserID included, which
  // the template does not have.
  EXPECT_EQ(Sqlite3(user, QStringLiteral("select MsgID, DstUserID from Histories_0_0_42;")),
            QByteArray("m1|42\n"));
  // Tables whose prefix names no template table keep their columns.
  EXPECT_EQ(Columns(user, QStringLiteral("Foo_bar")), QStringList{QStringLiteral("X|TEXT")});
  // Here the part before the underscore is empty, which must not match a template table either.
  EXPECT_EQ(Columns(user, QStringLiteral("_private")), QStringList{QStringLiteral("Y|TEXT")});

  // A second run changes nothing.
  const QByteArray once = Schema(user).toUtf8();
  // The upgrade has to be repeatable: columns and indexes that already exist must be neither added
  // again nor reported as errors.
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(user, &error));
  EXPECT_EQ(Schema(user).toUtf8(), once);
}

TEST_F(UserDBUpdaterTest, AutoincrementTemplateMergesIntoAnEmptyDatabase) {
  // The template's autoincrement table brings the engine's sqlite_sequence.
  ASSERT_TRUE(Schema(m_template).contains(QStringLiteral("sqlite_sequence")));
  // The user file is a valid database with no template table in it, so the merge path runs and not
  // the byte copy.
  const QString user = Path(QStringLiteral("UserDB.db9"));
  Sqlite3(user, QStringLiteral("create table Unrelated (X text);"));
  QString error;
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(user, &error)) << error.toStdString();
  QStringList names;
  TDBConnection c;
  ASSERT_TRUE(c.Open(user));
  TUserDBUpdater::GetTableNames(c, names);
  // The names come in creation order. SQLite makes sqlite_sequence by itself along with the first
  // autoincrement table, so it follows Histories. Replaying its own create statement would fail,
  // because names starting with sqlite_ are reserved.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Unrelated"), QStringLiteral("Histories"),
                                QStringLiteral("sqlite_sequence"), QStringLiteral("Recents"),
                                QStringLiteral("Settings")}));
}

TEST_F(UserDBUpdaterTest, GarbageIsMovedAsideNeverOverwritten) {
  const QString user = Path(QStringLiteral("UserDB.db9"));
  // These bytes do not begin with SQLite's file header, so the file cannot be read as a database.
  const QByteArray garbage(5000, 'g');
  {
    QFile f(user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  QString error;
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(user, &error)) << error.toStdString();
  // Exactly one file may carry the suffix; the next checks need its full name, which holds the
  // time of the move.
  const QStringList broken =
      QDir(m_dir.path()).entryList({QStringLiteral("UserDB.db9.broken-*")}, QDir::Files);
  ASSERT_EQ(broken.size(), 1);
  // The suffix is a date and a time in digits, for example UserDB.db9.broken-20260101-080000.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^UserDB\\.db9\\.broken-\\d{8}-\\d{6}$"))
                  .match(broken.first())
                  .hasMatch());
  EXPECT_EQ(ReadAll(Path(broken.first())), garbage);
  EXPECT_EQ(Sqlite3(user, QStringLiteral("pragma integrity_check;")), QByteArray("ok\n"));
  // Once the damaged file has been moved, the path is free and the user gets the same byte copy as
  // at a first login.
  EXPECT_EQ(ReadAll(user), ReadAll(m_template));
}

TEST_F(UserDBUpdaterTest, MissingOrUnreadableTemplateFailsAndCreatesNothing) {
  const QString user = Path(QStringLiteral("UserDB.db9"));
  QString error;
  QFile::remove(m_template);
  EXPECT_FALSE(TUserDBUpdater::UpdateFile(user, &error));
  // The message has to name the template, as the user file is not what went wrong.
  EXPECT_TRUE(error.contains(QStringLiteral("UserDB.tpl"))) << error.toStdString();
  // The template was removed above, so an entirely empty folder proves that no partial user file
  // was left.
  EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());

  {
    QFile f(m_template);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
  }
  // The template now exists but is not a database; copying it blindly would leave the user with a
  // broken file.
  EXPECT_FALSE(TUserDBUpdater::UpdateFile(user, &error));
  EXPECT_FALSE(QFileInfo::exists(user));

  TDBConnection guest;
  ASSERT_TRUE(guest.Open(QStringLiteral(":memory:")));
  // The two entry points report failure differently: UpdateFile returns false and fills the error,
  // while UpdateDB throws.
  EXPECT_THROW(TUserDBUpdater::UpdateDB(guest), ESQLiteException);
}

TEST_F(UserDBUpdaterTest, GuestDatabaseAndCreateTableLike) {
  TDBConnection guest;
  ASSERT_TRUE(guest.Open(QStringLiteral(":memory:")));
  // UpdateDB works on a connection that is already open, which is how an in-memory database
  // without a path gets its tables.
  TUserDBUpdater::UpdateDB(guest);
  EXPECT_TRUE(guest.TableExists(QStringLiteral("Recents")));

  // A negative id makes a valid, quoted name; a column holding the source's
  // name keeps its own name.
  TUserDBUpdater::CreateTableLike(guest, QStringLiteral("Histories"), QStringLiteral("Histories_0_0_-5"));
  QStringList columns;
  guest.GetFieldNames(QStringLiteral("Histories_0_0_-5"), columns);
  // Replacing the table name as plain text would have turned this column into Histories_0_0_-5Ref.
  EXPECT_TRUE(columns.contains(QStringLiteral("HistoriesRef")));
  QStringList templateColumns;
  guest.GetFieldNames(QStringLiteral("Histories"), templateColumns);
  EXPECT_EQ(columns, templateColumns);

  QStringList before;
  TUserDBUpdater::GetTableNames(guest, before);
  // An unknown source table is neither an error nor a reason to create anything, so the list of
  // names stays the same.
  TUserDBUpdater::CreateTableLike(guest, QStringLiteral("NoSuchTable"), QStringLiteral("Other"));
  QStringList after;
  TUserDBUpdater::GetTableNames(guest, after);
  EXPECT_EQ(before, after);
}

// --- A writer killed at several moments. The test program runs itself as
// the writer when PALVO_KILLED_WRITER_DIR is set, before any test starts.

void ChildCopyLoop(const QString& dir, bool upgrade) {
  paths::SetShippedDataDir(dir);
  const QByteArray old = ReadAll(dir + QStringLiteral("/old.db"));
  // The loop has no normal end: the parent's kill stops it, or _exit with 3 or 4 when a step
  // fails. A new file name in each round keeps the earlier results for the parent to inspect.
  for (int i = 0;; ++i) {
    const QString file = dir + QStringLiteral("/work-%1.db9").arg(i);
    // Without this step the file does not exist and UpdateFile copies the template; with it,
    // UpdateFile has to upgrade a database.
    if (upgrade) {
      // The old database appears whole (written aside, then renamed).
      QFile f(file + QStringLiteral(".part"));
      if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size()) _exit(3);
      f.close();
      // The parent looks for work-*.db9, so a ".part" file cut short by the kill is not taken for
      // a result of the updater.
      if (!QFile::rename(file + QStringLiteral(".part"), file)) _exit(3);
    }
    if (!TUserDBUpdater::UpdateFile(file)) _exit(4);
    std::printf("%d\n", i);
    // Stdout is a pipe here and therefore buffered; without the flush the parent would not see
    // finished files in time to count them.
    std::fflush(stdout);
  }
}

// The initialiser runs before main. In the child it never returns, so no test starts there; in a
// normal run the variable is unset and the value is false.
[[maybe_unused]] const bool kKilledWriterChild = [] {
  const QByteArray dir = qgetenv("PALVO_KILLED_WRITER_DIR");
  if (dir.isEmpty()) return false;
  ChildCopyLoop(QString::fromLocal8Bit(dir), qgetenv("PALVO_KILLED_WRITER_MODE") == "upgrade");
  return true;
}();

class KilledWriterTest : public UserDBUpdaterTest {
 protected:
  // Starts the writer, lets it finish `rounds` files, kills it.
  void RunAndKill(const QString& dir, bool upgrade, int rounds) {
    // A failed ASSERT in this helper leaves the helper only; the calling test goes on with its own
    // checks.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PALVO_KILLED_WRITER_DIR"), dir);
    env.insert(QStringLiteral("PALVO_KILLED_WRITER_MODE"),
               upgrade ? QStringLiteral("upgrade") : QStringLiteral("copy"));
    child.setProcessEnvironment(env);
    // If the child ever got past the initialiser, this argument would make it list the tests
    // instead of running them and starting further children.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(child.waitForStarted(60000));
    int done = 0;
    while (done < rounds) {
      // The limit applies to each wait, not to the whole run, so a slow machine is tolerated as
      // long as lines keep coming.
      ASSERT_TRUE(child.waitForReadyRead(120000)) << "the writer stopped";
      // One read may bring several lines, so done can pass the requested number; an incomplete
      // line is left for the next round.
      while (child.canReadLine()) {
        child.readLine();
        ++done;
      }
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));
    // Death by a signal counts as CrashExit, whereas a writer that gave up through _exit would
    // show a normal exit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  }
};

TEST_F(KilledWriterTest, EveryFileOpensWholeOldOrWholeNew) {
  const QString old = Path(QStringLiteral("old.db"));
  Sqlite3(old, QString::fromLatin1(kOldSql));
  // The schema a finished upgrade gives.
  const QString finished = Path(QStringLiteral("finished.db"));
  // An uninterrupted upgrade of a second copy gives the reference for "whole new", while old.db
  // itself stays as it was.
  QFile::copy(old, finished);
  ASSERT_TRUE(TUserDBUpdater::UpdateFile(finished));
  const QString oldSchema = Schema(old);
  const QString newSchema = Schema(finished);
  // If both schemas were equal, the old-or-new check below could not tell a finished upgrade from
  // an untouched file.
  ASSERT_NE(oldSchema, newSchema);
  const QByteArray templateBytes = ReadAll(m_template);

  for (const bool upgrade : {false, true}) {
    for (const int rounds : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE(QStringLiteral("%1 killed after %2")
                       .arg(upgrade ? QStringLiteral("upgrade") : QStringLiteral("copy"))
                       .arg(rounds)
                       .toStdString());
      // The bool is formatted as 0 or 1, so the upgrade run with 8 rounds uses run-1-8 and no run
      // sees another's files.
      const QString dir = Path(QStringLiteral("run-%1-%2").arg(upgrade).arg(rounds));
      ASSERT_TRUE(QDir().mkpath(dir));
      ASSERT_TRUE(QFile::copy(m_template, dir + QStringLiteral("/UserDB.tpl")));
      ASSERT_TRUE(QFile::copy(old, dir + QStringLiteral("/old.db")));
      RunAndKill(dir, upgrade, rounds);
      const QStringList files = QDir(dir).entryList({QStringLiteral("work-*.db9")}, QDir::Files);
      // The writer keeps working between the last line read and the kill, so there may be more
      // files than rounds, but not fewer.
      ASSERT_GE(files.size(), rounds);
      for (const QString& name : files) {
        const QString file = dir + QLatin1Char('/') + name;
        // Opening the file with sqlite3 also rolls back whatever a leftover journal calls for, so
        // the schema read below is what a user would find after a restart.
        EXPECT_EQ(Sqlite3(file, QStringLiteral("pragma integrity_check;")), QByteArray("ok\n"))
            << name.toStdString();
        if (upgrade) {
          const QString schema = Schema(file);
          EXPECT_TRUE(schema == oldSchema || schema == newSchema) << name.toStdString() << "\n"
                                                                  << schema.toStdString();
        } else {
          // A copy has no old state to fall back on: the final name may exist only with the
          // template's complete bytes.
          EXPECT_EQ(ReadAll(file), templateBytes) << name.toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarv
