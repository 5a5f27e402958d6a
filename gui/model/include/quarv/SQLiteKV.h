#pragma once

// Values of the SQLite wrapper (SQLiteQuery.h): a named value kept in text
// form (numbers written with "." whatever the locale) or as blob bytes, the
// fields of a loaded row and the parameters of a statement. A parameter binds
// its value to its statement the moment it is set.
//
// One thread: the one that owns the connection.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "quarv/QuarvErrors.h"
#include "quarv/QuarvRtti.h"

class QIODevice;
struct sqlite3_stmt;

namespace quarv {

// An error of the database engine; the message is the engine's (UTF-8).
class ESQLiteException : public EQuarvError {
 public:
  explicit ESQLiteException(const QString& message, int code = 0) : EQuarvError(message), m_code(code) {}
  // The engine's result code; 0 when none applies.
  int Code() const { return m_code; }

 private:
  int m_code;
};

// The field kinds, numbered as the persistence layer's field types.
enum class TFieldKind : uint8_t {
  Unknown = 0,
  Boolean = 5,
  Float = 6,
  Blob = 15,
  WideString = 24,
  LargeInt = 25
};

// The kind of a declared column type, by the first substring found in
// "INT"/"BOOL", "TEXT", "CHAR", "REAL"/"FLOAT"/"DOUBLE", "DATE"/"TIME",
// "BLOB"/"BINARY"/"IMAGE". Any other type (the empty one included) is an
// assertion failure: only our own SQL and template reach it.
TFieldKind SQLiteDeclTypeToFieldType(const QString& declType);

class TSQLiteKV {
 public:
  explicit TSQLiteKV(QString name) : Name(std::move(name)) {}
  virtual ~TSQLiteKV() = default;
  TSQLiteKV(const TSQLiteKV&) = delete;
  TSQLiteKV& operator=(const TSQLiteKV&) = delete;

  QString Name;
  TFieldKind Kind() const { return m_kind; }

  // Readers look at the text only; a text that is no number gives 0.
  QString GetAsString() const { return m_text; }
  int GetAsInteger() const;
  int64_t GetAsInt64() const;
  double GetAsFloat() const;
  TDateTime GetAsDateTime() const { return GetAsFloat(); }
  // A non-zero number or "true" (any case).
  bool GetAsBoolean() const;
  const QByteArray& Blob() const { return m_blob; }
  // Appends the blob's bytes to the stream; an assertion unless the kind is blob.
  void SaveBlobToStream(QIODevice& stream) const;

  virtual void SetAsFloat(double value);
  virtual void SetAsInt64(int64_t value);
  virtual void SetAsString(const QString& value);
  virtual void SetAsBlob(const QByteArray& bytes);
  // The rest of the stream from its position; null leaves the blob empty.
  void SetAsBlob(QIODevice* stream);
  void SetAsInteger(int value) { SetAsInt64(value); }
  void SetAsBoolean(bool value) { SetAsInt64(value ? 1 : 0); }
  void SetAsDateTime(TDateTime value) { SetAsFloat(value); }

 protected:
  TFieldKind m_kind = TFieldKind::Unknown;
  QString m_text;
  QByteArray m_blob;
};

// A column value of a loaded row.
class TSQLiteField : public TSQLiteKV {
 public:
  using TSQLiteKV::TSQLiteKV;
  bool IsNull = true;
  // Marks the field as a NULL of a declared kind (no value).
  void SetNull(TFieldKind kind);
};

// A statement parameter ":Name"; a name the statement lacks binds nothing.
class TSQLiteParam : public TSQLiteKV {
 public:
  TSQLiteParam(QString name, sqlite3_stmt* statement) : TSQLiteKV(std::move(name)), m_statement(statement) {}

  void SetAsFloat(double value) override;
  void SetAsInt64(int64_t value) override;
  void SetAsString(const QString& value) override;
  void SetAsBlob(const QByteArray& bytes) override;
  using TSQLiteKV::SetAsBlob;
  // Binds the other value by its kind; any kind but float, blob, text and
  // 64-bit integer is an assertion failure.
  void AssignValue(const TSQLiteKV& source);

 private:
  int BindIndex() const;
  sqlite3_stmt* m_statement;
};

// An owning list of values looked up by name without regard to case.
template <class T>
class TSQLiteKVList {
 public:
  int IndexOfName(const QString& name) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i]->Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  T* Find(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : m_items[static_cast<size_t>(i)].get();
  }
  int Count() const { return static_cast<int>(m_items.size()); }
  T* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
  T* Add(std::unique_ptr<T> item) {
    m_items.push_back(std::move(item));
    return m_items.back().get();
  }
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<T>> m_items;
};

class TSQLiteFields : public TSQLiteKVList<TSQLiteField> {};

class TSQliteParams : public TSQLiteKVList<TSQLiteParam> {
 public:
  // The parameter of that name, or a new one bound to the current statement.
  TSQLiteParam* ParamByName(const QString& name);
  void SetStatement(sqlite3_stmt* statement) { m_statement = statement; }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// One loaded row: a field per result column, in column order.
class TSQLiteRecord {
 public:
  TSQLiteFields Fields;
};

using TSQLiteRecordList = std::vector<std::unique_ptr<TSQLiteRecord>>;

}  // namespace quarv
