#pragma once

// Helpers of the owner-drawn list and tree tests: a shown offscreen
// control, mouse and wheel input straight to its viewport, pixel probes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "TestSupport.h"
#include "quarv/BaseDrawListBox.h"

namespace quarv::test {

// The application exists before any widget member of a fixture.
class GuiListsTest : public ::testing::Test {
 protected:
  GuiListsTest() { EnsureApp(); }
};

// Shows the control at the given client size (no border, no bar yet).
inline void ShowAt(TWideCustomControl& control, int width, int height) {
  control.resize(width, height);
  control.show();
  QCoreApplication::processEvents();
  control.Resize();
}

inline void Wheel(TWideCustomControl& control, int deltaY) {
  const QPointF at(5, 5);
  QWheelEvent event(at, control.viewport()->mapToGlobal(at), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(control.viewport(), &event);
}

inline void Press(TWideCustomControl& control, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mousePress(control.viewport(), button, modifiers, at);
}

inline void ClickAt(TWideCustomControl& control, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mouseClick(control.viewport(), button, modifiers, at);
}

inline void MoveTo(TWideCustomControl& control, const QPoint& at) {
  QTest::mouseMove(control.viewport(), at);
}

inline QImage Grab(TWideCustomControl& control) {
  return control.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline void SaveScreenshot(const QImage& image, const QString& name) {
  const QString dir =
      QFileInfo(qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/..")).canonicalFilePath() +
      QStringLiteral("/screenshots/GuiLists");
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

}  // namespace quarv::test
