// Bringing a window forward inside the desktop: under an X server of the
// test's own (Xvfb, no window manager) a minimised window comes back and is
// activated, and a window wider than the desktop keeps its right edge on
// the desktop's. The desktop of two monitors side by side is checked in a
// child (this program again) on Qt's offscreen platform with two screens,
// which the X server of the test cannot offer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "OffscreenScreens.h"
#include "QtTestLoop.h"
#include "XSession.h"
#include "quarv/PalvoFormfn.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv {
namespace {

using palvotest::ProcessUntil;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

class FormPlacementX11Test : public ::testing::Test {
 protected:
  // The X server comes before the application: the fixture makes it.
  static void SetUpTestSuite() {
    static palvotest::XSession* session = new palvotest::XSession(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(session->Ready()) << session->Error();
    setenv("DISPLAY", session->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    palvotest::EnsureQtApp();
  }
};

TEST_F(FormPlacementX11Test, MinimisedWindowComesBackInsideTheDesktopAndIsActivated) {
  QWidget other;
  other.setGeometry(10, 10, 100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == &other; }));

  QWidget form;
  form.setGeometry(500, 400, 300, 200);  // partly below and right of the screen
  form.showMinimized();
  // Without a window manager the server maps it all the same: once exposed,
  // the platform has reported the minimised state.
  ASSERT_TRUE(
      ProcessUntil([&] { return form.windowHandle() != nullptr && form.windowHandle()->isExposed(); }));
  ASSERT_TRUE(form.isMinimized());
  TPalvoFormfn::ShowAndActivate(&form);
  EXPECT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == &form; }));
  EXPECT_FALSE(form.isMinimized());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(ProcessUntil([&] { return form.frameGeometry().topLeft() == QPoint(340, 280); }))
      << form.frameGeometry().x() << "," << form.frameGeometry().y();
}

TEST_F(FormPlacementX11Test, WindowWiderThanTheDesktopKeepsItsRightEdgeOnTheDesktops) {
  QWidget form;
  form.setGeometry(100, 50, 900, 200);
  form.show();
  TPalvoFormfn::ShowAndActivate(&form);
  EXPECT_TRUE(ProcessUntil([&] { return form.frameGeometry().right() + 1 == kScreenWidth; }))
      << form.frameGeometry().x();
  EXPECT_EQ(form.frameGeometry().left(), kScreenWidth - 900);
}

// Two monitors of 640 x 480 side by side: the desktop is their union.
TEST(FormPlacementMonitors, TheDesktopIsTheUnionOfTheMonitors) {
  palvotest::EnsureQtApp();
  EXPECT_EQ(palvotest::RunOnOffscreenScreens(
                R"([{"name": "left", "x": 0, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "dpr": 1},
                    {"name": "right", "x": 640, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "dpr": 1}])",
                QStringLiteral("PALVO_MONITORS_CHILD"), QStringLiteral("FormPlacementMonitorsChild.*")),
            "");
}

// The child of the test above; skipped unless started by it.
TEST(FormPlacementMonitorsChild, PlacesInsideTheUnion) {
  if (qEnvironmentVariableIsEmpty("PALVO_MONITORS_CHILD"))
    GTEST_SKIP() << "started by the monitors test only";
  palvotest::EnsureQtApp();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  struct Case {
    QRect before;
    QPoint after;
  };
  const Case cases[] = {
      {{900, 100, 300, 200}, {900, 100}},   // on the right monitor: stays
      {{500, 100, 300, 200}, {500, 100}},   // across both: stays
      {{1200, 400, 300, 200}, {980, 280}},  // off the right monitor's corner
      {{-50, -20, 300, 200}, {0, 0}},       // left of and above the desktop
      {{100, 0, 1500, 200}, {-220, 0}},     // wider than the desktop
  };
  for (const Case& c : cases) {
    QWidget form;
    form.setGeometry(c.before);
    TPalvoFormfn::ShowAndActivate(&form);
    EXPECT_TRUE(ProcessUntil([&] { return form.frameGeometry().topLeft() == c.after; }))
        << c.before.x() << "," << c.before.y() << " -> " << form.frameGeometry().x() << ","
        << form.frameGeometry().y();
  }
  // Centred on the monitor given, else on the primary one.
  QWidget centred;
  centred.resize(200, 100);
  TPalvoFormfn::CenterForm(&centred, QGuiApplication::screens().at(1));
  EXPECT_EQ(centred.pos(), QPoint(640 + 220, 190));
  TPalvoFormfn::CenterForm(&centred);
  EXPECT_EQ(centred.pos(), QPoint(220, 190));
}

}  // namespace
}  // namespace quarv
