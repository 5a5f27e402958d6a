/*
 * Builds the ellipse that touches all four sides of the bounds, or leaves the path empty when
 * there are no points.
 */
#include "quarv/EllipseMeta.h"

namespace quarv {

const TClassInfo& TEllipseMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TEllipseMeta>(QStringLiteral("TEllipseMeta"), &TBaseShapeMeta::StaticClassInfo())
          .Build();
  return info;
}

void TEllipseMeta::BuildPath(QPainterPath& path) {
  if (Points().GetCount() == 0) return;
  path.addEllipse(GetBounds());
}

}  // namespace quarv
