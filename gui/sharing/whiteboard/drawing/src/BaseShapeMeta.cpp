/*
 * Fills a path with a brush and outlines it with the pen from the base class. Derived shapes
 * supply only the path, which Draw and GetRegion share. The brush is created with the shape, so
 * drawing needs no null test.
 */
#include "quarv/BaseShapeMeta.h"

#include <QPainter>

#include "quarv/QuarvGpfn.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

const TClassInfo& TBaseShapeMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBaseShapeMeta>(QStringLiteral("TBaseShapeMeta"), &TBasePenMeta::StaticClassInfo())
          .Field(QStringLiteral("Brush"), &TBaseShapeMeta::m_brush)
          .Build();
  return info;
}

TBaseShapeMeta::TBaseShapeMeta() : m_brush(New<TQuarvBrush>()) {}

TBaseShapeMeta::~TBaseShapeMeta() = default;

void TBaseShapeMeta::Draw(QPainter& g) {
  CheckGeometry();
  const QPainterPath& path = GetPath();
  if (path.isEmpty()) return;
  // The fill goes first, so it cannot cover the inner half of the outline.
  g.fillPath(path, m_brush->GetGPBrush());
  Pen().DrawPath(g, path);
}

QPainterPath TBaseShapeMeta::GetRegion() {
  QPainterPath region = TBasePenMeta::GetRegion();
  // A hatch counts as visible whatever its solid colour. Otherwise alpha 0 leaves only the base
  // region.
  const bool showsInterior =
      m_brush->BrushType() == bteHatch || TQuarvGpfn::GetAlpha(m_brush->SolidColor()) != 0;
  if (showsInterior && !GetPath().isEmpty()) region = region.united(GetPath());
  return region;
}

void TBaseShapeMeta::ApplyDesignData(const TDesignData& data) {
  TBasePenMeta::ApplyDesignData(data);
  m_brush->Assign(&data.Brush());
}

}  // namespace quarv
