/*
 * Answers an object's region as the plain rectangle around its points, once they are checked.
 */
#include "quarv/BaseRectMeta.h"

namespace quarv {

const TClassInfo& TBaseRectMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBaseRectMeta>(QStringLiteral("TBaseRectMeta"), &TBaseMeta::StaticClassInfo())
          .Build();
  return info;
}

QPainterPath TBaseRectMeta::GetRegion() {
  CheckPoints();
  QPainterPath region;
  // Without points the region stays empty.
  if (Points().GetCount() > 0) region.addRect(GetBounds());
  return region;
}

}  // namespace quarv
