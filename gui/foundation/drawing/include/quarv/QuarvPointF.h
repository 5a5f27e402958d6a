/*
 * Holds a coordinate pair as single-precision floats and converts it to Qt's QPointF on request; a
 * default-constructed point is the origin, and the setters store their value unchecked.
 */
#pragma once

// A floating-point point kept in object XML.

#include <QPointF>

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQuarvPointF : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TQuarvPointF() = default;
  TQuarvPointF(float x, float y) : m_x(x), m_y(y) {}
  float X() const { return m_x; }
  void SetX(float value) { m_x = value; }
  float Y() const { return m_y; }
  void SetY(float value) { m_y = value; }
  QPointF ToPointF() const { return QPointF(m_x, m_y); }

 private:
  float m_x = 0;
  float m_y = 0;
};

}  // namespace quarv
