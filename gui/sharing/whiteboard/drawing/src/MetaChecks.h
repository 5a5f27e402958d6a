#pragma once

// What the drawing objects check before they hand geometry to QPainter.

#include <QPainterPath>
#include <QRectF>
#include <cmath>

#include "quarv/QuarvErrors.h"

namespace quarv::wbdraw {

inline bool IsFinite(double value) { return std::isfinite(value); }

inline bool IsFinite(const QRectF& rect) {
  return IsFinite(rect.x()) && IsFinite(rect.y()) && IsFinite(rect.width()) && IsFinite(rect.height());
}

[[noreturn]] inline void CannotDraw(const char* reason) { throw EQuarvError(QString::fromLatin1(reason)); }

}  // namespace quarv::wbdraw
