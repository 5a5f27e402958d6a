/*
 * Supplies the bounds as a rectangular path, or none without points.
 */
#include "quarv/RectangleMeta.h"

namespace quarv {

const TClassInfo& TRectangleMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRectangleMeta>(QStringLiteral("TRectangleMeta"), &TBaseShapeMeta::StaticClassInfo())
          .Build();
  return info;
}

void TRectangleMeta::BuildPath(QPainterPath& path) {
  if (Points().GetCount() == 0) return;
  path.addRect(GetBounds());
}

void TRectangleMeta::ApplyDesignData(const TDesignData& data) {
  TBaseShapeMeta::ApplyDesignData(data);
  // Set after the base call so that applied design data cannot leave another join; a miter keeps
  // the corners sharp.
  Pen().SetLineJoin(LineJoinMiter);
}

}  // namespace quarv
