// The IM main window's placement under an X server of the test's own with
// openbox: no taskbar entry while a tray runs (and one without), the slide
// to the top edge and back under the pointer, the pick-message hot key
// pressed with xdotool, and a hot key that another X client holds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <memory>

#include "GrabKeyClient.h"
#include "PlacementSupport.h"
#include "QtTestLoop.h"
#include "XSession.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/HotKeyMap.h"
#include "quarv/MainForm.h"
#include "quarv/TrayModel.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv::placementtest {
namespace {

using palvotest::ProcessUntil;

// The X server and its desktop for the whole program; at its end the
// application leaves the display before the server stops.
class XDesktop : public ::testing::Environment {
 public:
  void TearDown() override {
    delete QCoreApplication::instance();
    session.reset();
  }
  std::unique_ptr<palvotest::XSession> session;
};

class PlacementX11 : public ::testing::Test {
 protected:
  // The X server and its window manager come before the application.
  static void SetUpTestSuite() {
    static XDesktop* desktop = nullptr;
    if (desktop == nullptr) {
      desktop = new XDesktop;
      ::testing::AddGlobalTestEnvironment(desktop);
      desktop->session = std::make_unique<palvotest::XSession>(1024, 768);
    }
    palvotest::XSession* session = desktop->session.get();
    ASSERT_TRUE(session->Ready()) << session->Error();
    if (!session->SelectionOwned("WM_S0")) {
      ASSERT_TRUE(session->StartWindowManager()) << session->Error();
    }
    s_x = session;
    setenv("DISPLAY", session->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    palvotest::EnsureQtApp();
  }

  void SetUp() override {
    m_openers->ShowHotkeyConflict = [this](const QString& text) { conflicts << text; };
    m_services->Provide<TFormOpeners>(m_openers);
    m_form = std::make_unique<TTestMainWindow>(palvo::hotkeys::CreateGlobalHotKeys());
    m_form->AfterConstruction();
    m_form->placement->trayIconShown.reset();
  }

  TTestPlacement& P() { return *m_form->placement; }
  std::string WindowId() const { return std::to_string(m_form->winId()); }
  std::string NetWmState() const {
    std::string out;
    s_x->Output({"xprop", "-id", WindowId(), "_NET_WM_STATE"}, &out);
    return out;
  }
  void ShowAt(int x, int y) {
    P().ApplyAtCreation();
    m_form->move(x, y);
    m_form->show();
    ASSERT_TRUE(ProcessUntil(
        [&] { return m_form->windowHandle() != nullptr && m_form->windowHandle()->isExposed(); }));
  }
  static int Key(const char* text) { return THotKeyMap::TextToHotKey(QString::fromLatin1(text)); }

  static palvotest::XSession* s_x;
  TGuiServicesScope m_services;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::unique_ptr<TTestMainWindow> m_form;
  QStringList conflicts;
};
palvotest::XSession* PlacementX11::s_x = nullptr;

// Before any tray runs: the window keeps its taskbar entry; once a tray
// runs, a new window carries the skip-taskbar state.
TEST_F(PlacementX11, SkipsTheTaskbarOnlyWhileATrayRuns) {
  ShowAt(300, 200);
  ASSERT_TRUE(ProcessUntil([&] { return NetWmState().find("_NET_WM_STATE") != std::string::npos; }));
  EXPECT_EQ(NetWmState().find("SKIP_TASKBAR"), std::string::npos) << NetWmState();
  m_form.reset();

  ASSERT_TRUE(s_x->StartTray()) << s_x->Error();
  ASSERT_TRUE(ProcessUntil([] { return TTrayModel::HasSystemTray(); }));
  SetUp();
  ShowAt(300, 200);
  EXPECT_TRUE(ProcessUntil([&] {
    return NetWmState().find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
  })) << NetWmState();
}

TEST_F(PlacementX11, SlidesUpAtTheTopEdgeAndComesBackUnderThePointer) {
  ASSERT_TRUE(s_x->Xdotool({"mousemove", "--sync", "900", "700"}));
  QWidget other;
  other.setWindowTitle(QStringLiteral("other"));
  other.setGeometry(600, 400, 200, 150);
  other.show();
  ShowAt(100, 300);
  // Another window is the active one.
  ASSERT_TRUE(
      ProcessUntil([&] { return other.windowHandle() != nullptr && other.windowHandle()->isExposed(); }));
  ASSERT_TRUE(s_x->Activate(std::to_string(other.winId())));
  ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == &other; }));

  m_form->move(100, 5);
  ASSERT_TRUE(ProcessUntil([&] { return P().HiddenAtEdge(); }));
  // The window manager places the window after the last step: wait for it.
  // Openbox keeps a tenth of a normal window on the screen whenever it maps
  // or re-reads the window's hints, which a busy machine may let happen after
  // the last step; that is the hidden place too.
  EXPECT_TRUE(ProcessUntil([&] {
    const QRect frame = m_form->frameGeometry();
    return frame.bottom() + 1 == 10 || frame.top() == -(frame.height() * 9 / 10);
  })) << m_form->frameGeometry().top()
      << " + " << m_form->frameGeometry().height();
  const QRect hidden = m_form->frameGeometry();

  // The pointer onto the strip brings it back to the top.
  ASSERT_TRUE(s_x->Xdotool({"mousemove", "--sync", std::to_string(hidden.center().x()), "2"}));
  ASSERT_TRUE(ProcessUntil([&] { return !P().HiddenAtEdge() && !P().Sliding(); }));
  EXPECT_TRUE(ProcessUntil([&] { return m_form->frameGeometry().top() == 0; }))
      << m_form->frameGeometry().top();
}

TEST_F(PlacementX11, PickMessageHotKeyTakesTheTrayPath) {
  P().hotkeyInfo.PickMsgHotkey = Key("Ctrl+Alt+Z");
  ShowAt(300, 200);
  ASSERT_TRUE(ProcessUntil([&] { return P().HotKeys().Available(); }));
  P().RegisterHotKeys();
  EXPECT_TRUE(conflicts.isEmpty());
  m_form->hide();
  ASSERT_TRUE(s_x->Xdotool({"key", "--delay", "30", "ctrl+alt+z"}));
  EXPECT_TRUE(ProcessUntil([&] { return P().tray.Count(TMainForm::kWmTrayClick) == 1; }));
}

TEST_F(PlacementX11, AKeyHeldByAnotherClientGivesTheConflictOncePerChange) {
  palvotest::GrabKeyClient holdQ(0x71, 4 | 8);  // ctrl+alt+q
  palvotest::GrabKeyClient holdW(0x77, 4 | 8);  // ctrl+alt+w
  ASSERT_TRUE(holdQ.Grabbed() && holdW.Grabbed());
  P().hotkeyInfo.PickMsgHotkey = Key("Ctrl+Alt+Q");
  P().RegisterHotKeys();
  P().RegisterHotKeys();
  ASSERT_EQ(conflicts, QStringList{P().ResGetMessageHotKey.Text()});
  P().hotkeyInfo.PickMsgHotkey = Key("Ctrl+Alt+W");
  P().RegisterHotKeys();
  EXPECT_EQ(conflicts.size(), 2);
  // A free key: no conflict.
  P().hotkeyInfo.PickMsgHotkey = Key("Ctrl+Alt+E");
  P().RegisterHotKeys();
  EXPECT_EQ(conflicts.size(), 2);
}

}  // namespace
}  // namespace quarv::placementtest
