#pragma once

// String helpers and the rectangle fitting used all over the GUI. Stateless;
// any thread.

#include <QRect>
#include <QSize>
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

class TQuarvMathfn {
 public:
  // The size scaled to fit the box keeping its aspect ratio (growing or
  // shrinking), rounded half to even; 0 x 0 for a zero size or box height.
  static QSize ScaleToFit(const QSize& size, const QSize& box);
  // The source's size fitted into the target and centred (divisions
  // truncating); all zero when the source has no width or height or the
  // target no height. Rectangles as x, y, width, height.
  static QRect CenterFitRect(const QRect& source, const QRect& target);
};

}  // namespace quarv
