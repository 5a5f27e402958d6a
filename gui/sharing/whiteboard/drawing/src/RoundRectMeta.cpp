#include "quarv/RoundRectMeta.h"

#include <algorithm>

#include "quarv/QuarvGpfn.h"

namespace quarv {

namespace {

// The corner arcs span this share of the bounds' smaller side: a strong
// rounding that grows with the shape, not a fixed radius.
constexpr double kCornerShare = 0.6;

}  // namespace

const TClassInfo& TRoundRectMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRoundRectMeta>(QStringLiteral("TRoundRectMeta"), &TBaseShapeMeta::StaticClassInfo())
          .Build();
  return info;
}

void TRoundRectMeta::BuildPath(QPainterPath& path) {
  const QRectF bounds = GetBounds();
  const double across = kCornerShare * bounds.width();
  const double down = kCornerShare * bounds.height();
  if (!(across > 0) || !(down > 0)) return;
  TQuarvGpfn::MakeRoundRectPath(path, bounds, std::min(across, down) / 2);
}

}  // namespace quarv
