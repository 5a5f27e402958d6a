#pragma once

// An eraser stroke: a freehand line drawn with the page's erase pen (a pen
// whose brush paints the page's background), so it paints the background
// back over what lies below it. Its own pen gives only the width; its
// colour is never used.

#include <QPen>
#include <functional>

#include "quarv/FreedomLineMeta.h"

namespace quarv {

// Answers the pen to erase with, or leaves it null. The page's list sets it
// on the strokes it holds; the list owns them, so it never outlives them.
using TQueryErasePenEvent = std::function<void(TBaseMeta* sender, QPen*& erasePen)>;

class TEraseLineMeta : public TFreedomLineMeta {
  QUARV_RTTI_CLASS()

 public:
  // Not saved.
  TQueryErasePenEvent OnQueryErasePen;

  // With the erase pen at this stroke's width; nothing while none answers.
  void Draw(QPainter& g) override;
  // The erase pen of the design data.
  void ApplyDesignData(const TDesignData& data) override;
};

}  // namespace quarv
