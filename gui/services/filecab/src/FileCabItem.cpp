/*
 * Registers the fields that cabinet files and folders have in common, so that derived classes such
 * as TFileCabFolder can name this class info as their base.
 */
#include "quarv/FileCabItem.h"

namespace quarv {

const TClassInfo& TFileCabItem::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFileCabItem>(QStringLiteral("TFileCabItem"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Checked"), &TFileCabItem::Checked)
          .Field(QStringLiteral("DateTime"), &TFileCabItem::DateTime)
          .Field(QStringLiteral("Name"), &TFileCabItem::Name)
          .Field(QStringLiteral("UserID"), &TFileCabItem::UserID)
          .Build();
  return info;
}

}  // namespace quarv
