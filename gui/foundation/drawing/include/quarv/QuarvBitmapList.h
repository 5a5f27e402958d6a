#pragma once

// A list of bitmaps; new items are empty bitmaps.

#include "quarv/QuarvBitmap.h"

namespace quarv {

class TQuarvBitmapList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TQuarvBitmap* GetItem(int index) const {
    return static_cast<TQuarvBitmap*>(TQuarvObjectList::GetItem(index));
  }
};

}  // namespace quarv
