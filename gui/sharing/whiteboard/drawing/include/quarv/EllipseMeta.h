#pragma once

// An ellipse inscribed in the bounds of its two points.

#include "quarv/BaseShapeMeta.h"

namespace quarv {

class TEllipseMeta : public TBaseShapeMeta {
  QUARV_RTTI_CLASS()

 public:
  void BuildPath(QPainterPath& path) override;
};

}  // namespace quarv
