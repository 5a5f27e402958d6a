#pragma once

// A connection to one SQLite database file, through the engine's UTF-8 C
// interface. Statements run in autocommit mode unless the caller brackets
// them (TSQLiteTransaction). Queries (SQLiteQuery.h) must be closed or
// destroyed before their connection closes.
//
// One thread: the one that opened it (the GUI thread in the program).

#include <QString>
#include <QStringList>
#include <cstdint>

struct sqlite3;

namespace quarv {

class TSQLiteConnection {
 public:
  enum class TOpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

  TSQLiteConnection() = default;
  virtual ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // Closes a held handle first. Raises ESQLiteException
  // "#<code>: Open Database Failure: <file>" and keeps no handle on failure.
  void Open(const QString& fileName, TOpenMode mode = TOpenMode::ReadWriteCreate);
  // Nothing when closed; raises "#<code>: Close Database Failure: <message>"
  // and keeps the handle when the engine refuses.
  void Close();
  bool Connected() const { return m_handle != nullptr; }
  sqlite3* Handle() const { return m_handle; }
  QString GetErrorMessage() const;
  // 0 (ok), 100 (row) and 101 (done) pass; any other code raises
  // "#<code>: Database Error: <message>", with "\r\n" and the SQL appended
  // when there is SQL text.
  void CheckResult(int resultCode, const QString& sql = QString()) const;
  // Runs statements without results (pragmas, transaction brackets).
  void Execute(const QString& sql);
  // The table's column names in column order.
  void GetFieldNames(const QString& tableName, QStringList& list);
  int64_t GetLastInsertRowID() const;
  bool TableExists(const QString& name);

 private:
  sqlite3* m_handle = nullptr;
};

// Quotes a table or column name for a statement ("a""b").
QString QuoteSQLiteName(const QString& name);

// All statements between construction and Commit in one transaction;
// destroyed without Commit, it rolls back.
class TSQLiteTransaction {
 public:
  explicit TSQLiteTransaction(TSQLiteConnection& connection);
  ~TSQLiteTransaction();
  TSQLiteTransaction(const TSQLiteTransaction&) = delete;
  TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;
  void Commit();

 private:
  TSQLiteConnection& m_connection;
  bool m_open = true;
};

}  // namespace quarv
