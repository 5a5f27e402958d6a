/*
 * Scales a size to a box with its proportions kept, enlarging as well as shrinking, and centres
 * the result in a target rectangle.
 */
#include "quarv/QuarvMathfn.h"

#include <cmath>

namespace quarv {

// Compares bw/w with bh/h by cross-multiplying in 64 bits. For 200x100 in 100x100, 10000 < 20000,
// so the width limits and the result is 100x50.
QSize TQuarvMathfn::ScaleToFit(const QSize& size, const QSize& box) {
  const qint64 w = size.width();
  const qint64 h = size.height();
  const qint64 bw = box.width();
  const qint64 bh = box.height();
  if (w == 0 || h == 0 || bh == 0) return QSize(0, 0);
  // std::nearbyint rounds half to even in the default rounding mode.
  if (bw * h < w * bh) {
    return QSize(static_cast<int>(bw), static_cast<int>(std::nearbyint(static_cast<double>(h) * bw / w)));
  }
  return QSize(static_cast<int>(std::nearbyint(static_cast<double>(w) * bh / h)), static_cast<int>(bh));
}

QRect TQuarvMathfn::CenterFitRect(const QRect& source, const QRect& target) {
  if (source.width() == 0 || source.height() == 0 || target.height() == 0) return QRect(0, 0, 0, 0);
  const QSize fitted = ScaleToFit(source.size(), target.size());
  // In that example the top margin is (100 - 50) / 2 = 25.
  return QRect(target.x() + (target.width() - fitted.width()) / 2,
               target.y() + (target.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

}  // namespace quarv
