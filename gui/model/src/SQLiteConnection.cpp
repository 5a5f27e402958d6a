/*
 * Wraps a SQLite database handle, turns its result codes into ESQLiteException and adds a
 * transaction guard. Open, Close and GetFieldNames call the engine directly, while Execute and
 * TableExists go through a short-lived TSQLiteQuery on this connection. Statements have to be
 * finalized before Close, as the engine refuses to close a handle that still has some.
 */
#include "quarv/SQLiteConnection.h"

#include <sqlite3.h>

#include "quarv/SQLiteKV.h"
#include "quarv/SQLiteQuery.h"

namespace quarv {

TSQLiteConnection::~TSQLiteConnection() {
  // A destructor cannot raise: a handle the engine refuses to close now is
  // closed once its last statement goes.
  if (m_handle) sqlite3_close_v2(m_handle);
}

void TSQLiteConnection::Open(const QString& fileName, TOpenMode mode) {
  // An earlier database is closed first, so if the new one fails to open the connection stays
  // closed.
  Close();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (mode == TOpenMode::ReadWrite) flags = SQLITE_OPEN_READWRITE;
  if (mode == TOpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The engine usually hands out a handle even when opening fails, and it has to be released.
    if (handle) sqlite3_close(handle);
    throw ESQLiteException(QStringLiteral("#%1: Open Database Failure: %2").arg(rc).arg(fileName), rc);
  }
  m_handle = handle;
}

void TSQLiteConnection::Close() {
  if (!m_handle) return;
  // With statements left this returns SQLITE_BUSY; the handle is then kept, so Close can be tried
  // again.
  const int rc = sqlite3_close(m_handle);
  if (rc != SQLITE_OK) {
    throw ESQLiteException(QStringLiteral("#%1: Close Database Failure: %2").arg(rc).arg(GetErrorMessage()),
                           rc);
  }
  m_handle = nullptr;
}

QString TSQLiteConnection::GetErrorMessage() const {
  return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
}

void TSQLiteConnection::CheckResult(int resultCode, const QString& sql) const {
  if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE) return;
  QString message = QStringLiteral("#%1: Database Error: %2").arg(resultCode).arg(GetErrorMessage());
  if (!sql.isEmpty()) message += QStringLiteral("\r\n") + sql;
  throw ESQLiteException(message, resultCode);
}

// Runs only the first statement of the text, as the query's Prepare ignores what follows it.
void TSQLiteConnection::Execute(const QString& sql) {
  TSQLiteQuery query(this);
  query.SetSQL(sql);
  query.ExecSQL();
}

void TSQLiteConnection::GetFieldNames(const QString& tableName, QStringList& list) {
  list.clear();
  QuarvAssert(m_handle != nullptr, QStringLiteral("TSQLiteConnection.GetFieldNames: not connected"));
  // The column names come from the prepared statement; nothing is stepped.
  const QString text = QStringLiteral("select * from %1 where 1 = 0").arg(QuoteSQLiteName(tableName));
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(m_handle, text.toUtf8().constData(), -1, &statement, nullptr);
  if (rc != SQLITE_OK) {
    if (statement) sqlite3_finalize(statement);
    CheckResult(rc, text);
  }
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) list.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
  sqlite3_finalize(statement);
}

int64_t TSQLiteConnection::GetLastInsertRowID() const {
  return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

// Views do not count, and the name has to match in case, since SQLite's = compares text byte by
// byte by default.
bool TSQLiteConnection::TableExists(const QString& name) {
  TSQLiteQuery query(this);
  query.SetSQL(QStringLiteral("select * from sqlite_master where (type = :type) and (name = :name)"));
  query.ParamByName(QStringLiteral("type"))->SetAsString(QStringLiteral("table"));
  query.ParamByName(QStringLiteral("name"))->SetAsString(name);
  query.Open();
  return query.GetRecordCount() > 0;
}

QString QuoteSQLiteName(const QString& name) {
  QString quoted = name;
  // Doubling keeps an inner quote from ending the name: a"b becomes "a""b".
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TSQLiteTransaction::TSQLiteTransaction(TSQLiteConnection& connection) : m_connection(connection) {
  // Takes the write lock at once, so a database locked by another writer fails here and not
  // halfway through the work.
  m_connection.Execute(QStringLiteral("begin immediate"));
}

TSQLiteTransaction::~TSQLiteTransaction() {
  if (!m_open) return;
  // The error that unwinds matters more than a failed rollback, which the
  // engine undoes anyway when the connection closes.
  sqlite3_exec(m_connection.Handle(), "rollback", nullptr, nullptr, nullptr);
}

void TSQLiteTransaction::Commit() {
  m_connection.Execute(QStringLiteral("commit"));
  // Reached only when the commit succeeded; if it throws, the destructor still rolls back.
  m_open = false;
}

}  // namespace quarv
