/*
 * Describes one conference command to the class-info system, with its three fields and its base
 * class.
 */
#include "quarv/PalvoCmds.h"

namespace quarv {

const TClassInfo& TConfChairGrantUserPermissionCmd::StaticClassInfo() {
  using C = TConfChairGrantUserPermissionCmd;
  // Built once, on the first call. The base is passed as a function, which avoids depending on
  // initialization order between source files.
  static const TClassInfo info = TClassInfoBuilder<C>(QStringLiteral("TConfChairGrantUserPermissionCmd"),
                                                      &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("PermissionStatus"), &C::PermissionStatus)
                                     .Field(QStringLiteral("PermissionType"), &C::PermissionType)
                                     .Field(QStringLiteral("UserID"), &C::UserID)
                                     .Build();
  return info;
}

}  // namespace quarv
