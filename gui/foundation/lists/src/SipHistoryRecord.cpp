/*
 * Builds the class description of TSipHistoryRecord: seven named fields bound to member pointers,
 * on top of the description of its base, TQuarvPersistent.
 */
#include "quarv/SipHistoryRecord.h"

namespace quarv {

const TClassInfo& TSipHistoryRecord::StaticClassInfo() {
  // Built on the first call and shared by later ones; C++ makes that first run thread-safe. The
  // field names are plain strings, so renaming a C++ member does not rename its field.
  static const TClassInfo info = TClassInfoBuilder<TSipHistoryRecord>(QStringLiteral("TSipHistoryRecord"),
                                                                      &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("ID"), &TSipHistoryRecord::ID)
                                     .Field(QStringLiteral("OwnerUserID"), &TSipHistoryRecord::OwnerUserID)
                                     .Field(QStringLiteral("Connected"), &TSipHistoryRecord::Connected)
                                     .Field(QStringLiteral("Direction"), &TSipHistoryRecord::Direction)
                                     .Field(QStringLiteral("LastChatDate"), &TSipHistoryRecord::LastChatDate)
                                     .Field(QStringLiteral("LastChatSec"), &TSipHistoryRecord::LastChatSec)
                                     .Field(QStringLiteral("PhoneNumber"), &TSipHistoryRecord::PhoneNumber)
                                     .Build();
  return info;
}

}  // namespace quarv
