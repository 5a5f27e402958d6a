#pragma once

// A drawing object whose outline is drawn with a pen: the lines, the laser
// and the shapes. Its region is the outline widened by the pen.

#include "quarv/BasePathMeta.h"
#include "quarv/QuarvPen.h"

namespace quarv {

class TBasePenMeta : public TBasePathMeta {
  QUARV_RTTI_CLASS()

 public:
  TBasePenMeta();
  ~TBasePenMeta() override;

  TQuarvPen& Pen() const { return *m_pen; }

  // The outline drawn with the pen (its caps and anchors included).
  void Draw(QPainter& g) override;
  // The outline widened by the pen's width, join and caps (curves
  // flattened to 0.25 pixels); when nothing widens, a circle of the pen's
  // width on the bounds' top-left corner.
  QPainterPath GetRegion() override;
  // The shape pen.
  void ApplyDesignData(const TDesignData& data) override;

 protected:
  // CheckPoints, and a pen width that is finite and not negative.
  void CheckGeometry() const;
  QPainterPath WidenedPath();

 private:
  std::unique_ptr<TQuarvPen> m_pen;
};

}  // namespace quarv
