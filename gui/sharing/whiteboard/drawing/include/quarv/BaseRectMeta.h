#pragma once

// A drawing object that fills the bounds of its points: texts, pictures,
// hands and the frame of a range being deleted. Its region is its bounds.

#include "quarv/BaseMeta.h"

namespace quarv {

class TBaseRectMeta : public TBaseMeta {
  QUARV_RTTI_CLASS()

 public:
  QPainterPath GetRegion() override;
};

}  // namespace quarv
