#pragma once

// A picture stretched into the bounds of its points. Its bitmap is not
// saved; no payload names this class.

#include "quarv/BaseRectMeta.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

class TPictureMeta : public TBaseRectMeta {
  QUARV_RTTI_CLASS()

 public:
  TPictureMeta();
  ~TPictureMeta() override;

  TQuarvBitmap& Bitmap() const { return *m_bitmap; }

  // Into the bounds; an empty bitmap draws nothing.
  void Draw(QPainter& g) override;
  // The bitmap stretched into a rectangle of page coordinates.
  void DrawInto(QPainter& g, const QRectF& rect) const;

 private:
  std::unique_ptr<TQuarvBitmap> m_bitmap;
};

}  // namespace quarv
