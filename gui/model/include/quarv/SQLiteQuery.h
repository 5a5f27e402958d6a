#pragma once

// A statement on a TSQLiteConnection. Setting the SQL text prepares it at
// once and drops the parameters and rows; parameters are therefore set after
// the text. Open loads the whole result into memory (values as text, blobs
// as copies); an engine error while stepping raises ESQLiteException and
// resets the statement: a failed read never passes for a short result.
//
// One thread: the connection's.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "quarv/SQLiteConnection.h"
#include "quarv/SQLiteKV.h"

struct sqlite3_stmt;

namespace quarv {

QUARV_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
using TLocateOptions = TSet<TLocateOption>;

class TSQLiteQuery {
 public:
  explicit TSQLiteQuery(TSQLiteConnection* connection);
  virtual ~TSQLiteQuery();
  TSQLiteQuery(const TSQLiteQuery&) = delete;
  TSQLiteQuery& operator=(const TSQLiteQuery&) = delete;

  TSQLiteConnection* Connection() const { return m_connection; }
  const QString& SQL() const { return m_sql; }
  // Prepares the text; a syntax error raises with the SQL after "\r\n".
  void SetSQL(const QString& text);
  TSQliteParams& Params() { return m_params; }
  TSQLiteParam* ParamByName(const QString& name) { return m_params.ParamByName(name); }
  bool Prepared() const { return m_statement != nullptr; }

  // Steps once and resets; the bindings stay for the next run.
  void ExecSQL();
  // Loads every row; the cursor is on the first row when there is one.
  void Open();
  // One step; true when a row is ready.
  bool Step();
  void First() { m_cursor = 0; }
  void Next();
  bool GetEof() const;
  int GetRecordCount() const { return static_cast<int>(m_rows.size()); }
  const TSQLiteRecordList& Rows() const { return m_rows; }
  // The current row's fields; an assertion off the rows.
  TSQLiteFields& GetFields();
  // The current row's field of that name, or off the rows a NULL field
  // describing the result column of that name; null when there is none.
  TSQLiteField* FieldByName(const QString& name);
  TSQLiteField* FindField(const QString& name) { return FieldByName(name); }
  // Moves to the first row whose fields (names split at ";") match the
  // values; false and the cursor unchanged when none does.
  bool Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options = {});
  // Finalizes the statement; drops parameters and rows.
  void Close();

 private:
  void Prepare();

  TSQLiteConnection* m_connection;
  sqlite3_stmt* m_statement = nullptr;
  QString m_sql;
  TSQliteParams m_params;
  TSQLiteRecordList m_rows;
  int m_cursor = -1;
  std::unique_ptr<TSQLiteField> m_columnField;
};

}  // namespace quarv
