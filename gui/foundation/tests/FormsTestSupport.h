#pragma once

// Helpers of the forms' tests: one offscreen application with two screens,
// mouse input through the window system (so that modality applies), and
// flushing of deferred deletes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <ostream>

#include "QStringPrinter.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << '(' << r.x() << ", " << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
QT_END_NAMESPACE

namespace quarv::test {

// The first screen is the primary one; the second stands to its right.
inline const QRect kScreenOne(0, 0, 1024, 768);
inline const QRect kScreenTwo(1024, 0, 1280, 1024);

// The offscreen platform reads its screens from a file named in QT_QPA_PLATFORM.
inline QApplication* EnsureFormsApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/palvo-screens-XXXXXX.json"));
    if (config.open()) {
      config.write(R"({ "synchronousWindowSystemEvents": true, "windowFrameMargins": false,
        "screens": [
          {"name": "one", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
          {"name": "two", "x": 1024, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
        ] })");
      config.flush();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    }
  }
  static int argc = 1;
  static char name[] = "GuiForms_test";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

inline QScreen* ScreenAt(const QRect& geometry) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry() == geometry) return screen;
  }
  return nullptr;
}

// The application and both screens are there, or the test is skipped.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureFormsApp();
    if (!ScreenAt(kScreenOne) || !ScreenAt(kScreenTwo)) GTEST_SKIP() << "the platform has not two screens";
  }
  void TearDown() override { FlushDeletes(); }

  static void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

// Mouse input through the window system, at a point of a widget.
inline QPoint InWindow(QWidget* widget, const QPoint& local) {
  return widget->mapTo(widget->window(), local);
}
inline void Click(QWidget* widget, const QPoint& local = QPoint(5, 5),
                  Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, local));
}
inline void Press(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mousePress(widget->window()->windowHandle(), button, {}, InWindow(widget, local));
}
inline void MoveTo(QWidget* widget, const QPoint& local) {
  QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, local));
}
inline void Release(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseRelease(widget->window()->windowHandle(), button, {}, InWindow(widget, local));
}
// Presses at a point of the widget, moves the mouse by the delta on the
// screen and releases it there, wherever the window went meanwhile.
inline void Drag(QWidget* widget, const QPoint& local, const QPoint& delta,
                 Qt::MouseButton button = Qt::LeftButton) {
  const QPoint end = widget->mapToGlobal(local) + delta;
  Press(widget, local, button);
  QTest::mouseMove(widget->window()->windowHandle(), widget->window()->mapFromGlobal(end));
  QTest::mouseRelease(widget->window()->windowHandle(), button, {}, widget->window()->mapFromGlobal(end));
}

}  // namespace quarv::test
