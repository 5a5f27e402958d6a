#pragma once

// Window messages that a window posts to itself or to another window, carried
// as one registered Qt event type. A posted message is delivered later on the
// GUI thread, after the events posted before it (Qt keeps posting order), and
// is dropped when its receiver is destroyed first.
//
// GUI thread only.

#include <QEvent>
#include <cstdint>

class QObject;

namespace quarv {

// The messages the GUI posts.
constexpr int kWmClose = 0x0010;
// A form runs its after-show work on this message (WM_USER + 1005).
constexpr int kWmAfterShow = 2029;
// A window defers work to itself with this message (WM_USER + 1017).
constexpr int kWmDeferred = 2041;

class TWindowMessageEvent : public QEvent {
 public:
  TWindowMessageEvent(int message, intptr_t wParam, intptr_t lParam);

  // The one event type of every window message.
  static QEvent::Type EventType();
  // The event as a window message; null for any other event.
  static TWindowMessageEvent* From(QEvent* event) {
    return event->type() == EventType() ? static_cast<TWindowMessageEvent*>(event) : nullptr;
  }

  int Message() const { return m_message; }
  intptr_t WParam() const { return m_wParam; }
  intptr_t LParam() const { return m_lParam; }

 private:
  int m_message;
  intptr_t m_wParam;
  intptr_t m_lParam;
};

// Queues the message for the receiver; the receiver's event() handles it.
void PostWindowMessage(QObject* receiver, int message, intptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace quarv
