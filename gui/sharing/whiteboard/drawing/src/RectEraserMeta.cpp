/*
 * Draws a dashed frame along the bounds and erases nothing itself.
 */
#include "quarv/RectEraserMeta.h"

#include <QPainter>

namespace quarv {

const TClassInfo& TRectEraserMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRectEraserMeta>(QStringLiteral("TRectEraserMeta"), &TBaseRectMeta::StaticClassInfo())
          .Build();
  return info;
}

TRectEraserMeta::TRectEraserMeta() : m_pen(New<TQuarvPen>()) { m_pen->SetDashStyle(DashStyleDash); }

TRectEraserMeta::~TRectEraserMeta() = default;

void TRectEraserMeta::Draw(QPainter& g) {
  CheckPoints();
  const bool smooth = g.testRenderHint(QPainter::Antialiasing);
  // Keeps the dashes crisp. The painter is also used for other objects, so its earlier setting is
  // put back afterwards.
  g.setRenderHint(QPainter::Antialiasing, false);
  m_pen->DrawRectangle(g, GetBounds());
  g.setRenderHint(QPainter::Antialiasing, smooth);
}

}  // namespace quarv
