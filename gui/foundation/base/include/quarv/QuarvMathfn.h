#pragma once

// The rectangle fitting used all over the GUI. Stateless; any thread.

#include <QRect>
#include <QSize>

namespace quarv {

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
