#pragma once

// The guard of the chat controls' event handlers. An exception of the
// program's exception class (EQuarvError) raised while a control handles an
// event is logged through the GUI log's exception entry, as
// "<class>.WndProc: Event = <type>: <what>", and goes no further: Qt's event
// loop never sees it. Any other exception propagates.
//
//   bool TMyView::event(QEvent* event) {
//     return chatguard::HandleGuarded(this, event, [&] { return QTextEdit::event(event); },
//                                     [this] { Q_EMIT EventFailed(); });
//   }
//
// GUI thread only.

#include <QEvent>
#include <QObject>
#include <utility>

#include "quarv/QuarvErrors.h"

namespace quarv::chatguard {

void LogEventError(const QObject* sender, int eventType, const EQuarvError& error);

// Runs handle(); false when it raised EQuarvError, which is then logged.
template <class F>
bool RunGuarded(const QObject* sender, int eventType, F&& handle) {
  try {
    std::forward<F>(handle)();
    return true;
  } catch (const EQuarvError& error) {
    LogEventError(sender, eventType, error);
    return false;
  }
}

// An event handler run under the guard: its answer, or true (the event is
// done with) after failed() when it raised EQuarvError.
template <class F, class G>
bool HandleGuarded(const QObject* sender, QEvent* event, F&& handle, G&& failed) {
  bool handled = false;
  if (RunGuarded(sender, event->type(), [&] { handled = std::forward<F>(handle)(); })) return handled;
  std::forward<G>(failed)();
  return true;
}

}  // namespace quarv::chatguard
