#pragma once

// Where a painted row put its avatar and its action buttons, in the client
// coordinates of the view that painted it. A row's painter returns them and
// the view keeps them: a tree in the row's node, a list in its TRowHitMap.
// The row's object never holds them, because one object shows in several
// views at once (a user in the friends tab, a search result and a chat's
// member list) and each view's clicks must hit its own rows.
//
// GUI thread only.

#include <QHash>
#include <QPoint>
#include <QRect>
#include <array>

#include "quarv/DrawObject.h"

namespace quarv {

struct TRowHits {
  // The action buttons by ordinal (the model's TDestObjectButton order).
  static constexpr int kButtonCount = 7;

  std::array<QRect, kButtonCount> Buttons{};
  QRect Avatar;

  // The lowest ordinal whose rectangle holds the point, edges included;
  // -1 for none. A button that was not drawn has an empty rectangle.
  int ButtonAt(const QPoint& point) const;
  bool HasButtons() const;
  QRect Button(int ordinal) const;
};

// A list's rows as its last paint left them, keyed by the object a row
// shows. The list empties it at the start of every paint, so a row that
// scrolled away or left the list holds nothing.
class TRowHitMap {
 public:
  void Clear() { m_rows.clear(); }
  void Store(const TDrawObject* row, const TRowHits& hits) { m_rows.insert(row, hits); }
  // Empty rectangles for a row the last paint did not draw.
  const TRowHits& Of(const TDrawObject* row) const;
  int ButtonAt(const TDrawObject* row, const QPoint& point) const { return Of(row).ButtonAt(point); }

 private:
  QHash<const TDrawObject*, TRowHits> m_rows;
};

}  // namespace quarv
