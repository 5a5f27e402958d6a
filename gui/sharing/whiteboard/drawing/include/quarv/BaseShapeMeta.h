#pragma once

// A closed shape of two opposite corners (its bounds): filled with its
// brush, then outlined with its pen. Its region holds its interior too when
// the brush shows (a hatch, or a solid colour that is not fully
// transparent).

#include "quarv/BasePenMeta.h"
#include "quarv/QuarvBrush.h"

namespace quarv {

class TBaseShapeMeta : public TBasePenMeta {
  QUARV_RTTI_CLASS()

 public:
  TBaseShapeMeta();
  ~TBaseShapeMeta() override;

  TQuarvBrush& Brush() const { return *m_brush; }

  void Draw(QPainter& g) override;
  QPainterPath GetRegion() override;
  // The shape pen and the brush.
  void ApplyDesignData(const TDesignData& data) override;

 private:
  std::unique_ptr<TQuarvBrush> m_brush;
};

}  // namespace quarv
