/*
 * Describes a log entry's three fields by name and member pointer, on top of the parent's
 * description, building it once on first use.
 */
#include "quarv/LogItem.h"

namespace quarv {

const TClassInfo& TLogItem::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TLogItem>(QStringLiteral("TLogItem"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("DateTime"), &TLogItem::DateTime)
          .Field(QStringLiteral("LogType"), &TLogItem::LogType)
          .Field(QStringLiteral("Content"), &TLogItem::Content)
          .Build();
  return info;
}

}  // namespace quarv
