#pragma once

// A highlighter stroke: a freehand line with the translucent highlight pen.
// The page paints it without antialiasing and, when it grows, only outside
// what it painted already, so overlapping parts do not darken.

#include "quarv/FreedomLineMeta.h"

namespace quarv {

class THighlightLineMeta : public TFreedomLineMeta {
  QUARV_RTTI_CLASS()

 public:
  // The highlight pen.
  void ApplyDesignData(const TDesignData& data) override;
};

}  // namespace quarv
