#pragma once

// String helpers used all over the GUI. Stateless; any thread.

#include <QString>
#include <QStringList>

namespace quarv {

class TQuarvStrfn {
 public:
  // Keeps the first occurrence of each string (case-sensitive), in order.
  static void RemoveDuplicates(QStringList& list);
  // True when a character's code is above 255.
  static bool HasWideChars(const QString& text);
  // The index of the first equal element; -1 when none.
  static int IndexOfText(const QString& text, const QStringList& items, bool caseSensitive);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, and without braces.
  static QString NewGuid();
  static QString NewGuidNoBraces();
};

}  // namespace quarv
