#pragma once

// The items of a chat message, and the registry of the item classes by
// which an element name gives its class back (matched without regard to
// case). An element whose name is no registered class comes from another
// client: it is skipped with a warning and the rest of the message loads.
//
// GUI thread only.

#include "quarv/ChatItems.h"

namespace quarv {

class TChatItemList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // An item of the class registered under the name; null (and a warning)
  // for any other name.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TBaseChatItem* GetItem(int index) const;
  // Items that are pictures of any kind.
  int GetPictureCount() const;
};

// The eleven item classes, registered once.
const TSortedClassList& ChatItemClassList();

}  // namespace quarv
