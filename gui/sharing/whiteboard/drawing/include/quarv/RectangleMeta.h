#pragma once

// A rectangle: the bounds of its two points, with square corners.

#include "quarv/BaseShapeMeta.h"

namespace quarv {

class TRectangleMeta : public TBaseShapeMeta {
  QUARV_RTTI_CLASS()

 public:
  void BuildPath(QPainterPath& path) override;
  // As a shape, with mitred joins.
  void ApplyDesignData(const TDesignData& data) override;
};

}  // namespace quarv
