/*
 * Small helpers for string lists, character range checks and GUID text.
 */
#include "quarv/QuarvStrfn.h"

#include <QSet>
#include <QUuid>

namespace quarv {

// Keeps the first of equal strings and the original order; strings that differ in case both stay.
void TQuarvStrfn::RemoveDuplicates(QStringList& list) {
  QSet<QString> seen;
  QStringList kept;
  for (const QString& s : list) {
    if (seen.contains(s)) continue;
    seen.insert(s);
    kept.append(s);
  }
  list = kept;
}

// 255 is the last Latin-1 code, so a false result means the text fits in Latin-1.
bool TQuarvStrfn::HasWideChars(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() > 255) return true;
  }
  return false;
}

int TQuarvStrfn::IndexOfText(const QString& text, const QStringList& items, bool caseSensitive) {
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items.at(i).compare(text, cs) == 0) return static_cast<int>(i);
  }
  return -1;
}

QString TQuarvStrfn::NewGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QString TQuarvStrfn::NewGuidNoBraces() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace quarv
