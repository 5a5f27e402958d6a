/*
 * Carries an integer message with two pointer-sized parameters through the Qt event queue, as an
 * event type of its own.
 */
#include "quarv/WindowMessage.h"

#include <QCoreApplication>

#include "quarv/QuarvErrors.h"

namespace quarv {

TWindowMessageEvent::TWindowMessageEvent(int message, intptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

QEvent::Type TWindowMessageEvent::EventType() {
  // Registered once, on the first call, so sender and receiver compare the same number.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWindowMessage(QObject* receiver, int message, intptr_t wParam, intptr_t lParam) {
  QuarvAssert(receiver != nullptr, QStringLiteral("PostWindowMessage: no receiver"));
  // The queue takes ownership of the event and deletes it after delivery.
  QCoreApplication::postEvent(receiver, new TWindowMessageEvent(message, wParam, lParam));
}

}  // namespace quarv
