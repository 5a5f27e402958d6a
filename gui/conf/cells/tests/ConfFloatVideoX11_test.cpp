// The floating video window under a real window manager (Xvfb with
// openbox): a press on its right border, a move and a release with real
// pointer events resize it through the window system; it gets wider by
// the move and keeps its left edge.

#include <memory>

#include "ConfTest.h"
#include "XSession.h"
#include "quarv/ConfFloatVideoFrm.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/UIQCmds.h"

namespace quarv::conftest {
namespace {

// Calls back when the watched object gets an event of the type.
class TEventSpy : public QObject {
 public:
  TEventSpy(QObject* watched, QEvent::Type type, std::function<void()> seen)
      : m_type(type), m_seen(std::move(seen)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) m_seen();
    return false;
  }

 private:
  QEvent::Type m_type;
  std::function<void()> m_seen;
};

constexpr int kFloatScreenWidth = 1280;
constexpr int kFloatScreenHeight = 1024;

class ConfFloatVideoX11Test : public ConfTest {
 protected:
  static std::unique_ptr<palvotest::XSession>& SessionPtr() {
    static std::unique_ptr<palvotest::XSession> session;
    return session;
  }
  static palvotest::XSession& Session() { return *SessionPtr(); }
  static void SetUpTestSuite() {
    SessionPtr() = std::make_unique<palvotest::XSession>(kFloatScreenWidth, kFloatScreenHeight);
    ASSERT_TRUE(Session().Ready()) << Session().Error();
    ASSERT_TRUE(Session().StartWindowManager()) << Session().Error();
    setenv("DISPLAY", Session().Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ConfTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() { SessionPtr().reset(); }
};

TEST_F(ConfFloatVideoX11Test, TheRightBorderResizesTheWindowWithRealPointerEvents) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TConf conf;
  conf.ConfID = kConfId;
  conf.ChairUserID = kMyId;
  m_app->Conf().SetConf(&conf);
  QObject owner;
  m_app->Bus().AddListener<TUIConfQueryVideoPositionCmd>(
      &owner, [](TUIConfQueryVideoPositionCmd& q) { q.Return = cvpVideoList; });
  TFadexVideoDevice device;
  device.id = QStringLiteral("bob-cam");
  device.videotype = 1;
  auto* cell = CreateFrame<TConfVideoFrame>(nullptr, 1);
  cell->AssignDevice(device, kBobId);
  cell->MakeFloating(QRect(200, 200, 400, 300));
  TConfFloatVideoForm* window = cell->FloatingWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(
      palvotest::ProcessUntil([&] { return window->isVisible() && window->geometry().width() == 400; }));
  const QRect before = window->geometry();
  const int y = before.top() + before.height() / 2;
  const int x = before.left() + before.width() - 1;
  ASSERT_TRUE(Session().Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
  QCoreApplication::processEvents();
  // The press reaches the border panel, which hands the resize to the
  // window manager.
  bool pressed = false;
  TEventSpy spy(window->pnlVideoFrame, QEvent::MouseButtonPress, [&] { pressed = true; });
  ASSERT_TRUE(Session().Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return pressed; }));
  // The window manager takes the pointer a moment after the request: a
  // move before that is moved again until the window follows.
  for (int attempt = 0; attempt < 20 && window->geometry().width() == before.width(); ++attempt) {
    ASSERT_TRUE(Session().Xdotool({"mousemove", std::to_string(x + 79 + attempt % 2), std::to_string(y)}));
    palvotest::ProcessUntil([&] { return window->geometry().width() != before.width(); }, 500);
  }
  ASSERT_TRUE(Session().Xdotool({"mousemove", std::to_string(x + 80), std::to_string(y)}));
  palvotest::ProcessUntil([&] { return window->geometry().width() == before.width() + 80; });
  ASSERT_TRUE(Session().Xdotool({"mouseup", "1"}));
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return window->geometry().width() == before.width() + 80; }))
      << window->geometry().width();
  EXPECT_EQ(window->geometry().left(), before.left());
  EXPECT_EQ(window->geometry().height(), before.height());
  delete cell;
  QCoreApplication::sendPostedEvents(nullptr, 0);
  m_app->Conf().SetConf(nullptr);
}

}  // namespace
}  // namespace quarv::conftest
