#pragma once

// The log text of an API call or callback: its name, then in parentheses
// each parameter as "name=value", separated by ", ". Values are joined,
// never substituted, so a text holding "%s" or "%1" stays as it is.

#include <QString>
#include <QtGlobal>
#include <cstdint>

#include "quarv/ApiText.h"

namespace quarv {

// The length of a C string from the facade, without its zero; 0 for null.
inline qsizetype ApiCTextSize(const char* text) {
  return text != nullptr ? static_cast<qsizetype>(qstrlen(text)) : 0;
}

// A 32-bit id (a custom-data or render-surface id) that the facade hands back
// in a pointer-sized value: its low 32 bits, however the value was widened.
inline int32_t ApiPointerSizedId(const void* value) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(value)));
}

}  // namespace quarv

namespace quarv::apilog {

// The password's place in a log text.
inline const QString kMask = QStringLiteral("***");

class TApiLogText {
 public:
  explicit TApiLogText(const char* name) : m_text(QString::fromLatin1(name) + QLatin1Char('(')) {}

  TApiLogText& Int(const char* name, int64_t value) { return Add(name, QString::number(value)); }
  TApiLogText& Str(const char* name, const QString& value) { return Add(name, value); }
  TApiLogText& Ptr(const char* name, const void* value) { return Add(name, ApiPointerText(value)); }
  TApiLogText& Masked(const char* name) { return Add(name, kMask); }
  TApiLogText& Bool(const char* name, bool value) {
    return Add(name, value ? QStringLiteral("True") : QStringLiteral("False"));
  }

  // The text with its closing parenthesis, or without (as some calls log).
  QString Text() const { return m_text + QLatin1Char(')'); }
  QString Unclosed() const { return m_text; }

 private:
  TApiLogText& Add(const char* name, const QString& value) {
    if (!m_first) m_text += QStringLiteral(", ");
    m_first = false;
    m_text += QString::fromLatin1(name) + QLatin1Char('=') + value;
    return *this;
  }

  QString m_text;
  bool m_first = true;
};

}  // namespace quarv::apilog
