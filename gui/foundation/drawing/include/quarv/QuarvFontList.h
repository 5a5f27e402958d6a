#pragma once

// A list of fonts; new items are fresh fonts.

#include "quarv/QuarvFont.h"

namespace quarv {

class TQuarvFontList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TQuarvFont* GetItem(int index) const { return static_cast<TQuarvFont*>(TQuarvObjectList::GetItem(index)); }
};

}  // namespace quarv
