/*
 * Paints a round glow at the first point, with the pen's width as its diameter. BuildPath makes
 * the circle and its gradient together, and Draw discards both when the width has changed.
 */
#include "quarv/LaserMeta.h"

#include <QPainter>
#include <QRadialGradient>

#include "quarv/WBDataRecall.h"

namespace quarv {

const TClassInfo& TLaserMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TLaserMeta>(QStringLiteral("TLaserMeta"), &TBasePenMeta::StaticClassInfo())
          .Field(QStringLiteral("UserID"), &TLaserMeta::UserID)
          .Build();
  return info;
}

void TLaserMeta::BuildPath(QPainterPath& path) {
  m_builtWidth = Pen().Width();
  m_glow = QBrush();
  if (Points().GetCount() == 0) return;
  const QPointF centre = Points().GetItem(0)->ToPointF();
  const double radius = m_builtWidth / 2.0;
  path.addEllipse(centre, radius, radius);
  const QColor colour = QColor::fromRgba(Pen().Color());
  // The rim keeps the same colour at alpha 0, so only the opacity fades.
  QColor rim = colour;
  rim.setAlpha(0);
  QRadialGradient gradient(centre, radius);
  gradient.setColorAt(0, colour);
  gradient.setColorAt(1, rim);
  m_glow = QBrush(gradient);
}

void TLaserMeta::Draw(QPainter& g) {
  if (Points().GetCount() == 0) return;
  CheckGeometry();
  // TMetaList changes the width for the zoom around each draw, so a path from another zoom may
  // have the wrong size.
  if (HasPath() && m_builtWidth != Pen().Width()) ClearPath();
  // Fetched before the width test below, because BuildPath sets m_builtWidth.
  const QPainterPath& path = GetPath();
  // A dot of no size shows nothing.
  if (!(m_builtWidth > 0)) return;
  g.fillPath(path, m_glow);
}

void TLaserMeta::ApplyDesignData(const TDesignData& data) {
  TBasePenMeta::ApplyDesignData(data);
  Pen().Assign(&data.LaserPen());
}

}  // namespace quarv
