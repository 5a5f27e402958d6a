/*
 * Prepares one SQL statement, runs it and keeps the resulting rows in memory. SetSQL comes first,
 * then the parameters, then Open for rows or ExecSQL for statements without a result. Open reads
 * to the end and resets the statement, after which the cursor methods and Locate work on the
 * loaded rows alone. New SQL or Close drops both rows and parameters.
 */
#include "quarv/SQLiteQuery.h"

#include <sqlite3.h>

namespace quarv {

TSQLiteQuery::TSQLiteQuery(TSQLiteConnection* connection) : m_connection(connection) {}

// Has to run before the connection is closed, since a live statement makes
// TSQLiteConnection::Close fail.
TSQLiteQuery::~TSQLiteQuery() {
  if (m_statement) sqlite3_finalize(m_statement);
}

void TSQLiteQuery::SetSQL(const QString& text) {
  m_sql = text;
  Prepare();
}

void TSQLiteQuery::Prepare() {
  // The old statement goes first, so after a failed prepare there is none and Open or ExecSQL
  // asserts.
  Close();
  QuarvAssert(m_connection && m_connection->Connected(),
              QStringLiteral("TSQLiteQuery.Prepare: the connection is not open"));
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(m_connection->Handle(), m_sql.toUtf8().constData(), -1, &statement, nullptr);
  if (rc != SQLITE_OK) {
    if (statement) sqlite3_finalize(statement);
    m_connection->CheckResult(rc, m_sql);
  }
  m_statement = statement;
  // Values set before this point are dropped, so parameters belong after SetSQL.
  m_params.Clear();
  m_rows.clear();
  m_cursor = -1;
  m_params.SetStatement(m_statement);
}

void TSQLiteQuery::ExecSQL() {
  QuarvAssert(m_statement != nullptr, QStringLiteral("TSQLiteQuery.ExecSQL: no statement"));
  // One step completes an insert, update or delete; a row that comes back is ignored.
  const int rc = sqlite3_step(m_statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    const QString message =
        QStringLiteral("#%1: Database Error: %2").arg(rc).arg(m_connection->GetErrorMessage());
    sqlite3_reset(m_statement);
    throw ESQLiteException(message, rc);
  }
  m_connection->CheckResult(sqlite3_reset(m_statement));
}

// Advances the statement itself and leaves the loaded rows and the cursor alone. False stands for
// the end and for a failed step alike.
bool TSQLiteQuery::Step() {
  QuarvAssert(m_statement != nullptr, QStringLiteral("TSQLiteQuery.Step: no statement"));
  return sqlite3_step(m_statement) == SQLITE_ROW;
}

void TSQLiteQuery::Open() {
  QuarvAssert(m_statement != nullptr, QStringLiteral("TSQLiteQuery.Open: no statement"));
  m_rows.clear();
  m_cursor = -1;
  const int columns = sqlite3_column_count(m_statement);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    auto record = std::make_unique<TSQLiteRecord>();
    for (int i = 0; i < columns; ++i) {
      TSQLiteField* field = record->Fields.Add(
          std::make_unique<TSQLiteField>(QString::fromUtf8(sqlite3_column_name(m_statement, i))));
      // The kind follows the value in each cell, as SQLite ties types to values and not to
      // columns. A NULL has no such type and falls back on the column's declared one.
      switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
          field->SetAsInt64(sqlite3_column_int64(m_statement, i));
          field->IsNull = false;
          break;
        case SQLITE_FLOAT:
          field->SetAsFloat(sqlite3_column_double(m_statement, i));
          field->IsNull = false;
          break;
        case SQLITE_TEXT: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
          // The size is asked after the text, so it is the length in UTF-8 bytes; passing it keeps
          // text with embedded zero characters whole.
          field->SetAsString(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, i)));
          field->IsNull = false;
          break;
        }
        case SQLITE_BLOB: {
          const void* bytes = sqlite3_column_blob(m_statement, i);
          const int size = sqlite3_column_bytes(m_statement, i);
          field->SetAsBlob(bytes && size > 0 ? QByteArray(static_cast<const char*>(bytes), size)
                                             : QByteArray());
          field->IsNull = false;
          break;
        }
        default: {
          const char* decl = sqlite3_column_decltype(m_statement, i);
          if (!decl) sqlite3_reset(m_statement);  // the assertion below ends the load
          field->SetNull(SQLiteDeclTypeToFieldType(decl ? QString::fromUtf8(decl) : QString()));
          break;
        }
      }
    }
    m_rows.push_back(std::move(record));
  }
  if (rc != SQLITE_DONE) {
    // A failed step is an error, never the end of a short result.
    const QString message =
        QStringLiteral("#%1: Database Error: %2\r\n%3").arg(rc).arg(m_connection->GetErrorMessage(), m_sql);
    sqlite3_reset(m_statement);
    // Rows read before the failure are dropped, so no partial result can be taken for a full one.
    m_rows.clear();
    throw ESQLiteException(message, rc);
  }
  // Ends the read at once; the bindings stay for the next run.
  sqlite3_reset(m_statement);
  if (!m_rows.empty()) First();
}

void TSQLiteQuery::Next() {
  if (m_cursor <= GetRecordCount()) ++m_cursor;
}

// The empty test is needed because without rows the cursor may be -1, which is not >= 0. With
// three rows the end begins at cursor 3.
bool TSQLiteQuery::GetEof() const { return m_rows.empty() || m_cursor >= GetRecordCount(); }

// The reference holds only until the next Open, SetSQL or Close clears the rows.
TSQLiteFields& TSQLiteQuery::GetFields() {
  QuarvAssert(m_cursor >= 0 && m_cursor < GetRecordCount(),
              QStringLiteral("TSQLiteQuery.GetFields: off the rows"));
  return m_rows[static_cast<size_t>(m_cursor)]->Fields;
}

// On a row this looks in the row's fields. Off the rows, as after an empty result, it gives a null
// field of the column's declared kind, which reads as 0 or empty text. That field is shared: the
// next such call overwrites it.
TSQLiteField* TSQLiteQuery::FieldByName(const QString& name) {
  if (m_cursor >= 0 && m_cursor < GetRecordCount()) return GetFields().Find(name);
  if (!m_statement) return nullptr;
  const int columns = sqlite3_column_count(m_statement);
  for (int i = 0; i < columns; ++i) {
    const QString column = QString::fromUtf8(sqlite3_column_name(m_statement, i));
    if (column.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!m_columnField) m_columnField = std::make_unique<TSQLiteField>(QString());
    m_columnField->Name = column;
    const char* decl = sqlite3_column_decltype(m_statement, i);
    m_columnField->SetNull(SQLiteDeclTypeToFieldType(decl ? QString::fromUtf8(decl) : QString()));
    return m_columnField.get();
  }
  return nullptr;
}

// Searches from the first row and compares values as text. Keys A;B with the single value 5 look
// for A equal to 5 and B empty. loPartialKey accepts the key anywhere in the text, not just at its
// start. A miss leaves the cursor where it was.
bool TSQLiteQuery::Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options) {
  const QStringList names = keyFields.split(QLatin1Char(';'));
  QStringList keys;
  for (int i = 0; i < names.size(); ++i)
    keys.append(i < keyValues.size() ? keyValues.at(i).toString() : QString());
  const bool noCase = options.Contains(loCaseInsensitive);
  const bool partial = options.Contains(loPartialKey);
  for (int row = 0; row < GetRecordCount(); ++row) {
    const TSQLiteFields& fields = m_rows[static_cast<size_t>(row)]->Fields;
    bool match = true;
    for (int k = 0; k < names.size() && match; ++k) {
      const TSQLiteField* field = fields.Find(names.at(k));
      QuarvAssert(field != nullptr, QStringLiteral("TSQLiteQuery.Locate: no field %1").arg(names.at(k)));
      QString text = field->GetAsString();
      QString key = keys.at(k);
      if (noCase) {
        text = text.toUpper();
        key = key.toUpper();
      }
      match = partial ? text.contains(key) : text == key;
    }
    if (match) {
      m_cursor = row;
      return true;
    }
  }
  return false;
}

void TSQLiteQuery::Close() {
  if (!m_statement) return;
  // finalize repeats the last step's error, which Open or ExecSQL reported.
  sqlite3_finalize(m_statement);
  m_statement = nullptr;
  // The parameters have to let go of the finalized statement, or a later setter would bind through
  // a dangling pointer.
  m_params.SetStatement(nullptr);
  m_params.Clear();
  m_rows.clear();
  m_cursor = -1;
}

}  // namespace quarv
