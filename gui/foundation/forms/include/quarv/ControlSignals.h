#pragma once

// The notifications of a control class that cannot declare signals itself
// (a class template such as the movable controls): the control holds one
// and emits through it; receivers connect to it like to any signal.
//
// GUI thread only.

#include <QMetaMethod>
#include <QObject>
#include <QPainter>

class QMouseEvent;

namespace quarv {

class TControlSignals : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Whether anything listens to Click: a control without listeners may
  // behave as if it had no click handler.
  bool HasClickReceivers() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TControlSignals::Click));
  }
  bool HasPaintReceivers() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TControlSignals::Paint));
  }

 Q_SIGNALS:
  void Click();
  void MouseDown(QMouseEvent* event);
  // Receivers paint on the control (connect them directly).
  void Paint(QPainter& painter);
};

}  // namespace quarv
