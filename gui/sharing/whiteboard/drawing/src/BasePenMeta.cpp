/*
 * Strokes a subclass's kept outline with the object's pen and derives the region from that same
 * outline; both ways check the geometry before the outline is fetched.
 */
#include "quarv/BasePenMeta.h"

#include <QPainter>
#include <QPainterPathStroker>

#include "MetaChecks.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

namespace {

// Curves of a widened outline are flattened to this many page pixels.
constexpr double kWidenFlatness = 0.25;

}  // namespace

const TClassInfo& TBasePenMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBasePenMeta>(QStringLiteral("TBasePenMeta"), &TBasePathMeta::StaticClassInfo())
          .Field(QStringLiteral("Pen"), &TBasePenMeta::m_pen)
          .Build();
  return info;
}

TBasePenMeta::TBasePenMeta() : m_pen(New<TQuarvPen>()) {}

TBasePenMeta::~TBasePenMeta() = default;

void TBasePenMeta::CheckGeometry() const {
  CheckPoints();
  const float width = m_pen->Width();
  // The finite test is needed for NaN, which would pass the comparison with 0; a width of 0 is
  // accepted.
  if (!wbdraw::IsFinite(width) || width < 0) wbdraw::CannotDraw("the pen width is not a finite size");
}

void TBasePenMeta::Draw(QPainter& g) {
  CheckGeometry();
  m_pen->DrawPath(g, GetPath());
}

// The pen's dash pattern is not handed to the stroker, so a dashed line gets the region of a solid
// one.
QPainterPath TBasePenMeta::WidenedPath() {
  CheckGeometry();
  const QPen& pen = m_pen->GetGPPen();
  QPainterPathStroker stroker;
  stroker.setWidth(m_pen->Width());
  stroker.setCapStyle(pen.capStyle());
  stroker.setJoinStyle(pen.joinStyle());
  stroker.setMiterLimit(pen.miterLimit());
  stroker.setCurveThreshold(kWidenFlatness);
  return stroker.createStroke(GetPath());
}

QPainterPath TBasePenMeta::GetRegion() {
  QPainterPath region = WidenedPath();
  // A pen width of 6 gives a circle of radius 3. A path that is itself empty, which for Qt
  // includes a lone starting move, keeps an empty region.
  if (region.isEmpty() && !GetPath().isEmpty()) {
    const double width = m_pen->Width();
    region.addEllipse(GetBounds().topLeft(), width / 2, width / 2);
  }
  return region;
}

void TBasePenMeta::ApplyDesignData(const TDesignData& data) {
  TBasePathMeta::ApplyDesignData(data);
  m_pen->Assign(&data.ShapePen());
}

}  // namespace quarv
