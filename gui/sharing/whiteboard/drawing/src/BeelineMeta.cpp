/*
 * Joins the points in order with straight segments into one open path, which stays empty when
 * there are no points.
 */
#include "quarv/BeelineMeta.h"

namespace quarv {

const TClassInfo& TBeelineMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBeelineMeta>(QStringLiteral("TBeelineMeta"), &TBasePenMeta::StaticClassInfo())
          .Build();
  return info;
}

void TBeelineMeta::BuildPath(QPainterPath& path) {
  if (Points().GetCount() == 0) return;
  path.addPolygon(QPolygonF(Points().GetPointArray()));
}

}  // namespace quarv
