// The chat window's own frame under a real window manager (Xvfb with
// openbox, X11 only): dragging its caption moves it, dragging its right
// edge resizes it, and a maximised
// window fills the work area of its monitor and fits its side panel again
// when restored.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QtTestLoop.h"
#include "XSessionSuite.h"
#include "quarv/BaseFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/User.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv {
namespace {

using palvotest::ProcessUntil;

constexpr int64_t kMeId = 5999999999;
constexpr int64_t kBobId = 5000000001;

// How long one step of a drag waits for the program to see it.
constexpr int kStepLimitMs = 5 * 1000;

// Where the program last saw the pointer, and whether it saw a press.
class TPointerWatch : public QObject {
 public:
  TPointerWatch() { qApp->installEventFilter(this); }
  ~TPointerWatch() override { qApp->removeEventFilter(this); }
  QPoint last;
  bool pressed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
      last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      if (event->type() == QEvent::MouseButtonPress) pressed = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

class ChatWindowX11Test : public palvotest::XSessionSuite<1280, 1024> {
 protected:
  void SetUp() override {
    palvotest::EnsureQtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_services = std::make_unique<TGuiServicesScope>();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_bus);
    // A guest's login: me and a user database in memory, no files.
    m_app->SetGuestMode(1);
    TImMeLoginResultMsg login;
    login.UserID = kMeId;
    login.Status = 1;
    m_bus.Send(login);
    auto user = std::make_unique<TUser>();
    user->SetUserID(kBobId);
    user->BaseInfo().Nickname = QStringLiteral("Bob");
    std::unique_ptr<TQuarvBase> base = std::move(user);
    m_bob = static_cast<TUser*>(m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base)));
    m_form.reset(CreateForm<TIMPrivateChatForm>(m_bob));
    m_form->show();
    ASSERT_TRUE(
        ProcessUntil([this] { return m_form->windowHandle() && m_form->windowHandle()->isExposed(); }));
    m_window = WindowId();
    ASSERT_FALSE(m_window.empty());
    // Input goes to a window the window manager has taken in and activated.
    ASSERT_TRUE(Session().Activate(m_window));
    ASSERT_TRUE(ProcessUntil([this] { return m_form->isActiveWindow(); }));
  }

  void TearDown() override {
    m_form.reset();
    m_app.reset();
    m_services.reset();
  }

  // A drag through points of the window. xdotool runs while the GUI thread
  // waits, so each step waits until the program has seen the pointer there
  // (or the window manager has taken the pointer over and the window
  // changed): the move or resize loop starts only once the program saw the
  // pointer past the drag distance with the button down.
  bool Drag(const std::vector<QPoint>& points) const {
    const QRect before = XRect();
    const QPoint origin = before.topLeft();
    TPointerWatch watch;
    auto moveTo = [&](const QPoint& at) {
      const QPoint global = origin + at;
      if (!Session().Xdotool({"mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y())}))
        return false;
      ProcessUntil([&] { return watch.last == global || XRect() != before; }, kStepLimitMs);
      return true;
    };
    // From elsewhere: a pointer already at the start sends no motion.
    if (!Session().Xdotool({"mousemove", "0", "0"}) || !moveTo(points.front())) return false;
    if (!Session().Xdotool({"mousedown", "1"})) return false;
    if (!ProcessUntil([&] { return watch.pressed; }, kStepLimitMs)) return false;
    for (size_t i = 1; i < points.size(); ++i)
      if (!moveTo(points[i])) return false;
    return Session().Xdotool({"mouseup", "1"});
  }

  // Where the X server has the window (Qt's own idea of an undecorated
  // window's place can lag behind the window manager's reparenting).
  QRect XRect() const {
    std::string out;
    Session().Output({"xdotool", "getwindowgeometry", "--shell", m_window}, &out);
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h);
    return QRect(x, y, w, h);
  }

  std::string WindowId() const {
    std::string out;
    Session().Output({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Bob$"}, &out);
    return out.substr(0, out.find('\n'));
  }

  TQMsgMonitor m_bus;
  std::unique_ptr<TGuiServicesScope> m_services;
  std::unique_ptr<TPalvoApp> m_app;
  TUser* m_bob = nullptr;
  std::unique_ptr<TIMPrivateChatForm> m_form;
  std::string m_window;
};

// The press on the caption is told by its own position, not by where Qt
// last heard the window was (that can lag behind the window manager's
// place and made the press a resize of the right edge, which took the
// pointer away from the program); the move follows the pointer, never
// jumping by that difference.
TEST_F(ChatWindowX11Test, DraggingTheCaptionMovesTheWindow) {
  const QRect start = XRect();
  ASSERT_TRUE(Drag({{200, 15}, {203, 17}, {210, 20}, {230, 30}, {260, 45}, {300, 65}}));
  QRect now;
  EXPECT_TRUE(ProcessUntil([&] {
    now = XRect();
    return now.left() >= start.left() + 60 && now.top() >= start.top() + 30;
  })) << now.x()
      << "," << now.y() << " from " << start.x() << "," << start.y();
  EXPECT_LE(now.left(), start.left() + 100);
  EXPECT_LE(now.top(), start.top() + 50);
  EXPECT_EQ(now.size(), start.size());
}

TEST_F(ChatWindowX11Test, DraggingTheRightEdgeResizesTheWindow) {
  const QRect start = XRect();
  const int x = m_form->width() - 1;
  ASSERT_TRUE(Drag({{x, 200}, {x + 5, 200}, {x + 15, 200}, {x + 40, 200}, {x + 80, 200}, {x + 120, 200}}));
  QRect now;
  EXPECT_TRUE(ProcessUntil([&] {
    now = XRect();
    return now.width() >= start.width() + 100 && now.left() == start.left();
  })) << now.width()
      << " from " << start.width();
  // The drag may still be under way when the width first passes the mark:
  // Qt's width is compared with where the X server has the window now.
  EXPECT_TRUE(ProcessUntil([&] {
    now = XRect();
    return m_form->width() == now.width();
  })) << m_form->width()
      << " against " << now.width();
}

TEST_F(ChatWindowX11Test, MaximisedFillsTheWorkArea) {
  m_form->ToggleMaximize();
  const QRect work = m_form->screen()->availableGeometry();
  QRect now;
  EXPECT_TRUE(ProcessUntil([&] {
    now = XRect();
    return m_form->isMaximized() && now == work;
  })) << now.x()
      << "," << now.y() << " " << now.width() << "x" << now.height();
  // Restored, it fits its side panel again.
  m_form->ToggleMaximize();
  EXPECT_TRUE(ProcessUntil([&] { return !m_form->isMaximized() && XRect().width() == 531; }))
      << XRect().width();
}

}  // namespace
}  // namespace quarv
