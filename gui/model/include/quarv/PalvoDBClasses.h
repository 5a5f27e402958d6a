#pragma once

// The program's own connection, query and parameter classes, through which
// everything reaches a database, and two tolerant field readers.

#include "quarv/SQLiteQuery.h"

namespace quarv {

class TDBConnection : public TSQLiteConnection {
 public:
  // False instead of an exception; FileName is set on success only.
  bool Open(const QString& fileName, TOpenMode mode = TOpenMode::ReadWriteCreate);
  const QString& FileName() const { return m_fileName; }
  // The user database's journal: a write-ahead log with synchronous=NORMAL,
  // so each small commit is cheap and a killed process never corrupts the file.
  void UseWriteAheadLog();

 private:
  QString m_fileName;
};

class TDBQuery : public TSQLiteQuery {
 public:
  // An assertion failure without a connection.
  explicit TDBQuery(TSQLiteConnection* connection);
  // SQL text prepared at once.
  TDBQuery(TSQLiteConnection* connection, const QString& sql);
  TSQLiteConnection* GetConnection() const { return Connection(); }
  int64_t GetLastInsertRowID() const { return Connection()->GetLastInsertRowID(); }
};

// A free-standing list of named values handed to a query.
class TDBParams : public TSQliteParams {};

QString FieldAsString(const TSQLiteKV* field);
// 0 for a null field as well as for a text that is no integer.
int64_t FieldAsInt64(const TSQLiteKV* field);

}  // namespace quarv
