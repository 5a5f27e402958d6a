// The host's replay under Xvfb with openbox, through XTest, against a
// window of a child process that prints the input it gets: moves, clicks
// and keys arrive where the records say, with the whole desktop shared and
// with the child's process shared; a record over another process's window,
// or a key while another process's window is active, does not arrive; a
// share of the second monitor adds that monitor's origin.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <memory>
#include <sstream>

#include "QtTestLoop.h"
#include "XSession.h"
#include "desktop/InputInjector.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareView.h"
#include "quarv/FadexMisc.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "X11TestWindows.h"

namespace quarv {
namespace {

// Where the child's window is asked to be, and its size.
constexpr int kLeft = 200;
constexpr int kTop = 150;
constexpr int kWidth = 300;
constexpr int kHeight = 200;

class AppShareReplayX11Test : public ::testing::Test {
 protected:
  static std::unique_ptr<palvotest::XSession>& SessionPtr() {
    static std::unique_ptr<palvotest::XSession> session;
    return session;
  }
  static palvotest::XSession& Session() { return *SessionPtr(); }
  static void SetUpTestSuite() {
    SessionPtr() = std::make_unique<palvotest::XSession>(1024, 768);
    ASSERT_TRUE(Session().Ready()) << Session().Error();
    ASSERT_TRUE(Session().StartWindowManager()) << Session().Error();
    setenv("DISPLAY", Session().Display().c_str(), 1);
  }
  static void TearDownTestSuite() { SessionPtr().reset(); }

  void SetUp() override {
    palvotest::EnsureQtApp();
    m_services = std::make_unique<TGuiServicesScope>();
    m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{}, &m_bus);
    m_injector = palvo::desktop::CreateInputInjector();
    ASSERT_TRUE(m_injector->Available());
    const auto [pid, fd] = Session().StartEventWindow(kLeft, kTop, kWidth, kHeight, 0x3366cc);
    ASSERT_GT(pid, 0) << Session().Error();
    m_child = pid;
    m_events = fd;
    const std::vector<std::string> ids = Session().FindWindows("palvo colour window", pid);
    ASSERT_EQ(ids.size(), 1u);
    m_window = static_cast<Window>(std::stoul(ids.front()));
    m_x = std::make_unique<palvotest::X11TestWindows>(Session().Display());
    // The window manager's frame moves the window: its real place.
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(m_x->display(), m_window, DefaultRootWindow(m_x->display()), 0, 0,
                                      &m_origin.rx(), &m_origin.ry(), &child));
  }

  void TearDown() override {
    if (m_injector) m_injector->ReleaseAll();
    m_x.reset();
    if (m_events >= 0) close(m_events);
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      waitpid(m_child, nullptr, 0);
    }
    m_app.reset();
    m_services.reset();
  }

  bool Replay(int msg, int wParam, QPoint point) {
    TFadexAppShareControlData data;
    data.Msg = msg;
    data.WParam = wParam;
    data.LParam =
        static_cast<int>((static_cast<uint32_t>(point.y()) << 16) | static_cast<uint32_t>(point.x()));
    return TAppShareView::ReplayControlData(data, m_app->AppShare(), *m_injector);
  }
  // The child's next line about a button or a key; moves are skipped.
  std::string NextInput() {
    for (;;) {
      const std::string line = palvotest::XSession::ReadLine(m_events);
      if (line.rfind("motion", 0) != 0) return line;
    }
  }
  // "press 1 x y rx ry" for a point of the child's window.
  std::string Press(int button, QPoint inWindow) const {
    std::ostringstream out;
    out << "press " << button << ' ' << inWindow.x() << ' ' << inWindow.y() << ' '
        << m_origin.x() + inWindow.x() << ' ' << m_origin.y() + inWindow.y();
    return out.str();
  }
  void Activate(Window w) { ASSERT_TRUE(Session().Activate(std::to_string(w))); }

  TQMsgMonitor m_bus;
  std::unique_ptr<TGuiServicesScope> m_services;
  std::unique_ptr<TPalvoApp> m_app;
  std::unique_ptr<palvo::desktop::InputInjector> m_injector;
  pid_t m_child = -1;
  int m_events = -1;
  Window m_window = 0;
  QPoint m_origin;
  std::unique_ptr<palvotest::X11TestWindows> m_x;
};

TEST_F(AppShareReplayX11Test, ClicksAndKeysReachTheSharedProcessOnly) {
  TAppShareObject& share = m_app->AppShare();
  const QPoint inside(40, 30);
  // The whole desktop: every window.
  share.ProcessID = 0;
  ASSERT_TRUE(Replay(TAppShareView::kMsgMouseMove, 0, m_origin + inside));
  ASSERT_TRUE(Replay(TAppShareView::kMsgLButtonDown, 1, m_origin + inside));
  EXPECT_EQ(NextInput(), Press(1, inside));
  ASSERT_TRUE(Replay(TAppShareView::kMsgLButtonUp, 0, m_origin + inside));
  EXPECT_EQ(NextInput().rfind("release 1 40 30", 0), 0u);

  // The child's process shared: a window of another process takes nothing.
  share.ProcessID = static_cast<uint32_t>(m_child);
  const Window other = m_x->CreateApp("Other", 4343);
  XMoveWindow(m_x->display(), other, 700, 500);
  XSync(m_x->display(), False);
  Window child = 0;
  QPoint otherAt;
  ASSERT_TRUE(palvotest::ProcessUntil([&] {
    XTranslateCoordinates(m_x->display(), other, DefaultRootWindow(m_x->display()), 10, 10, &otherAt.rx(),
                          &otherAt.ry(), &child);
    return m_injector->ProcessAt(otherAt) == 4343;
  }));
  EXPECT_FALSE(Replay(TAppShareView::kMsgRButtonDown, 2, otherAt));
  // Root-window points outside every window belong to no process either.
  EXPECT_FALSE(Replay(TAppShareView::kMsgRButtonDown, 2, QPoint(1020, 5)));
  const QPoint second(100, 120);
  ASSERT_TRUE(Replay(TAppShareView::kMsgRButtonDown, 2, m_origin + second));
  // The first button the child sees is the one over its own window.
  EXPECT_EQ(NextInput(), Press(3, second));
  ASSERT_TRUE(Replay(TAppShareView::kMsgRButtonUp, 0, m_origin + second));
  EXPECT_EQ(NextInput().rfind("release 3", 0), 0u);

  // Keys go to the active window, only when it is the shared process's.
  Activate(other);
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_injector->ActiveProcess() == 4343; }));
  EXPECT_FALSE(Replay(TAppShareView::kMsgKeyDown, 0x41, {}));
  EXPECT_FALSE(Replay(TAppShareView::kMsgKeyUp, 0x41, {}));
  Activate(m_window);
  ASSERT_TRUE(
      palvotest::ProcessUntil([&] { return m_injector->ActiveProcess() == static_cast<uint32_t>(m_child); }));
  ASSERT_TRUE(Replay(TAppShareView::kMsgKeyDown, 0x42, {}));
  ASSERT_TRUE(Replay(TAppShareView::kMsgKeyUp, 0x42, {}));
  EXPECT_EQ(NextInput(), "key 62");
  EXPECT_EQ(NextInput(), "keyup 62");
}

TEST_F(AppShareReplayX11Test, TheSecondMonitorAddsItsOrigin) {
  ASSERT_EQ(Session().Run({"xrandr", "--setmonitor", "left", "512/128x768/192+0+0", "screen"}), 0);
  ASSERT_EQ(Session().Run({"xrandr", "--setmonitor", "right", "512/128x768/192+512+0", "none"}), 0);
  TAppShareObject& share = m_app->AppShare();
  share.ProcessID = 0;
  share.ScreenIndex = 1;
  ASSERT_TRUE(Replay(TAppShareView::kMsgMouseMove, 0, QPoint(25, 35)));
  EXPECT_TRUE(palvotest::ProcessUntil([&] {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    XQueryPointer(m_x->display(), DefaultRootWindow(m_x->display()), &root, &child, &x, &y, &wx, &wy, &mask);
    return x == 512 + 25 && y == 35;
  }));
  // Beyond the monitor's width: dropped.
  EXPECT_FALSE(Replay(TAppShareView::kMsgMouseMove, 0, QPoint(512, 35)));
  Session().Run({"xrandr", "--delmonitor", "left"});
  Session().Run({"xrandr", "--delmonitor", "right"});
}

}  // namespace
}  // namespace quarv
