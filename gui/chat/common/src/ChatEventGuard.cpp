/*
 * Logs an event handler's error under the sending object, with the event type's number before the
 * message.
 */
#include "quarv/ChatEventGuard.h"

#include "quarv/PalvoLog.h"

namespace quarv::chatguard {

void LogEventError(const QObject* sender, int eventType, const EQuarvError& error) {
  PalvoLog().LogExcept(sender, QStringLiteral("WndProc"),
                       QStringLiteral("Event = %1: %2").arg(eventType).arg(error.Message()));
}

}  // namespace quarv::chatguard
