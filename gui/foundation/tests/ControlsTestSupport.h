#pragma once

// Helpers of the controls' tests: a shown top-level host, grabbed pictures
// and direct mouse input.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "DrawingTestSupport.h"

namespace quarv::test {

inline QRgb PixelAt(QWidget* widget, int x, int y) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

// A test with the Default skin in a fresh shipped-data folder and a host window.
class ControlsTest : public ShippedDataTest {
 protected:
  void SetUp() override {
    ShippedDataTest::SetUp();
    CopyShippedSkin(QStringLiteral("Default"));
    m_host = std::make_unique<QWidget>();
    m_host->setGeometry(200, 200, 400, 300);
  }
  void TearDown() override {
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShippedDataTest::TearDown();
  }
  QWidget* Host() const { return m_host.get(); }
  void ShowHost() {
    m_host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    // The mouse rests where no control of the tests lies.
    QTest::mouseMove(m_host.get(), QPoint(m_host->width() - 1, m_host->height() - 1));
  }
  std::unique_ptr<QWidget> m_host;
};

}  // namespace quarv::test
