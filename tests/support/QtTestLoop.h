#pragma once

// The offscreen application of Qt test programs and waiting on its event
// loop for a condition, with a generous limit instead of fixed sleeps.

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace palvotest {

inline QApplication* EnsureQtApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int argc = 1;
  static char name[] = "palvo-test";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

// Runs the event loop until the condition holds; false after the limit.
// The loop sleeps while no event comes, so that a waiting test leaves the
// cores to the peers it waits for; a short timer wakes it to look again, for
// conditions that another thread or process makes true without an event.
inline bool ProcessUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  QTimer tick;
  tick.start(5);
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the posted events and deletions (closings that free a form) a few
// rounds, so that what they post in turn runs too.
inline void SettlePosted() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The top-level windows of class T.
template <class T>
QList<T*> OpenForms() {
  QList<T*> forms;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<T*>(widget)) forms << form;
  }
  return forms;
}

}  // namespace palvotest
