#pragma once

// The log viewer's items, in arrival order.

#include "quarv/LogItem.h"

namespace quarv {

class TLogItemList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TLogItem* Item(int index) const { return static_cast<TLogItem*>(GetItem(index)); }
};

}  // namespace quarv
