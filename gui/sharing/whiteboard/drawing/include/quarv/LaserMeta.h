#pragma once

// A laser-pointer dot of one user: a soft glowing circle as wide as the
// pen, centred on its first point, its colour fading from the pen's colour
// in the middle to nothing at the rim. Lasers are never drawn into a
// page's cache; the list draws them at a constant screen size.

#include <QBrush>

#include "quarv/BasePenMeta.h"

namespace quarv {

class TLaserMeta : public TBasePenMeta {
  QUARV_RTTI_CLASS()

 public:
  int64_t UserID = 0;

  // The circle, and the gradient brush that fills it.
  void BuildPath(QPainterPath& path) override;
  // With at least one point: the circle filled with the gradient.
  void Draw(QPainter& g) override;
  // The laser pen.
  void ApplyDesignData(const TDesignData& data) override;

 private:
  QBrush m_glow;
  // The pen width the kept circle was built for: the list draws a laser
  // with its width divided by the zoom, and the circle follows it.
  float m_builtWidth = 0;
};

}  // namespace quarv
