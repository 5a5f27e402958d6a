// The conference window under a real window manager (Xvfb with openbox,
// X11 only): full screen covers the screen with the middle area and Esc
// brings the title bar back within the window's bounds; Alt+F4 asks the
// question, and its No keeps the window.

#include <QImage>

#include "ConfTest.h"
#include "XSession.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv::conftest {
namespace {

using palvotest::ProcessUntil;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class ConfWindowX11Test : public ConfTest {
 protected:
  static std::unique_ptr<palvotest::XSession>& SessionPtr() {
    static std::unique_ptr<palvotest::XSession> session;
    return session;
  }
  static palvotest::XSession& Session() { return *SessionPtr(); }
  // The X server and its window manager come before the application.
  static void SetUpTestSuite() {
    SessionPtr() = std::make_unique<palvotest::XSession>(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(Session().Ready()) << Session().Error();
    ASSERT_TRUE(Session().StartWindowManager()) << Session().Error();
    setenv("DISPLAY", Session().Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ConfTest::SetUpTestSuite();
  }

  // The window's place on the screen as the X server has it: x, y, width, height.
  static QRect ServerGeometry(const std::string& window) {
    std::string out;
    Session().Output({"xwininfo", "-id", window}, &out);
    auto value = [&](const std::string& key) {
      const std::string::size_type at = out.find(key);
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
    };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
  }
  // The colour of the screen at a point, through ImageMagick's import.
  static QColor ScreenPixel(const QPoint& at) {
    const std::string file = qEnvironmentVariable("PALVO_SCREENSHOT_DIR").toStdString() + "/x11-screen.png";
    if (!Session().Screenshot("root", file)) return {};
    return QImage(QString::fromStdString(file)).pixelColor(at);
  }
  TConfMainForm* ShownWindow(std::string& id) {
    TConfMainForm* form = OpenWindow();
    CloseQuestions();
    if (!ProcessUntil([&] { return !Session().FindWindows(kSubject.toStdString()).empty(); })) return nullptr;
    id = Session().FindWindows(kSubject.toStdString()).front();
    return form;
  }
};

TEST_F(ConfWindowX11Test, FullScreenCoversTheScreenAndEscBringsTheWindowBack) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  std::string id;
  TConfMainForm* form = ShownWindow(id);
  ASSERT_NE(form, nullptr);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(ProcessUntil([&] { return ServerGeometry(id) == available; })) << id;
  // The title bar lies along the top.
  const QPoint top(kScreenWidth / 2, TConfMainForm::kTitleBarHeight / 2);
  const QColor titleBar = form->pnlTitleBar->grab().toImage().pixelColor(kScreenWidth / 2 - 60, 20);
  ASSERT_TRUE(ProcessUntil([&] { return ScreenPixel(top) == titleBar; }));
  EXPECT_TRUE(Session().Screenshot(
      id, qEnvironmentVariable("PALVO_SCREENSHOT_DIR").toStdString() + "/x11-window-Default-zh_cn.png"));

  SetLayout(LayoutValue(cmleStandardFullScreen));
  EXPECT_TRUE(ProcessUntil([&] { return ServerGeometry(id) == QRect(0, 0, kScreenWidth, kScreenHeight); }))
      << ServerGeometry(id).width();
  // The middle area covers the title bar.
  EXPECT_TRUE(ProcessUntil([&] { return ScreenPixel(top) != titleBar; }));

  ASSERT_TRUE(Session().Activate(id));
  ASSERT_TRUE(Session().Key({"Escape"}));
  EXPECT_TRUE(ProcessUntil([&] { return !form->FullScreen(); }));
  EXPECT_EQ(Conf()->Layout().MainLayout, cmleStandard);
  EXPECT_TRUE(ProcessUntil([&] { return ServerGeometry(id) == available; }));
  EXPECT_TRUE(ProcessUntil([&] { return ScreenPixel(top) == titleBar; }));
}

TEST_F(ConfWindowX11Test, AltF4AsksAndNoKeepsTheWindow) {
  std::string id;
  TConfMainForm* form = ShownWindow(id);
  ASSERT_NE(form, nullptr);
  confirmAnswer = QMessageBox::No;
  ASSERT_TRUE(Session().Activate(id));
  ASSERT_TRUE(Session().Key({"alt+F4"}));
  ASSERT_TRUE(ProcessUntil([&] { return !boxes.isEmpty(); }));
  EXPECT_EQ(boxes, QStringList{ConfStr().MsgConfirmLeaveConf});
  QCoreApplication::processEvents();
  EXPECT_EQ(TConfMainForm::GetConfMainForm(), form);
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace quarv::conftest
