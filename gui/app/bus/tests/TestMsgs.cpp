/*
 * Supplies what the test message classes declare in their header: class information with the
 * published fields, and the destruction counters. A subclass lists just its own fields and names
 * its parent for the rest.
 */
#include "TestMsgs.h"

namespace quarv::bustest {

std::atomic<int> TCountedMsg::Destroyed{0};
std::atomic<int> TCountedList::Destroyed{0};

QUARV_QMSG_INFO(TTestMsg, TQMsg)
QUARV_QMSG_FIELD(Count)
QUARV_QMSG_FIELD(Value)
QUARV_QMSG_FIELD(Text)
QUARV_QMSG_FIELD(Flag)
QUARV_QMSG_FIELD(Ratio)
QUARV_QMSG_FIELD(Colour)
QUARV_QMSG_END(TTestMsg)

QUARV_QMSG_INFO(TTestSubMsg, TTestMsg)
QUARV_QMSG_FIELD(Extra)
QUARV_QMSG_END(TTestSubMsg)

QUARV_QMSG_INFO(TCountedMsg, TQMsg)
QUARV_QMSG_FIELD(Sender)
QUARV_QMSG_FIELD(Sequence)
QUARV_QMSG_END(TCountedMsg)

QUARV_QMSG_INFO(TObjectPropMsg, TQMsg)
QUARV_QMSG_FIELD(Inner)
QUARV_QMSG_END(TObjectPropMsg)

const TClassInfo& TCountedList::StaticClassInfo() {
  // Built on the first call and then shared, so the class can be identified by this object's
  // address.
  static const TClassInfo info =
      TClassInfoBuilder<TCountedList>(QStringLiteral("TCountedList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

}  // namespace quarv::bustest
