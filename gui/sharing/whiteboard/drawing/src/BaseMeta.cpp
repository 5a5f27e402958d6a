/*
 * Gives each drawing object a fresh id and a point list of its own, publishes both as properties,
 * and supplies the coordinate check that subclasses run before using the points.
 */
#include "quarv/BaseMeta.h"

#include "MetaChecks.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

const TClassInfo& TBaseMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBaseMeta>(QStringLiteral("TBaseMeta"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("ID"), &TBaseMeta::ID)
          .Field(QStringLiteral("Points"), &TBaseMeta::m_points)
          .Build();
  return info;
}

TBaseMeta::TBaseMeta() : ID(TQuarvStrfn::NewGuidNoBraces()), m_points(New<TQuarvPointFList>()) {}

TBaseMeta::~TBaseMeta() = default;

void TBaseMeta::Draw(QPainter&) {}

QPainterPath TBaseMeta::GetRegion() { return QPainterPath(); }

// Clearing first makes the design data's points replace the old ones, so applying data twice does
// not join two strokes.
void TBaseMeta::ApplyDesignData(const TDesignData& data) {
  m_points->Clear();
  AppendPointCopies(*m_points, data.Points());
}

// One NaN or infinite coordinate rejects the object; an empty list passes.
void TBaseMeta::CheckPoints() const {
  for (int i = 0; i < m_points->GetCount(); ++i) {
    const TQuarvPointF* point = m_points->GetItem(i);
    if (!wbdraw::IsFinite(point->X()) || !wbdraw::IsFinite(point->Y()))
      wbdraw::CannotDraw("a point is not finite");
  }
}

}  // namespace quarv
