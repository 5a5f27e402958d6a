#pragma once

// The dashed frame of a range being deleted: the bounds drawn with a thin
// black dashed pen of its own (not saved), without antialiasing.

#include "quarv/BaseRectMeta.h"
#include "quarv/QuarvPen.h"

namespace quarv {

class TRectEraserMeta : public TBaseRectMeta {
  QUARV_RTTI_CLASS()

 public:
  TRectEraserMeta();
  ~TRectEraserMeta() override;

  void Draw(QPainter& g) override;

 private:
  std::unique_ptr<TQuarvPen> m_pen;
};

}  // namespace quarv
