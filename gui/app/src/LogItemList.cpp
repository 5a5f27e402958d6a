/*
 * Describes the log entry list and creates its items by node name.
 */
#include "quarv/LogItemList.h"

namespace quarv {

const TClassInfo& TLogItemList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TLogItemList>(QStringLiteral("TLogItemList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// The name must match TLogItem's class name exactly; any other yields null, which the caller must
// handle.
std::unique_ptr<TQuarvBase> TLogItemList::CreateItem(const QString& nodeName) const {
  if (nodeName != TLogItem::StaticClassInfo().ClassName()) return nullptr;
  return std::make_unique<TLogItem>();
}

}  // namespace quarv
