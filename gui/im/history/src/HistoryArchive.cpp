/*
 * Writes a user's database and media folders into one SQLite file and builds a new database from
 * such a file. Export backs the database up, and PackFolder adds one table per media folder.
 * Import copies the archive and the template beside the user's database; BuildDatabase attaches
 * the one to the other, checks it, takes the rows over with CopyTables and writes the files with
 * UnpackTable. One TRun passes through all steps, carrying the stop flag and progress in and the
 * error out. The two public methods turn EQuarvError into a result and remove what an unfinished
 * run leaves.
 */
#include "quarv/HistoryArchive.h"

#include <sqlite3.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "quarv/HistoriesTable.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/PalvoLog.h"
#include "quarv/UserDBUpdater.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

const QString kLogName = QStringLiteral("THistoryArchive");
// The schema name the archive is attached under while a database is built.
const QString kArchiveSchema = QStringLiteral("archive");
const QString kHistoriesTable = QStringLiteral("Histories");
// Columns of the old message layout, kept in "Histories" (and the
// conversation tables made like it) so that old messages can still move
// into their conversations.
struct TOldColumn {
  const char* Name;
  const char* Type;
};
const TOldColumn kOldHistoryColumns[] = {
    {"DstGroupID", "integer"}, {"DstUserID", "integer"}, {"MsgDate", "datetime"}};

struct TMediaKind {
  const char* Table;
  const char* Folder;
};
// The index in this array is the folder number that Progress receives: 0 for the images, 1 for the
// audios.
const TMediaKind kMedia[] = {{THistoryArchive::kImagesTable, THistoryArchive::kImagesFolder},
                             {THistoryArchive::kAudiosTable, THistoryArchive::kAudiosFolder}};

// Without a stop flag the run cannot be stopped.
bool StopAsked(const THistoryArchive::TRun& run) { return run.Stop != nullptr && run.Stop->load(); }

void Report(THistoryArchive::TRun& run, int folder, int position, int count) {
  if (run.Progress) run.Progress(folder, position, count);
}

// Table and column names cannot be bound as parameters, so those put into SQL text, the archive's
// among them, go through this quoting.
QString Quoted(const QString& name) { return QuoteSQLiteName(name); }

QString InArchive(const QString& table) { return kArchiveSchema + QLatin1Char('.') + Quoted(table); }

// ---- export ----

THistoryArchive::TResult PackFolder(TDBConnection& archive, const QString& table, const QString& folder,
                                    const QString& archiveFile, int folderIndex, THistoryArchive::TRun& run) {
  // The backup copies every table of the user's database; one already bearing this name would make
  // the create fail.
  archive.Execute(QStringLiteral("drop table if exists %1").arg(Quoted(table)));
  archive.Execute(QStringLiteral("create table %1(FileName text, FileContent blob)").arg(Quoted(table)));
  // Subfolders are not entered. A missing folder lists nothing and leaves an empty table, which is
  // no error.
  QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  // The user may save the archive into the very folder being packed; it must not be packed into
  // itself.
  const QString self = QFileInfo(archiveFile).absoluteFilePath();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const QFileInfo& file) { return file.absoluteFilePath() == self; }),
              files.end());
  // One transaction per folder: a commit per file would sync the disk each time.
  TSQLiteTransaction transaction(archive);
  TDBQuery insert(&archive,
                  QStringLiteral("insert into %1(FileName, FileContent) values(:FileName, :FileContent)")
                      .arg(Quoted(table)));
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    // Returning here, or on a file that cannot be read, skips the Commit; Export then deletes the
    // whole archive.
    if (StopAsked(run)) return THistoryArchive::TResult::Stopped;
    Report(run, folderIndex, i + 1, count);
    QFile file(files.at(i).filePath());
    if (!file.open(QIODevice::ReadOnly)) {
      run.FailedFile = file.fileName();
      run.Error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
      return THistoryArchive::TResult::ReadFailed;
    }
    const QByteArray content = file.readAll();
    insert.ParamByName(QStringLiteral("FileName"))->SetAsString(files.at(i).fileName());
    insert.ParamByName(QStringLiteral("FileContent"))->SetAsBlob(content);
    insert.ExecSQL();
  }
  transaction.Commit();
  return THistoryArchive::TResult::Done;
}

THistoryArchive::TResult RunExport(const QString& userDbFile, const QString& userFolder,
                                   const QString& archiveFile, THistoryArchive::TRun& run) {
  // Set in advance, so that a failure names the archive unless PackFolder puts an unreadable media
  // file in its place.
  run.FailedFile = archiveFile;
  TDBConnection source;
  if (!source.Open(userDbFile, TSQLiteConnection::TOpenMode::ReadOnly)) {
    run.Error = QStringLiteral("cannot open %1").arg(userDbFile);
    return THistoryArchive::TResult::CreateFailed;
  }
  TDBConnection archive;
  if (!archive.Open(archiveFile)) {
    run.Error = QStringLiteral("cannot create %1").arg(archiveFile);
    return THistoryArchive::TResult::CreateFailed;
  }
  // One step: the copy is one read transaction, a consistent picture of
  // the database while the program goes on writing to it.
  sqlite3_backup* backup = sqlite3_backup_init(archive.Handle(), "main", source.Handle(), "main");
  if (backup == nullptr) {
    run.Error = archive.GetErrorMessage();
    return THistoryArchive::TResult::CreateFailed;
  }
  // -1 copies all remaining pages in this one step. The backup is finished before either code is
  // tested, since finish also frees the handle after a failed step; only SQLITE_DONE followed by
  // SQLITE_OK counts as a copy.
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
    run.Error = QStringLiteral("the backup to %1 failed: %2").arg(archiveFile, archive.GetErrorMessage());
    return THistoryArchive::TResult::CreateFailed;
  }
  source.Close();
  // The copy took the user database's write-ahead-log mark: an archive is
  // a plain database file.
  archive.Execute(QStringLiteral("pragma journal_mode = delete"));
  for (int i = 0; i < 2; ++i) {
    // userFolder must end in a slash: "/u/" gives "/u/Images/", while "/u" would give "/uImages/".
    const QString folder = userFolder + QLatin1String(kMedia[i].Folder) + QLatin1Char('/');
    const THistoryArchive::TResult result =
        PackFolder(archive, QLatin1String(kMedia[i].Table), folder, archiveFile, i, run);
    if (result != THistoryArchive::TResult::Done) return result;
  }
  archive.Close();
  return THistoryArchive::TResult::Done;
}

// ---- import ----

// No trigger, view or generated column of the archive runs our functions,
// and the archive cannot be made to write into the engine's own tables.
void Harden(TDBConnection& connection) {
  // Both settings belong to the connection and so hold for the attached archive too. The last
  // argument would receive the resulting value, which is not needed here.
  sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

QStringList ArchiveColumns(TDBConnection& db, const QString& table) {
  TDBQuery query(&db, QStringLiteral("select name from pragma_table_info(:t, :s)"));
  query.ParamByName(QStringLiteral("t"))->SetAsString(table);
  query.ParamByName(QStringLiteral("s"))->SetAsString(kArchiveSchema);
  query.Open();
  QStringList columns;
  for (const auto& row : query.Rows()) columns << FieldAsString(row->Fields.Find(QStringLiteral("name")));
  return columns;
}

// The plain tables of the archive (no virtual tables), by name.
QStringList ArchiveTables(TDBConnection& db) {
  TDBQuery query(&db, QStringLiteral("select name, ifnull(sql, '') as ddl from %1 where type = 'table'")
                          .arg(InArchive(QStringLiteral("sqlite_master"))));
  query.Open();
  QStringList tables;
  static const QRegularExpression plain(QStringLiteral("^\\s*create\\s+table\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  for (const auto& row : query.Rows()) {
    const QString name = FieldAsString(row->Fields.Find(QStringLiteral("name")));
    // The engine's own tables, such as sqlite_sequence, are left out.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) continue;
    // "table" must follow "create" directly: "CREATE TABLE Users(..." passes, "CREATE VIRTUAL
    // TABLE ..." does not. An entry without SQL text was read as '' and fails as well.
    if (!plain.match(FieldAsString(row->Fields.Find(QStringLiteral("ddl")))).hasMatch()) continue;
    tables << name;
  }
  return tables;
}

// SQLite compares table and column names without regard to case. The result has the spelling of
// the list, not of the name asked for, and is empty when there is no match.
QString FindName(const QStringList& names, const QString& name) {
  for (const QString& candidate : names)
    if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
  return QString();
}

// The table of the new database that an archive table fills; empty when
// the archive table is none the program knows.
QString TargetTable(TDBConnection& db, QStringList& knownTables, const QString& archiveTable) {
  const QString known = FindName(knownTables, archiveTable);
  if (!known.isEmpty()) return known;
  static const QRegularExpression conversation(
      QStringLiteral("^Histories_(-?\\d{1,19})_(-?\\d{1,19})_(-?\\d{1,19})$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = conversation.match(archiveTable);
  if (!match.hasMatch()) return QString();
  bool ok[3] = {false, false, false};
  // The name holds type, group, user in this order: "Histories_1_25_9" gives type 1, group 25,
  // user 9. The THistoriesTable calls below take the user before the group.
  const int64_t type = match.captured(1).toLongLong(&ok[0]);
  const int64_t group = match.captured(2).toLongLong(&ok[1]);
  const int64_t user = match.captured(3).toLongLong(&ok[2]);
  // Nineteen digits can exceed 64 bits: 9999999999999999999 fails the conversion and is refused.
  // The type is checked before it is cast to int, as 4294967297 would otherwise turn into 1.
  if (!ok[0] || !ok[1] || !ok[2] || type < gtNone || type > gtDiscussion) return QString();
  const TGroupType groupType = GroupTypeOf(static_cast<int>(type));
  if (!THistoriesTable::IsValidConversation(groupType, user, group)) return QString();
  // The name is made anew from the numbers, so the archive's spelling, with leading zeros for
  // instance, does not reach the new database.
  const QString name = THistoriesTable::GetTableName(groupType, user, group);
  const QString existing = FindName(knownTables, name);
  if (!existing.isEmpty()) return existing;
  // Copies the layout of "Histories", including the old columns added by KeepOldHistoryColumns.
  // Adding the name to knownTables lets a second archive table for the same conversation find this
  // one instead of creating it again.
  TUserDBUpdater::CreateTableLike(db, kHistoriesTable, name);
  knownTables << name;
  return name;
}

// Must run before CopyTables creates conversation tables, which take their columns from
// "Histories". Only an old column that the archive has and the new table lacks is added, with the
// type from the list above and not the archive's.
void KeepOldHistoryColumns(TDBConnection& db, const QStringList& archiveTables) {
  const QString archiveHistories = FindName(archiveTables, kHistoriesTable);
  if (archiveHistories.isEmpty()) return;
  const QStringList archiveColumns = ArchiveColumns(db, archiveHistories);
  QStringList columns;
  db.GetFieldNames(kHistoriesTable, columns);
  for (const TOldColumn& old : kOldHistoryColumns) {
    const QString name = QLatin1String(old.Name);
    if (FindName(archiveColumns, name).isEmpty() || !FindName(columns, name).isEmpty()) continue;
    db.Execute(QStringLiteral("alter table %1 add %2 %3")
                   .arg(Quoted(kHistoriesTable), Quoted(name), QLatin1String(old.Type)));
  }
}

// Copies the rows of the archive's known tables, in the columns both know.
void CopyTables(TDBConnection& db, const QStringList& archiveTables) {
  QStringList knownTables;
  TUserDBUpdater::GetTableNames(db, knownTables);
  knownTables.erase(std::remove_if(knownTables.begin(), knownTables.end(),
                                   [](const QString& name) {
                                     return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
                                   }),
                    knownTables.end());
  KeepOldHistoryColumns(db, archiveTables);
  // One transaction covers the new tables and the rows, so an error part way commits none of them.
  TSQLiteTransaction transaction(db);
  for (const QString& archiveTable : archiveTables) {
    const QString target = TargetTable(db, knownTables, archiveTable);
    if (target.isEmpty()) continue;
    const QStringList archiveColumns = ArchiveColumns(db, archiveTable);
    QStringList targetColumns;
    db.GetFieldNames(target, targetColumns);
    QStringList into;
    QStringList from;
    // into and from grow in step, because the insert pairs them by position. With target columns
    // ID, Msg, Flag and archive columns id, msg, Extra, the lists are ID, Msg and id, msg: Flag
    // gets its default and Extra is left behind.
    for (const QString& column : targetColumns) {
      const QString source = FindName(archiveColumns, column);
      if (source.isEmpty()) continue;
      into << Quoted(column);
      from << Quoted(source);
    }
    if (into.isEmpty()) continue;
    // "main." names the new database, since the archive may hold a table of the same name. On a
    // clash of unique keys the row coming from the archive wins over the one already there.
    db.Execute(QStringLiteral("insert or replace into main.%1 (%2) select %3 from %4")
                   .arg(Quoted(target), into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")),
                        InArchive(archiveTable)));
  }
  transaction.Commit();
}

// Writes a scratch file beside the target and renames it over the target:
// a file is replaced whole, and a link standing at the target is replaced,
// never followed. No sync per file (thousands of them would take minutes);
// the history itself is synced by the engine.
bool ReplaceFileWith(const QString& target, const QByteArray& bytes) {
  // The scratch file lies in the target's own folder because rename cannot cross file systems.
  QTemporaryFile scratch(QFileInfo(target).absolutePath() + QStringLiteral("/.import-XXXXXX"));
  if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush()) return false;
  // QFile::rename refuses a target that exists; the C function replaces it in one step.
  if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return false;
  // Switched off only after the rename: on each failure above, the destructor deletes the scratch
  // file.
  scratch.setAutoRemove(false);
  return true;
}

THistoryArchive::TResult UnpackTable(TDBConnection& db, const QStringList& archiveTables,
                                     const TMediaKind& kind, const QString& userFolder, int folderIndex,
                                     THistoryArchive::TRun& run) {
  const QString table = FindName(archiveTables, QLatin1String(kind.Table));
  // An archive without this table, or without one of its two columns, simply brings no media and
  // is not refused.
  if (table.isEmpty()) return THistoryArchive::TResult::Done;
  const QStringList columns = ArchiveColumns(db, table);
  const QString nameColumn = FindName(columns, QStringLiteral("FileName"));
  const QString contentColumn = FindName(columns, QStringLiteral("FileContent"));
  if (nameColumn.isEmpty() || contentColumn.isEmpty()) return THistoryArchive::TResult::Done;
  const QString folder = userFolder + QLatin1String(kind.Folder) + QLatin1Char('/');
  if (!QDir().mkpath(folder)) {
    run.FailedFile = folder;
    run.Error = QStringLiteral("cannot create the folder %1").arg(folder);
    return THistoryArchive::TResult::CreateFailed;
  }
  // The names first, the contents one at a time: a whole table of files
  // never sits in memory.
  TDBQuery names(
      &db,
      QStringLiteral("select rowid as RowNo, ifnull(cast(%1 as text), '') as Name from %2 order by rowid")
          .arg(Quoted(nameColumn), InArchive(table)));
  names.Open();
  // The cast gives the stored bytes whatever type the archive used for the value, and a null
  // content becomes an empty file.
  TDBQuery content(
      &db, QStringLiteral("select cast(ifnull(%1, x'') as blob) as Content from %2 where rowid = :RowNo")
               .arg(Quoted(contentColumn), InArchive(table)));
  const int count = names.GetRecordCount();
  for (int i = 0; i < count; ++i) {
    // Files unpacked before a stop stay in the folder; Import drops only the new database.
    if (StopAsked(run)) return THistoryArchive::TResult::Stopped;
    Report(run, folderIndex, i + 1, count);
    const TSQLiteFields& row = names.Rows().at(static_cast<size_t>(i))->Fields;
    const QString outsideName = FieldAsString(row.Find(QStringLiteral("Name")));
    const std::optional<std::string> safe =
        palvo::util::SafeLocalFileName(outsideName.toUtf8().toStdString());
    if (!safe) {
      PalvoLog().Log(kLogName, QStringLiteral("Import"), lmtWarning,
                     QStringLiteral("a file of %1 with a refused name is left out").arg(table));
      continue;
    }
    content.ParamByName(QStringLiteral("RowNo"))->SetAsInt64(FieldAsInt64(row.Find(QStringLiteral("RowNo"))));
    content.Open();
    if (content.GetEof()) continue;
    const QByteArray bytes = content.FieldByName(QStringLiteral("Content"))->Blob();
    const QString target = folder + QString::fromStdString(*safe);
    if (!ReplaceFileWith(target, bytes)) {
      run.FailedFile = target;
      run.Error = QStringLiteral("cannot write %1").arg(target);
      return THistoryArchive::TResult::CreateFailed;
    }
  }
  return THistoryArchive::TResult::Done;
}

THistoryArchive::TResult BuildDatabase(const QString& archiveCopy, const QString& newDb,
                                       const QString& userFolder, THistoryArchive::TRun& run) {
  TDBConnection db;
  if (!db.Open(newDb, TSQLiteConnection::TOpenMode::ReadWrite)) {
    run.FailedFile = newDb;
    run.Error = QStringLiteral("cannot open %1").arg(newDb);
    return THistoryArchive::TResult::CreateFailed;
  }
  // Done before the attach, so that no statement reads the archive without these settings.
  Harden(db);
  QStringList archiveTables;
  try {
    TDBQuery attach(&db, QStringLiteral("attach database :file as %1").arg(kArchiveSchema));
    attach.ParamByName(QStringLiteral("file"))->SetAsString(archiveCopy);
    attach.ExecSQL();
    attach.Close();
    TDBQuery check(&db, QStringLiteral("pragma %1.integrity_check").arg(kArchiveSchema));
    check.Open();
    // A sound database answers with the single row "ok"; otherwise the rows describe the problems,
    // so both the count and the text are tested.
    if (check.GetRecordCount() != 1 || check.GetFields().Count() < 1 ||
        check.GetFields().Item(0)->GetAsString() != QLatin1String("ok")) {
      run.Error = QStringLiteral("the archive fails the integrity check");
      return THistoryArchive::TResult::SourceInvalid;
    }
    check.Close();
    archiveTables = ArchiveTables(db);
    QStringList knownTables;
    TUserDBUpdater::GetTableNames(db, knownTables);
    // A user's database always holds tables of the template; a file
    // without any (an empty one, say) is no history.
    const bool known = std::any_of(archiveTables.begin(), archiveTables.end(), [&](const QString& table) {
      return !FindName(knownTables, table).isEmpty();
    });
    if (!known) {
      run.Error = QStringLiteral("the archive holds no table of a user database");
      return THistoryArchive::TResult::SourceInvalid;
    }
    CopyTables(db, archiveTables);
  } catch (const EQuarvError& e) {
    // An error while the archive is attached, checked or copied is put down to the archive. Errors
    // from the detach and the upgrade further down are not caught here; Import reports them as
    // CreateFailed for the new database.
    run.Error = e.Message();
    return THistoryArchive::TResult::SourceInvalid;
  }
  for (int i = 0; i < 2; ++i) {
    THistoryArchive::TResult result;
    try {
      result = UnpackTable(db, archiveTables, kMedia[i], userFolder, i, run);
    } catch (const EQuarvError& e) {
      run.Error = e.Message();
      return THistoryArchive::TResult::SourceInvalid;
    }
    if (result != THistoryArchive::TResult::Done) return result;
  }
  // SQLite refuses to detach a database still in use: CopyTables has committed, and the queries on
  // the archive went with their blocks.
  db.Execute(QStringLiteral("detach database %1").arg(kArchiveSchema));
  // Upgrades after the copy, so that imported rows of an old layout are in place when the updater
  // runs.
  TUserDBUpdater::UpdateDB(db);
  db.Close();
  return THistoryArchive::TResult::Done;
}

// A private copy, readable and writable by its owner only.
bool CopyPrivate(const QString& from, const QString& to) {
  // QFile::copy does not overwrite, so the target must be gone. It also carries the source's
  // permissions over; setting them afterwards makes the copy of a read-only file writable.
  if (!QFile::copy(from, to)) return false;
  return QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

void THistoryArchive::RemoveDatabaseFile(const QString& fileName) {
  // The results are ignored, as most of these files are usually absent; Import checks with
  // exists() whether the main file is really gone.
  QFile::remove(fileName);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(fileName + QLatin1String(suffix));
}

THistoryArchive::TResult THistoryArchive::Export(const QString& userDbFile, const QString& userFolder,
                                                 const QString& archiveFile, TRun& run) {
  TResult result;
  try {
    result = RunExport(userDbFile, userFolder, archiveFile, run);
  } catch (const EQuarvError& e) {
    run.Error = e.Message();
    if (run.FailedFile.isEmpty()) run.FailedFile = archiveFile;
    result = TResult::CreateFailed;
  }
  if (result != TResult::Done) RemoveDatabaseFile(archiveFile);
  // A stopped run sets no Error and is not logged as one.
  if (!run.Error.isEmpty()) PalvoLog().Log(kLogName, QStringLiteral("Export"), lmtError, run.Error);
  return result;
}

THistoryArchive::TResult THistoryArchive::Import(const QString& archiveFile, const QString& userDbFile,
                                                 const QString& userFolder, TRun& run) {
  const QString copy = ArchiveCopyName(userDbFile);
  const QString fresh = NewDatabaseName(userDbFile);
  // Left-overs of an earlier run, journals included: a stale journal would
  // be replayed into the new copy.
  RemoveDatabaseFile(copy);
  RemoveDatabaseFile(fresh);
  TResult result = TResult::Done;
  // A left-over that could not be removed ends the import here, so an old file is never taken for
  // the new copy.
  if (QFileInfo::exists(copy) || !CopyPrivate(archiveFile, copy)) {
    run.FailedFile = copy;
    run.Error = QStringLiteral("cannot copy %1 to %2").arg(archiveFile, copy);
    result = TResult::CreateFailed;
  } else if (QFileInfo::exists(fresh) || !CopyPrivate(TUserDBUpdater::TemplateFileName(), fresh)) {
    run.FailedFile = fresh;
    run.Error = QStringLiteral("cannot make %1 from the template").arg(fresh);
    result = TResult::CreateFailed;
  } else {
    try {
      result = BuildDatabase(copy, fresh, userFolder, run);
    } catch (const EQuarvError& e) {
      run.FailedFile = fresh;
      run.Error = e.Message();
      result = TResult::CreateFailed;
    }
  }
  // By now BuildDatabase has returned or thrown and its connection is gone, so no open handle is
  // left on the copy.
  RemoveDatabaseFile(copy);
  if (result != TResult::Done) RemoveDatabaseFile(fresh);
  if (!run.Error.isEmpty()) PalvoLog().Log(kLogName, QStringLiteral("Import"), lmtError, run.Error);
  return result;
}

}  // namespace quarv
