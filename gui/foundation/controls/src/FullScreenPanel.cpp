/*
 * Wraps a widget class so that it ignores close requests while it is a top-level window, yet
 * closes normally when embedded.
 */
#include "quarv/FullScreenPanel.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace quarv {

template <class Base>
void TFullScreenPanel<Base>::closeEvent(QCloseEvent* event) {
  if (this->isWindow()) {
    event->ignore();
    return;
  }
  Base::closeEvent(event);
}

template <class Base>
void TFullScreenPanel<Base>::changeEvent(QEvent* event) {
  Base::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !this->isWindow()) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (this->windowState() != change->oldState()) {
    const Qt::WindowStates old = change->oldState();
    QTimer::singleShot(0, this, [this, old] { this->setWindowState(old); });
  }
}

// The member bodies live in this source file, so each further base class needs its own
// instantiation here to link.
template class TFullScreenPanel<QFrame>;

}  // namespace quarv
