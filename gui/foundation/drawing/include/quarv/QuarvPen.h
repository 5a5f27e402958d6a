#pragma once

// A pen kept in object XML. Qt has one cap style for both ends and no
// anchor shapes: where the caps need them, the Draw operations add them.

#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QVector>

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

class QPainter;

namespace quarv {

class TQuarvPen : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TGPPenAlignment Align() const { return m_align; }
  void SetAlign(TGPPenAlignment value) { Set(m_align, value); }
  TGPColor Color() const { return m_color; }
  void SetColor(TGPColor value) { Set(m_color, value); }
  TGPDashStyle DashStyle() const { return m_dashStyle; }
  void SetDashStyle(TGPDashStyle value) { Set(m_dashStyle, value); }
  TGPLineCapD EndCap() const { return m_endCap; }
  void SetEndCap(TGPLineCapD value) { Set(m_endCap, value); }
  TGPLineJoin LineJoin() const { return m_lineJoin; }
  void SetLineJoin(TGPLineJoin value) { Set(m_lineJoin, value); }
  TGPLineCapD StartCap() const { return m_startCap; }
  void SetStartCap(TGPLineCapD value) { Set(m_startCap, value); }
  float Width() const { return m_width; }
  void SetWidth(float value) { Set(m_width, value); }

  TGPLineCap GPStartCap() const { return GPLineCapOf(m_startCap); }
  TGPLineCap GPEndCap() const { return GPLineCapOf(m_endCap); }

  // The cached pen with dash, join and caps applied. Qt has one cap style
  // for both ends and no anchors: when the two caps differ or need a shape,
  // the pen is flat and the Draw operations add the caps.
  const QPen& GetGPPen() const;

  // Lines with both caps drawn.
  void DrawLine(QPainter& painter, const QPointF& from, const QPointF& to) const;
  void DrawLines(QPainter& painter, const QVector<QPointF>& points) const;
  // An open path gets its caps at its first and last point.
  void DrawPath(QPainter& painter, const QPainterPath& path) const;
  // Closed shapes; an inset pen stays inside the rectangle.
  void DrawRectangle(QPainter& painter, const QRectF& rect) const;
  void DrawEllipse(QPainter& painter, const QRectF& rect) const;

 protected:
  // The base pen of Color and Width; descendants may make others.
  virtual QPen NewGPPen() const;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    m_dirty = true;
  }
  bool NeedsDrawnCaps() const;
  void DrawCap(QPainter& painter, TGPLineCapD cap, const QPointF& end, const QPointF& direction) const;
  QRectF InsetFor(const QRectF& rect) const;

  TGPPenAlignment m_align = PenAlignmentCenter;
  TGPColor m_color = 0xFF000000u;
  TGPDashStyle m_dashStyle = DashStyleSolid;
  TGPLineCapD m_endCap = lcdRound;
  TGPLineJoin m_lineJoin = LineJoinRound;
  TGPLineCapD m_startCap = lcdRound;
  float m_width = 1.0f;
  mutable QPen m_pen;
  mutable bool m_dirty = true;
};

}  // namespace quarv
