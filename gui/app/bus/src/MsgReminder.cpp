/*
 * Stores a private clone of a message, so the reminder does not depend on the original's lifetime.
 */
#include "quarv/MsgReminder.h"

#include "quarv/QuarvErrors.h"

namespace quarv {

TMsgReminder::TMsgReminder(TRttiObject* object, const TQMsg& message, const TClassInfo& kind)
    : m_message(message.CloneMsg()), m_object(object), m_kind(&kind) {
  // Only the address of kind is kept, so it must outlive the reminder.
  QuarvAssert(kind.InheritsFrom(TBaseReminderMsg::StaticClassInfo()),
              QStringLiteral("TMsgReminder: %1 is no reminder kind").arg(kind.ClassName()));
}

}  // namespace quarv
