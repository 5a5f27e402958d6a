#pragma once

// Acting on a window that a modal loop shows: the action runs on the first
// visible top-level window of class T once it shows (the dialog's own loop
// runs meanwhile).
//
// GUI thread only.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace palvotest {

template <class T>
void WhenShown(std::function<void(T*)> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<T*>(window); form != nullptr && form->isVisible()) {
        timer->stop();
        timer->deleteLater();
        action(form);
        return;
      }
    }
  });
  timer->start();
}

}  // namespace palvotest
