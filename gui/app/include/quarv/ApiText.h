#pragma once

// Texts between the GUI (QString) and the facade (UTF-8 C strings).
//
// Any thread.

#include <QByteArray>
#include <QString>

namespace quarv {

// UTF-8 of a text, cut at its first zero byte; an empty text gives an
// empty (never null) C string.
QByteArray ApiWideToUtf8(const QString& text);
// A text of UTF-8 bytes, cut at its first zero character; invalid sequences
// become replacement characters.
QString ApiUtf8ToWide(const QByteArray& utf8);
// A C string from the facade: copied up to its terminating zero and
// decoded; a null pointer gives an empty text.
QString ApiCText(const char* text);

// An address in log texts: "0x" and the 16 upper-case hexadecimal digits.
QString ApiPointerText(const void* pointer);

}  // namespace quarv
