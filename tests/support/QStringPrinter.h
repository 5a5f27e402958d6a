#pragma once

// Readable texts in GoogleTest's failure messages: a QString prints as its
// quoted text rather than as bytes.

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
