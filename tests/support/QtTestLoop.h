#pragma once

// The offscreen application of Qt test programs and waiting on its event
// loop for a condition, with a generous limit instead of fixed sleeps.

#include <QApplication>
#include <QElapsedTimer>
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
inline bool ProcessUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace palvotest
