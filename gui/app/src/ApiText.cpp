/*
 * Converts between QString and zero-terminated UTF-8, and formats pointers for the log.
 */
#include "quarv/ApiText.h"

#include <cstdint>
#include <cstring>

namespace quarv {

QByteArray ApiWideToUtf8(const QString& text) {
  if (text.isEmpty()) return QByteArray("");
  QByteArray utf8 = text.toUtf8();
  // A C string ends at its first zero, so text with an embedded zero is cut there: "ab\0cd"
  // becomes "ab".
  const qsizetype zero = utf8.indexOf('\0');
  if (zero >= 0) utf8.truncate(zero);
  return utf8;
}

QString ApiUtf8ToWide(const QByteArray& utf8) {
  if (utf8.isEmpty()) return QString();
  QString text = QString::fromUtf8(utf8);
  const qsizetype zero = text.indexOf(QChar(u'\0'));
  if (zero >= 0) text.truncate(zero);
  return text;
}

QString ApiCText(const char* text) {
  if (text == nullptr) return QString();
  return ApiUtf8ToWide(QByteArray(text, static_cast<qsizetype>(std::strlen(text))));
}

// The prefix is added after toUpper, so it stays lowercase: address 0x1f gives
// "0x000000000000001F".
QString ApiPointerText(const void* pointer) {
  return QStringLiteral("0x") +
         QString::number(static_cast<quint64>(reinterpret_cast<std::uintptr_t>(pointer)), 16)
             .toUpper()
             .rightJustified(16, QLatin1Char('0'));
}

}  // namespace quarv
