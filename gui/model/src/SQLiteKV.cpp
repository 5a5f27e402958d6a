/*
 * Holds named values with a kind, for the fields read from rows as well as the parameters bound to
 * statements. Numbers are kept as text and parsed again when read, with 0 or false for text that
 * does not parse; blobs are kept as bytes. A parameter's setters store the value first and then
 * bind it at once if the statement knows the name.
 */
#include "quarv/SQLiteKV.h"

#include <sqlite3.h>

#include <QIODevice>

namespace quarv {

// The first matching part decides: BIGINT is LargeInt, VARCHAR(20) is WideString, and DATETIME
// falls through to the date test and becomes Float. An empty type matches nothing and asserts.
TFieldKind SQLiteDeclTypeToFieldType(const QString& declType) {
  const QString t = declType.toUpper();
  auto has = [&t](const char* part) { return t.contains(QLatin1String(part)); };
  if (has("INT") || has("BOOL")) return TFieldKind::LargeInt;
  if (has("TEXT") || has("CHAR")) return TFieldKind::WideString;
  if (has("REAL") || has("FLOAT") || has("DOUBLE")) return TFieldKind::Float;
  if (has("DATE") || has("TIME")) return TFieldKind::Float;
  if (has("BLOB") || has("BINARY") || has("IMAGE")) return TFieldKind::Blob;
  QuarvAssert(
      false,
      QStringLiteral("SQLiteDeclTypeToFieldType: no field kind for the declared type \"%1\"").arg(declType));
  return TFieldKind::Unknown;
}

// A number outside the int range does not parse either: 3000000000 gives 0 here but its full value
// from GetAsInt64. 3.7 gives 0 from both.
int TSQLiteKV::GetAsInteger() const {
  bool ok = false;
  const int v = m_text.toInt(&ok);
  return ok ? v : 0;
}

int64_t TSQLiteKV::GetAsInt64() const {
  bool ok = false;
  const qlonglong v = m_text.toLongLong(&ok);
  return ok ? v : 0;
}

double TSQLiteKV::GetAsFloat() const {
  bool ok = false;
  const double v = m_text.toDouble(&ok);  // "." whatever the locale
  return ok ? v : 0.0;
}

bool TSQLiteKV::GetAsBoolean() const {
  if (m_text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  return GetAsFloat() != 0.0;
}

void TSQLiteKV::SaveBlobToStream(QIODevice& stream) const {
  QuarvAssert(m_kind == TFieldKind::Blob,
              QStringLiteral("TSQLiteKV.SaveBlobToStream: %1 is no blob").arg(Name));
  if (!m_blob.isEmpty()) stream.write(m_blob);
}

void TSQLiteKV::SetAsFloat(double value) {
  m_kind = TFieldKind::Float;
  // Fifteen significant digits drop binary noise, so 0.1 + 0.2 is kept as 0.3. A parameter still
  // binds the unrounded double.
  m_text = QString::number(value, 'g', 15);
}

void TSQLiteKV::SetAsInt64(int64_t value) {
  m_kind = TFieldKind::LargeInt;
  m_text = QString::number(value);
}

void TSQLiteKV::SetAsString(const QString& value) {
  m_kind = TFieldKind::WideString;
  m_text = value;
}

void TSQLiteKV::SetAsBlob(const QByteArray& bytes) {
  m_kind = TFieldKind::Blob;
  m_blob = bytes;
  m_text.clear();
}

void TSQLiteKV::SetAsBlob(QIODevice* stream) { SetAsBlob(stream ? stream->readAll() : QByteArray()); }

void TSQLiteField::SetNull(TFieldKind kind) {
  m_kind = kind;
  m_text.clear();
  m_blob.clear();
  IsNull = true;
}

int TSQLiteParam::BindIndex() const {
  if (!m_statement) return 0;
  // SQLite numbers parameters from 1 and returns 0 for an unknown name, so the setters can use the
  // index itself as their test.
  return sqlite3_bind_parameter_index(m_statement, (QLatin1Char(':') + Name).toUtf8().constData());
}

// The bind results are not checked: a name the statement lacks binds nothing.
void TSQLiteParam::SetAsFloat(double value) {
  TSQLiteKV::SetAsFloat(value);
  if (const int i = BindIndex()) sqlite3_bind_double(m_statement, i, value);
}

void TSQLiteParam::SetAsInt64(int64_t value) {
  TSQLiteKV::SetAsInt64(value);
  if (const int i = BindIndex()) sqlite3_bind_int64(m_statement, i, value);
}

void TSQLiteParam::SetAsString(const QString& value) {
  TSQLiteKV::SetAsString(value);
  if (const int i = BindIndex()) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which it must, because utf8 is gone at the
    // end of this block.
    sqlite3_bind_text(m_statement, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
}

void TSQLiteParam::SetAsBlob(const QByteArray& bytes) {
  TSQLiteKV::SetAsBlob(bytes);
  if (const int i = BindIndex()) {
    if (bytes.isEmpty()) {
      sqlite3_bind_zeroblob(m_statement, i, 0);  // a zero-length blob, not NULL
    } else {
      sqlite3_bind_blob(m_statement, i, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
  }
}

void TSQLiteParam::AssignValue(const TSQLiteKV& source) {
  switch (source.Kind()) {
    case TFieldKind::Float:
      SetAsFloat(source.GetAsFloat());
      break;
    case TFieldKind::Blob:
      SetAsBlob(source.Blob());
      break;
    case TFieldKind::WideString:
      SetAsString(source.GetAsString());
      break;
    case TFieldKind::LargeInt:
      SetAsInt64(source.GetAsInt64());
      break;
    default:
      QuarvAssert(false, QStringLiteral("TSQLiteParam.AssignValue: %1 has no value kind").arg(source.Name));
  }
}

TSQLiteParam* TSQliteParams::ParamByName(const QString& name) {
  // Names come without the colon, which BindIndex adds. An unknown name gets a new parameter tied
  // to the current statement.
  if (TSQLiteParam* p = Find(name)) return p;
  return Add(std::make_unique<TSQLiteParam>(name, m_statement));
}

}  // namespace quarv
