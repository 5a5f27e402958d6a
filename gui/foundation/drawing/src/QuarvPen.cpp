/*
 * Strokes lines, paths, rectangles and ellipses with a pen whose settings are translated into a
 * cached QPen. A QPen has one cap style for both ends and no anchor shapes, so where the caps
 * differ or need such a shape, the line is stroked with flat ends and DrawCap fills the caps over
 * it. GetGPPen and the drawing methods both ask NeedsDrawnCaps, which keeps the two halves in
 * step. The drawing methods save and restore the painter around their changes.
 */
#include "quarv/QuarvPen.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

const TClassInfo& TQuarvPen::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvPen>(QStringLiteral("TQuarvPen"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Align"), &TQuarvPen::Align, &TQuarvPen::SetAlign)
          .Prop(QStringLiteral("Color"), &TQuarvPen::Color, &TQuarvPen::SetColor)
          .Prop(QStringLiteral("DashStyle"), &TQuarvPen::DashStyle, &TQuarvPen::SetDashStyle)
          .Prop(QStringLiteral("EndCap"), &TQuarvPen::EndCap, &TQuarvPen::SetEndCap)
          .Prop(QStringLiteral("LineJoin"), &TQuarvPen::LineJoin, &TQuarvPen::SetLineJoin)
          .Prop(QStringLiteral("StartCap"), &TQuarvPen::StartCap, &TQuarvPen::SetStartCap)
          .Prop(QStringLiteral("Width"), &TQuarvPen::Width, &TQuarvPen::SetWidth)
          .Build();
  return info;
}

QPen TQuarvPen::NewGPPen() const { return QPen(ArgbColor(m_color), static_cast<qreal>(m_width)); }

// True when a QPen cannot express the caps: they differ, or one is an anchor or triangle. Two
// equal plain caps are left to Qt.
bool TQuarvPen::NeedsDrawnCaps() const {
  return m_startCap != m_endCap || IsAnchorOrTriangle(m_startCap) || IsAnchorOrTriangle(m_endCap);
}

// Rebuilds when the stale flag is set. The reference is to the cached pen, so a later rebuild
// changes what it refers to.
const QPen& TQuarvPen::GetGPPen() const {
  if (m_dirty) {
    QPen pen = NewGPPen();
    switch (m_dashStyle) {
      case DashStyleSolid:
        pen.setStyle(Qt::SolidLine);
        break;
      case DashStyleDash:
        pen.setStyle(Qt::DashLine);
        break;
      case DashStyleDot:
        pen.setStyle(Qt::DotLine);
        break;
      case DashStyleDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
      case DashStyleDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    }
    switch (m_lineJoin) {
      case LineJoinMiter:
        // Falls back to a bevel beyond the miter limit, as the plain miter did.
        pen.setJoinStyle(Qt::SvgMiterJoin);
        break;
      case LineJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
      case LineJoinRound:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
      case LineJoinMiterClipped:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    }
    // Flat here, because a cap added by Qt would stick out under the one DrawCap paints. QtCapOf
    // needs just the start cap, as both are equal in that case.
    pen.setCapStyle(NeedsDrawnCaps() ? Qt::FlatCap : QtCapOf(m_startCap));
    m_pen = pen;
    m_dirty = false;
  }
  return m_pen;
}

// Fills with the painter's current brush, so the caller sets the brush and switches the pen off
// first. The direction points away from the line, out of its end.
void TQuarvPen::DrawCap(QPainter& painter, TGPLineCapD cap, const QPointF& end,
                        const QPointF& direction) const {
  const double w = std::max(static_cast<double>(m_width), 1.0);
  const QPointF d = Unit(direction);
  // The unit normal to d: direction (1, 0) gives (0, 1). The shapes are built from d and n, so
  // they turn with the line.
  const QPointF n(-d.y(), d.x());
  const double s = std::max(w * kAnchorScale, kMinAnchorSize);
  switch (cap) {
    case lcdNone:
      return;
    case lcdSquare:
      // Reaches half a width past the end. With w = 4, end (10, 0) and direction (1, 0) the
      // corners are (10, 2), (12, 2), (12, -2) and (10, -2).
      painter.drawPolygon(QPolygonF{end + n * w / 2, end + n * w / 2 + d * w / 2, end - n * w / 2 + d * w / 2,
                                    end - n * w / 2});
      return;
    case lcdRound:
      // A full circle around the end point; its inner half lies over the line.
      painter.drawEllipse(end, w / 2, w / 2);
      return;
    case lcdTriangle:
      painter.drawPolygon(QPolygonF{end + n * w / 2, end + d * w / 2, end - n * w / 2});
      return;
    case lcdSquareAnchor:
      painter.drawPolygon(QPolygonF{end + (n + d) * s / 2, end + (n - d) * s / 2, end - (n + d) * s / 2,
                                    end - (n - d) * s / 2});
      return;
    case lcdRoundAnchor:
      painter.drawEllipse(end, s / 2, s / 2);
      return;
    case lcdDiamondAnchor:
      painter.drawPolygon(QPolygonF{end + d * s / 2, end + n * s / 2, end - d * s / 2, end - n * s / 2});
      return;
    case lcdArrowAnchor:
      // The tip sits on the end point, and the base lies s behind it and is s wide.
      painter.drawPolygon(QPolygonF{end, end - d * s + n * s / 2, end - d * s - n * s / 2});
      return;
  }
}

void TQuarvPen::DrawLines(QPainter& painter, const QVector<QPointF>& points) const {
  if (points.size() < 2) return;
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  if (!NeedsDrawnCaps()) {
    painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
    painter.restore();
    return;
  }
  // Both directions point outwards and are taken before the line is shortened, from the end point
  // and its neighbour.
  const QPointF startDir = Unit(points[0] - points[1]);
  const QPointF endDir = Unit(points.last() - points[points.size() - 2]);
  // Must stay the same formula as in DrawCap, since the shortening below relies on the size of the
  // head drawn there.
  const double s = std::max(std::max(static_cast<double>(m_width), 1.0) * kAnchorScale, kMinAnchorSize);
  // A copy is shortened, so that the caps below still sit on the original end points. Moving back
  // by s / 2 ends the line halfway along the head, leaving no gap.
  QVector<QPointF> line = points;
  // The line stops inside an arrow head so that it does not show at its tip.
  if (m_startCap == lcdArrowAnchor) line[0] -= startDir * s / 2;
  if (m_endCap == lcdArrowAnchor) line.last() -= endDir * s / 2;
  painter.drawPolyline(line.constData(), static_cast<int>(line.size()));
  // Without this the outline would be stroked too and make the caps larger than computed.
  painter.setPen(Qt::NoPen);
  painter.setBrush(ArgbColor(m_color));
  DrawCap(painter, m_startCap, points[0], startDir);
  DrawCap(painter, m_endCap, points.last(), endDir);
  painter.restore();
}

void TQuarvPen::DrawLine(QPainter& painter, const QPointF& from, const QPointF& to) const {
  DrawLines(painter, QVector<QPointF>{from, to});
}

void TQuarvPen::DrawPath(QPainter& painter, const QPainterPath& path) const {
  if (path.isEmpty()) return;
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  // Finding the ends measures the whole path: only for caps drawn apart.
  if (!NeedsDrawnCaps()) {
    painter.restore();
    return;
  }
  const QPointF first = path.pointAtPercent(0);
  const QPointF last = path.pointAtPercent(1);
  // Equal ends are taken as a closed outline, which gets no caps. For a path of several pieces,
  // caps go to the start and end of the whole path alone.
  if (first != last && path.length() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ArgbColor(m_color));
    // The tangent is approximated by the chord from a point kTangentStep along the path to its
    // end. Subtracting in this order makes it point outwards, as DrawCap expects.
    DrawCap(painter, m_startCap, first, first - path.pointAtPercent(kTangentStep));
    DrawCap(painter, m_endCap, last, last - path.pointAtPercent(1 - kTangentStep));
  }
  painter.restore();
}

// A stroke straddles its outline, so moving each side in by half the width puts the outer edge on
// the rectangle. Width 4 turns (0, 0, 100, 50) into (2, 2, 96, 46). Lines and paths do not use
// this.
QRectF TQuarvPen::InsetFor(const QRectF& rect) const {
  if (m_align != PenAlignmentInset) return rect;
  const double half = m_width / 2.0;
  return rect.adjusted(half, half, -half, -half);
}

void TQuarvPen::DrawRectangle(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(InsetFor(rect));
  painter.restore();
}

void TQuarvPen::DrawEllipse(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(InsetFor(rect));
  painter.restore();
}

}  // namespace quarv
