#pragma once

// A freehand line: a polyline through the stroke's points in drawing
// order. One point is a dot of the pen's width (its round caps); no point
// draws nothing.

#include "quarv/BasePenMeta.h"

namespace quarv {

class TFreedomLineMeta : public TBasePenMeta {
  QUARV_RTTI_CLASS()

 public:
  void BuildPath(QPainterPath& path) override;
  // The normal pen.
  void ApplyDesignData(const TDesignData& data) override;
};

}  // namespace quarv
