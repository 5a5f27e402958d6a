/*
 * Adapts the SQLite classes for the program: opening reports failure as false, a query insists on
 * a connection, and field readers accept null.
 */
#include "quarv/PalvoDBClasses.h"

namespace quarv {

bool TDBConnection::Open(const QString& fileName, TOpenMode mode) {
  try {
    TSQLiteConnection::Open(fileName, mode);
  } catch (const EQuarvError&) {
    return false;
  }
  // Reached only after a successful open, so a failed one keeps the previous name. Exceptions
  // other than EQuarvError pass through to the caller.
  m_fileName = fileName;
  return true;
}

void TDBConnection::UseWriteAheadLog() {
  Execute(QStringLiteral("pragma journal_mode = wal"));
  Execute(QStringLiteral("pragma synchronous = normal"));
}

TDBQuery::TDBQuery(TSQLiteConnection* connection) : TSQLiteQuery(connection) {
  QuarvAssert(connection != nullptr, QStringLiteral("TDBQuery: no connection"));
}

TDBQuery::TDBQuery(TSQLiteConnection* connection, const QString& sql) : TDBQuery(connection) { SetSQL(sql); }

QString FieldAsString(const TSQLiteKV* field) { return field ? field->GetAsString() : QString(); }

int64_t FieldAsInt64(const TSQLiteKV* field) { return field ? field->GetAsInt64() : 0; }

}  // namespace quarv
