/*
 * Finds which button of a drawn row lies under a point, treating an invalid rectangle as a button
 * that isn't there.
 */
#include "quarv/RowHits.h"

namespace quarv {

int TRowHits::ButtonAt(const QPoint& point) const {
  for (int i = 0; i < kButtonCount; ++i) {
    const QRect& rect = Buttons[static_cast<size_t>(i)];
    // If rectangles overlap, the lowest ordinal wins.
    if (rect.isValid() && rect.contains(point)) return i;
  }
  return -1;
}

bool TRowHits::HasButtons() const {
  for (const QRect& rect : Buttons)
    if (rect.isValid()) return true;
  return false;
}

QRect TRowHits::Button(int ordinal) const {
  return ordinal >= 0 && ordinal < kButtonCount ? Buttons[static_cast<size_t>(ordinal)] : QRect();
}

const TRowHits& TRowHitMap::Of(const TDrawObject* row) const {
  // Shared empty result, so that a reference can be returned for an unknown row.
  static const TRowHits kNone;
  const auto it = m_rows.constFind(row);
  return it != m_rows.constEnd() ? *it : kNone;
}

}  // namespace quarv
