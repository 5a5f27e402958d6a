#pragma once

// The guard of the chat controls' event handlers. An exception of the
// program's exception class (EQuarvError) raised while a control handles an
// event is logged through the GUI log's exception entry, as
// "<class>.WndProc: Event = <type>: <what>", and goes no further: Qt's event
// loop never sees it. Any other exception propagates.
//
//   bool handled = false;
//   if (!chatguard::RunGuarded(this, event->type(), [&] { handled = QTextEdit::event(event); }))
//     return true;
//
// GUI thread only.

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

}  // namespace quarv::chatguard
