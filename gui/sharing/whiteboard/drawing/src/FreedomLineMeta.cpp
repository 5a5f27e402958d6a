#include "quarv/FreedomLineMeta.h"

#include "quarv/WBDataRecall.h"

namespace quarv {

namespace {

// A line from a point to itself is a dot of the pen's round caps. Qt drops
// a line to the point it starts from, so the dot's line is this long.
constexpr double kDotLength = 1e-3;

}  // namespace

const TClassInfo& TFreedomLineMeta::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFreedomLineMeta>(QStringLiteral("TFreedomLineMeta"),
                                                                     &TBasePenMeta::StaticClassInfo())
                                     .Build();
  return info;
}

void TFreedomLineMeta::BuildPath(QPainterPath& path) {
  if (Points().GetCount() == 0) return;
  const QRectF bounds = GetBounds();
  if (bounds.width() > 0 || bounds.height() > 0) {
    path.addPolygon(QPolygonF(Points().GetPointArray()));
    return;
  }
  // One point, or every point the same: the dot.
  const QPointF point = Points().GetItem(0)->ToPointF();
  path.moveTo(point);
  path.lineTo(point + QPointF(kDotLength, 0));
}

void TFreedomLineMeta::ApplyDesignData(const TDesignData& data) {
  TBasePenMeta::ApplyDesignData(data);
  Pen().Assign(&data.NormalPen());
}

}  // namespace quarv
