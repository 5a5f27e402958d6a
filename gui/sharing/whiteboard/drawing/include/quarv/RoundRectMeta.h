#pragma once

// A rounded rectangle with a strong rounding: its corner arcs span 0.6 of
// the bounds' smaller side. Bounds of no width or no height draw nothing.

#include "quarv/BaseShapeMeta.h"

namespace quarv {

class TRoundRectMeta : public TBaseShapeMeta {
  QUARV_RTTI_CLASS()

 public:
  void BuildPath(QPainterPath& path) override;
};

}  // namespace quarv
