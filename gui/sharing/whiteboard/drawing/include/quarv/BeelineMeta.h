#pragma once

// A straight line: one open figure through all its points (the press point
// and the release point as the canvas makes it).

#include "quarv/BasePenMeta.h"

namespace quarv {

class TBeelineMeta : public TBasePenMeta {
  QUARV_RTTI_CLASS()

 public:
  void BuildPath(QPainterPath& path) override;
};

}  // namespace quarv
