/*
 * Brings a user's SQLite database up to the schema of the shipped template, or puts a copy of the
 * template in place when the file is missing or no readable database. UpdateFile chooses between
 * the two: RealUpdate adds missing objects and columns inside one transaction, and
 * PlaceTemplateCopy swaps in a new file by rename. UpdateDB does the schema step on a connection
 * the caller already holds and reports failure by throwing, where UpdateFile returns false with a
 * text. Existing tables and columns are not dropped or retyped.
 */
#include "quarv/UserDBUpdater.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

const QString kUpdaterLogName = QStringLiteral("TUserDBUpdater");

// SQLite reserves names with this prefix and refuses a CREATE statement that uses one.
bool IsEngineTable(const QString& name) {
  return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// Gives the type for a column added by DoCheckAndCreateFields. It is derived from the field kind,
// not copied from the template's statement, so a varchar length, default or constraint written
// there does not carry over. A kind without a case throws.
QString DeclaredTypeOf(TFieldKind kind) {
  switch (kind) {
    case TFieldKind::Boolean:
      return QStringLiteral("boolean");
    case TFieldKind::Float:
      return QStringLiteral("real");
    case TFieldKind::Blob:
      return QStringLiteral("binary");
    case TFieldKind::WideString:
      return QStringLiteral("nvarchar(4000)");
    case TFieldKind::LargeInt:
      return QStringLiteral("bigint");
    default:
      throw EAssertionFailed(QStringLiteral("TUserDBUpdater.RealUpdate.DoCheckAndCreateFields"));
  }
}

// On POSIX systems a rename is sure to survive a crash only once the folder itself has been
// synced.
bool SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes the bytes to a new temporary file beside the target and syncs it;
// its name, or empty on failure.
QString WriteSyncedTemp(const QString& target, const QByteArray& bytes, QString* error) {
  // The file lies in the target's folder so that the later rename stays within one file system.
  // mkstemp overwrites the six X in this buffer, which then holds the real name.
  QByteArray pattern = QFile::encodeName(target + QStringLiteral(".tmp-XXXXXX"));
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = QStringLiteral("cannot create a temporary file beside %1").arg(target);
    return QString();
  }
  qsizetype written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // ends it, and the length check below turns the shortfall into a failure.
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n <= 0) break;
    written += n;
  }
  // Synced before the caller renames it, so the final name cannot come to stand for contents that
  // never reached the disk.
  const bool ok = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  const QString name = QFile::decodeName(pattern);
  if (!ok) {
    QFile::remove(name);
    *error = QStringLiteral("cannot write %1").arg(name);
    return QString();
  }
  return name;
}

// The time has a resolution of one second; if the name is taken, -1, -2 and so on are appended
// until a free one is found.
QString BrokenName(const QString& fileName) {
  const QString base = fileName + QStringLiteral(".broken-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = base;
  for (int i = 1; QFileInfo::exists(name); ++i) name = base + QLatin1Char('-') + QString::number(i);
  return name;
}

// Places a synced copy of the template at fileName. A broken file there is
// kept under its broken name (a hard link, so the name never goes missing).
bool PlaceTemplateCopy(const QString& fileName, const QByteArray& templateBytes, bool keepBroken,
                       QString* error) {
  // Written before the old file is touched, so a full disk leaves everything as it was.
  const QString temp = WriteSyncedTemp(fileName, templateBytes, error);
  if (temp.isEmpty()) return false;
  const QByteArray target = QFile::encodeName(fileName);
  if (keepBroken) {
    const QString broken = BrokenName(fileName);
    const QByteArray brokenPath = QFile::encodeName(broken);
    // The rename is the fallback where a hard link cannot be made; the database name is then
    // absent until the copy takes its place.
    if (::link(target.constData(), brokenPath.constData()) != 0 &&
        ::rename(target.constData(), brokenPath.constData()) != 0) {
      QFile::remove(temp);
      *error = QStringLiteral("cannot move the unreadable database %1 aside").arg(fileName);
      return false;
    }
    // The journal of a file that is no database belongs to it, not to the copy.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      // SQLite finds these files by the database name plus suffix, so they take the broken name
      // with the same suffix.
      const QString side = fileName + QLatin1String(suffix);
      if (QFileInfo::exists(side)) QFile::rename(side, broken + QLatin1String(suffix));
    }
    PalvoLog().Log(
        kUpdaterLogName, QStringLiteral("UpdateFile"), lmtError,
        QStringLiteral("%1 is no readable database; kept as %2, a fresh copy of the template replaces it")
            .arg(fileName, broken));
  } else {
    // Left over from a database that no longer exists: never replayed into the copy.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(fileName + QLatin1String(suffix));
  }
  // Replaces an existing target in one step: another process sees either the old file or the
  // complete copy.
  if (::rename(QFile::encodeName(temp).constData(), target.constData()) != 0) {
    QFile::remove(temp);
    *error = QStringLiteral("cannot rename the copy of the template to %1").arg(fileName);
    return false;
  }
  // The copy is already in place, so a failed folder sync does not turn the result into a failure.
  SyncFolder(QFileInfo(fileName).absolutePath());
  return true;
}

// Opens the template read-only and reads its schema once, so that a file
// that is no database fails here.
bool OpenTemplate(TDBConnection& connection, QString* error) {
  const QString name = TUserDBUpdater::TemplateFileName();
  try {
    connection.TSQLiteConnection::Open(name, TSQLiteConnection::TOpenMode::ReadOnly);
    // SQLite does not read the file on opening; the first select is what brings up a bad header.
    TDBQuery probe(&connection, QStringLiteral("select * from sqlite_master"));
    probe.Open();
  } catch (const EQuarvError& e) {
    *error = QStringLiteral("the database template %1 cannot be read: %2").arg(name, e.Message());
    return false;
  }
  return true;
}

}  // namespace

QString TUserDBUpdater::TemplateFileName() { return paths::ShippedPath(QLatin1String(kTemplateName)); }

// Returns true when the file was updated in place or replaced by a copy. The error pointer may be
// null; the text then goes to the local scratch string.
bool TUserDBUpdater::UpdateFile(const QString& fileName, QString* error) {
  QString scratch;
  QString& why = error ? *error : scratch;
  why.clear();
  TDBConnection templateDB;
  // The template is tested before the user's file is looked at, so a bad template never leads to a
  // replacement.
  if (!OpenTemplate(templateDB, &why)) {
    PalvoLog().Log(kUpdaterLogName, QStringLiteral("UpdateFile"), lmtError, why);
    return false;
  }
  bool broken = false;
  if (QFileInfo::exists(fileName)) {
    // Lives only in this block, so the connection object is gone before PlaceTemplateCopy moves
    // the file.
    TDBConnection userDB;
    try {
      userDB.TSQLiteConnection::Open(fileName, TSQLiteConnection::TOpenMode::ReadWrite);
      TDBQuery probe(&userDB, QStringLiteral("select * from sqlite_master"));
      probe.Open();
    } catch (const ESQLiteException& e) {
      // Only a file that is no database, or a corrupt one, is replaced;
      // a busy or forbidden file stays untouched.
      broken = e.Code() == SQLITE_NOTADB || e.Code() == SQLITE_CORRUPT;
      if (!broken) {
        why = QStringLiteral("%1 cannot be read: %2").arg(fileName, e.Message());
        PalvoLog().Log(kUpdaterLogName, QStringLiteral("UpdateFile"), lmtError, why);
        return false;
      }
    }
    if (!broken) {
      try {
        // A failure in here does not count as broken: the file is readable, so it is reported and
        // not replaced.
        RealUpdate(templateDB, userDB);
        return true;
      } catch (const EQuarvError& e) {
        why = QStringLiteral("%1 cannot be brought up to the template: %2").arg(fileName, e.Message());
        PalvoLog().Log(kUpdaterLogName, QStringLiteral("UpdateFile"), lmtError, why);
        return false;
      }
    }
  }
  // Reached only when the file does not exist or was found broken; the flag passed on below tells
  // the two apart.
  QFile templateFile(TemplateFileName());
  if (!templateFile.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("the database template %1 cannot be read").arg(templateFile.fileName());
    return false;
  }
  const QByteArray bytes = templateFile.readAll();
  if (!PlaceTemplateCopy(fileName, bytes, broken, &why)) {
    PalvoLog().Log(kUpdaterLogName, QStringLiteral("UpdateFile"), lmtError, why);
    return false;
  }
  return true;
}

void TUserDBUpdater::UpdateDB(TDBConnection& connection) {
  TDBConnection templateDB;
  QString why;
  if (!OpenTemplate(templateDB, &why)) throw ESQLiteException(why);
  RealUpdate(templateDB, connection);
}

// Works in two passes. The first creates template objects the user database lacks and completes
// tables of the same name; the second completes user tables that are named after a template table
// plus an underscore suffix.
void TUserDBUpdater::RealUpdate(TDBConnection& templateDB, TDBConnection& userDB) {
  // Both schemas are read in full before anything changes, so objects
  // created below do not show up in them.
  TDBQuery templateRows(&templateDB, QStringLiteral("select * from sqlite_master"));
  templateRows.Open();
  TDBQuery userRows(&userDB, QStringLiteral("select * from sqlite_master"));
  userRows.Open();

  // Covers both passes. An exception leaves before Commit is reached, so a partly updated schema
  // is not committed.
  TSQLiteTransaction transaction(userDB);
  const QString key = QStringLiteral("type;name;tbl_name");
  for (const auto& row : templateRows.Rows()) {
    const TSQLiteFields& f = row->Fields;
    const QString type = FieldAsString(f.Find(QStringLiteral("type")));
    const QString name = FieldAsString(f.Find(QStringLiteral("name")));
    const QString table = FieldAsString(f.Find(QStringLiteral("tbl_name")));
    const QString sql = FieldAsString(f.Find(QStringLiteral("sql")));
    // Engine-made objects (autoincrement counters, constraint indexes) have
    // no statement of their own or come with the table that needs them.
    if (sql.isEmpty() || IsEngineTable(name)) continue;
    // Only type, name and table are compared, not the statement. An index that exists under the
    // same name but is defined differently is therefore left as it is.
    if (!userRows.Locate(key, {type, name, table})) {
      userDB.Execute(sql);
    } else if (type == QLatin1String("table")) {
      DoCheckAndCreateFields(templateDB, userDB, name, name);
    }
  }
  for (const auto& row : userRows.Rows()) {
    const TSQLiteFields& f = row->Fields;
    const QString type = FieldAsString(f.Find(QStringLiteral("type")));
    const QString name = FieldAsString(f.Find(QStringLiteral("name")));
    if (type.compare(QLatin1String("table"), Qt::CaseInsensitive) != 0 || IsEngineTable(name)) continue;
    if (FieldAsString(f.Find(QStringLiteral("sql"))).isEmpty()) continue;
    // The part before the first underscore names the template: "Histories_42" is checked against
    // "Histories", and "A_B_1" against "A". Names without an underscore, or starting with one, are
    // skipped.
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore <= 0) continue;
    const QString prefix = name.left(underscore);
    // A user table whose prefix names no template table keeps its columns.
    if (!templateDB.TableExists(prefix)) continue;
    DoCheckAndCreateFields(templateDB, userDB, prefix, name);
  }
  transaction.Commit();
}

// Only adds columns; ones the template does not know stay. New columns go to the end of the table,
// so their order can differ from the template's.
void TUserDBUpdater::DoCheckAndCreateFields(TDBConnection& templateDB, TDBConnection& userDB,
                                            const QString& templateTable, const QString& userTable) {
  QStringList templateColumns;
  QStringList userColumns;
  templateDB.GetFieldNames(templateTable, templateColumns);
  userDB.GetFieldNames(userTable, userColumns);
  // GetFieldNames gives only the names; this select supplies the field kinds from which the types
  // are derived.
  TDBQuery sample(&templateDB,
                  QStringLiteral("select * from %1 limit 1 offset 0").arg(QuoteSQLiteName(templateTable)));
  sample.Open();
  for (const QString& column : templateColumns) {
    // SQLite column names ignore case, so adding "id" beside "ID" would fail as a duplicate.
    if (userColumns.contains(column, Qt::CaseInsensitive)) continue;
    const TSQLiteField* field = sample.FindField(column);
    QuarvAssert(field != nullptr, QStringLiteral("TUserDBUpdater.RealUpdate.DoCheckAndCreateFields"));
    userDB.Execute(
        QStringLiteral("ALTER TABLE %1 ADD %2 %3")
            .arg(QuoteSQLiteName(userTable), QuoteSQLiteName(column), DeclaredTypeOf(field->Kind())));
  }
}

// Creates an empty table with the columns of source by running its stored statement under a new
// name. Rows and separately created indexes are not copied.
void TUserDBUpdater::CreateTableLike(TSQLiteConnection& connection, const QString& source,
                                     const QString& newName) {
  QString sql;
  {
    TDBQuery query(&connection,
                   QStringLiteral("select * from sqlite_master where type = :type and name = :name"));
    query.ParamByName(QStringLiteral("type"))->SetAsString(QStringLiteral("table"));
    // This comparison respects case, though SQLite table names do not, so source must be spelled
    // as it was created.
    query.ParamByName(QStringLiteral("name"))->SetAsString(source);
    query.Open();
    // An unknown source is not an error: nothing is created and the caller is not told.
    if (query.GetRecordCount() == 0) return;
    sql = FieldAsString(query.FieldByName(QStringLiteral("sql")));
  }
  // Only the name in the statement's head: a column or default text that
  // contains the source name stays as it is.
  static const QRegularExpression head(
      QStringLiteral("^(\\s*create\\s+table\\s+)(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[^\\s(]+)"),
      QRegularExpression::CaseInsensitiveOption);
  // SQLite stores the statement with a plain CREATE TABLE head, without IF NOT EXISTS, so the name
  // follows directly. It may be bare or in double quotes, brackets or backticks.
  const QRegularExpressionMatch match = head.match(sql);
  QuarvAssert(match.hasMatch(),
              QStringLiteral("TUserDBUpdater.CreateTableLike: no table statement for %1").arg(source));
  // Replaces just the span of the second group, the old name with its quotes if it had any.
  sql.replace(match.capturedStart(2), match.capturedLength(2), QuoteSQLiteName(newName));
  connection.Execute(sql);
}

// Replaces the list's contents. Views and indexes are left out, but engine tables such as
// sqlite_sequence are included.
void TUserDBUpdater::GetTableNames(TSQLiteConnection& connection, QStringList& list) {
  list.clear();
  TDBQuery query(&connection, QStringLiteral("select type, name from sqlite_master"));
  query.Open();
  for (const auto& row : query.Rows()) {
    if (FieldAsString(row->Fields.Find(QStringLiteral("type")))
            .compare(QLatin1String("table"), Qt::CaseInsensitive) == 0) {
      list.append(FieldAsString(row->Fields.Find(QStringLiteral("name"))));
    }
  }
}

}  // namespace quarv
