/*
 * Stretches a bitmap over a rectangle: Draw uses the object's bounds, DrawInto the caller's
 * rectangle.
 */
#include "quarv/PictureMeta.h"

#include <QPainter>

#include "MetaChecks.h"

namespace quarv {

const TClassInfo& TPictureMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPictureMeta>(QStringLiteral("TPictureMeta"), &TBaseRectMeta::StaticClassInfo())
          .Build();
  return info;
}

TPictureMeta::TPictureMeta() : m_bitmap(New<TQuarvBitmap>()) {}

TPictureMeta::~TPictureMeta() = default;

void TPictureMeta::Draw(QPainter& g) {
  CheckPoints();
  DrawInto(g, GetBounds());
}

void TPictureMeta::DrawInto(QPainter& g, const QRectF& rect) const {
  // Nothing to show is not an error. A NaN side does not count as empty in Qt, so it reaches the
  // throw below.
  if (m_bitmap->IsEmpty() || rect.isEmpty()) return;
  if (!wbdraw::IsFinite(rect)) wbdraw::CannotDraw("the picture's rectangle is not finite");
  g.drawImage(rect, m_bitmap->GetGPImage());
}

}  // namespace quarv
