// The snapshot tool under Xvfb (X11 only): the screen's picture holds a test
// window painted with a known pattern; a drag with xdotool up and to the
// left gives the rectangle of the same drag down and to the right, with
// that part of the picture; a click leaves the tool open; the right button
// cancels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <string>

#include "QtTestLoop.h"
#include "XSession.h"
#include "quarv/GuiServices.h"
#include "quarv/SnapshotFrm.h"

namespace quarv {
namespace snapshotx11 {

using palvotest::ProcessUntil;

constexpr int kToolStepLimitMs = 5 * 1000;
const QPoint kPatternAt(100, 120);

// Whether the program saw a button released.
class TReleaseWatch : public QObject {
 public:
  TReleaseWatch() { qApp->installEventFilter(this); }
  ~TReleaseWatch() override { qApp->removeEventFilter(this); }
  bool released = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) released = true;
    return QObject::eventFilter(watched, event);
  }
};

// A borderless window at a fixed place, painted with a pattern: each
// pixel's red is x, its green y (mod 256).
class TPatternWindow : public QWidget {
 public:
  TPatternWindow() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    setGeometry(QRect(kPatternAt, QSize(300, 200)));
  }
  static QRgb At(int x, int y) { return qRgb(x % 256, y % 256, 90); }
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) image.setPixel(x, y, At(x, y));
    QPainter(this).drawImage(0, 0, image);
    painted = true;
  }
};

class SnapshotX11Test : public ::testing::Test {
 protected:
  static std::unique_ptr<palvotest::XSession>& SessionPtr() {
    static std::unique_ptr<palvotest::XSession> session;
    return session;
  }
  static palvotest::XSession& Session() { return *SessionPtr(); }
  static void SetUpTestSuite() {
    // A server of this suite's own: the application is made for its display.
    delete qApp;
    SessionPtr() = std::make_unique<palvotest::XSession>(1024, 768);
    ASSERT_TRUE(Session().Ready()) << Session().Error();
    ASSERT_TRUE(Session().StartWindowManager()) << Session().Error();
    setenv("DISPLAY", Session().Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  static void TearDownTestSuite() {
    delete qApp;
    SessionPtr().reset();
  }

  void SetUp() override {
    palvotest::EnsureQtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_services = std::make_unique<TGuiServicesScope>();
    m_pattern = std::make_unique<TPatternWindow>();
    ASSERT_TRUE(ShowPattern());
  }

  // Shows the pattern window; true once a capture holds its pixels.
  bool ShowPattern() {
    m_pattern->painted = false;
    m_pattern->show();
    return ProcessUntil([this] {
             return m_pattern->windowHandle() && m_pattern->windowHandle()->isExposed() && m_pattern->painted;
           }) &&
           ProcessUntil([] {
             QImage picture;
             return TSnapshotForm::CaptureScreen(QGuiApplication::primaryScreen(), picture) &&
                    picture.pixel(kPatternAt + QPoint(7, 9)) == TPatternWindow::At(7, 9);
           });
  }

  void TearDown() override {
    m_pattern.reset();
    m_services.reset();
  }

  static bool MoveTo(const QPoint& at) {
    return Session().Xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
  }

  // Runs the tool; while its modal loop runs, the steps drive it once it
  // shows. The pattern window (above every managed window) goes first: the
  // tool's frozen picture holds it. A tool the steps left open is closed,
  // so that a fault fails the test instead of hanging it.
  bool RunTool(const std::function<void()>& steps, QImage& result) {
    if (m_pattern->isHidden() && !ShowPattern()) return false;
    QTimer::singleShot(0, [this, steps] {
      TSnapshotForm* form = nullptr;
      const bool shown = ProcessUntil([&form] {
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (auto* tool = qobject_cast<TSnapshotForm*>(widget);
              tool != nullptr && tool->windowHandle() != nullptr && tool->windowHandle()->isExposed())
            form = tool;
        return form != nullptr;
      });
      m_pattern->hide();
      if (shown) steps();
      const QPointer<TSnapshotForm> tool(form);
      // The tool's loop ends once these steps return: its result says it is done.
      if (!ProcessUntil([&tool] { return tool.isNull() || tool->ModalResult() != mrNone; },
                        kToolStepLimitMs)) {
        ADD_FAILURE() << "the tool stayed open";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        if (tool) QCoreApplication::sendEvent(tool.data(), &escape);
      }
    });
    return TSnapshotForm::Execute(nullptr, QGuiApplication::primaryScreen(), result);
  }

  static void DragWithXdotool(const QPoint& from, const QPoint& to) {
    // From elsewhere: a pointer already at the start sends no motion to wait for.
    ASSERT_TRUE(Session().Xdotool({"mousemove", "0", "0"}));
    ASSERT_TRUE(MoveTo(from));
    ASSERT_TRUE(Session().Xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(MoveTo(from + (to - from) * step / 4));
    ASSERT_TRUE(Session().Xdotool({"mouseup", "1"}));
  }

  std::unique_ptr<TGuiServicesScope> m_services;
  std::unique_ptr<TPatternWindow> m_pattern;
};

TEST_F(SnapshotX11Test, CaptureHoldsTheWindowsPattern) {
  QImage picture;
  ASSERT_TRUE(TSnapshotForm::CaptureScreen(QGuiApplication::primaryScreen(), picture));
  EXPECT_EQ(picture.size(), QGuiApplication::primaryScreen()->geometry().size());
  for (const QPoint& inside : {QPoint(0, 0), QPoint(150, 80), QPoint(299, 199)})
    EXPECT_EQ(picture.pixel(kPatternAt + inside), TPatternWindow::At(inside.x(), inside.y()));
  QImage desktop;
  ASSERT_TRUE(TSnapshotForm::CaptureScreen(nullptr, desktop));
  EXPECT_EQ(desktop.pixel(kPatternAt + QPoint(20, 30)), TPatternWindow::At(20, 30));
}

TEST_F(SnapshotX11Test, DragsInBothDirectionsGiveTheSameRectangle) {
  const QPoint a = kPatternAt + QPoint(40, 30);
  const QPoint b = kPatternAt + QPoint(160, 110);
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    QImage result;
    ASSERT_TRUE(RunTool([from = from, to = to] { DragWithXdotool(from, to); }, result));
    ASSERT_EQ(result.size(), QSize(120, 80));
    EXPECT_EQ(result.pixel(0, 0), TPatternWindow::At(40, 30));
    EXPECT_EQ(result.pixel(119, 79), TPatternWindow::At(159, 109));
  }
}

TEST_F(SnapshotX11Test, AClickLeavesItOpenAndTheRightButtonCancels) {
  QImage result = QImage(QSize(3, 3), QImage::Format_RGB32);
  const bool ok = RunTool(
      [] {
        const QPoint at = kPatternAt + QPoint(50, 50);
        ASSERT_TRUE(Session().Xdotool({"mousemove", "0", "0"}));
        ASSERT_TRUE(MoveTo(at));
        TReleaseWatch watch;
        ASSERT_TRUE(Session().Xdotool({"click", "1"}));
        // Still open once the tool has seen the click.
        ASSERT_TRUE(ProcessUntil([&watch] { return watch.released; }, kToolStepLimitMs));
        QCoreApplication::processEvents();
        bool open = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (auto* tool = qobject_cast<TSnapshotForm*>(widget);
              tool != nullptr && tool->ModalResult() == mrNone)
            open = true;
        EXPECT_TRUE(open);
        ASSERT_TRUE(Session().Xdotool({"click", "3"}));
      },
      result);
  EXPECT_FALSE(ok);
  EXPECT_EQ(result.size(), QSize(3, 3));
}

}  // namespace snapshotx11
}  // namespace quarv
