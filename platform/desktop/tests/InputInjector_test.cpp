// Remote control's injection: the key tables, the held keys and buttons,
// the wheel and the refused combinations on the fake; the XTest injector
// and its window questions against windows of a second X connection on an
// X server of the test's own.

#include "desktop/InputInjector.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "X11TestWindows.h"
#include "XSession.h"
#include "desktop/FakeInputInjector.h"
#include "desktop/VirtualKeys.h"

namespace palvo::desktop {
namespace {

// How long the X server gets to deliver an injected event.
constexpr auto kInjectLimit = std::chrono::seconds(20);

TEST(DesktopVirtualKeys, QtKeysToCodesToKeysyms) {
  struct Case {
    int qtKey;
    bool keypad;
    int code;
    uint32_t keysym;
  };
  // Shifted characters go to the key that carries them on a US layout: "!" gives 0x31 and so XK_1,
  // "+" gives 0xBB and so XK_equal. The keypad flag tells that plus from 0x6B. Several Qt keys may
  // share a code, as Return and Enter do, so the way back is not unique.
  const Case cases[] = {
      {Qt::Key_A, false, 0x41, XK_a},
      {Qt::Key_Z, false, 0x5A, XK_z},
      {Qt::Key_0, false, 0x30, XK_0},
      {Qt::Key_7, true, 0x67, XK_KP_7},
      {Qt::Key_Exclam, false, 0x31, XK_1},
      {Qt::Key_ParenRight, false, 0x30, XK_0},
      {Qt::Key_F1, false, 0x70, XK_F1},
      {Qt::Key_F12, false, 0x7B, XK_F12},
      {Qt::Key_Return, false, 0x0D, XK_Return},
      {Qt::Key_Enter, true, 0x0D, XK_Return},
      {Qt::Key_Tab, false, 0x09, XK_Tab},
      {Qt::Key_Backtab, false, 0x09, XK_Tab},
      {Qt::Key_Escape, false, 0x1B, XK_Escape},
      {Qt::Key_Left, false, 0x25, XK_Left},
      {Qt::Key_Down, false, 0x28, XK_Down},
      {Qt::Key_Shift, false, 0x10, XK_Shift_L},
      {Qt::Key_Control, false, 0x11, XK_Control_L},
      {Qt::Key_Alt, false, 0x12, XK_Alt_L},
      {Qt::Key_Meta, false, 0x5B, XK_Super_L},
      {Qt::Key_Delete, false, 0x2E, XK_Delete},
      {Qt::Key_Plus, false, 0xBB, XK_equal},
      {Qt::Key_Plus, true, 0x6B, XK_KP_Add},
      {Qt::Key_Colon, false, 0xBA, XK_semicolon},
      {Qt::Key_BraceRight, false, 0xDD, XK_bracketright},
      {Qt::Key_QuoteDbl, false, 0xDE, XK_apostrophe},
      {Qt::Key_Space, false, 0x20, XK_space},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfQtKey(c.qtKey, c.keypad), c.code) << std::hex << c.qtKey;
    // Fed with the table's code, not with the result above, so a fault in one table does not show
    // up as a failure of the other.
    EXPECT_EQ(KeysymOfVirtualKey(c.code), c.keysym) << std::hex << c.code;
  }
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_unknown, false), 0);
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_VolumeUp, false), 0);
  // 0 is the answer for an unknown Qt key, and it has no keysym either, so the two lookups can be
  // chained. Negative and too large codes must give 0 as well.
  for (const int code : {0, 0x07, 0xFF, -1, 0x10000}) EXPECT_EQ(KeysymOfVirtualKey(code), 0u) << code;
}

TEST(DesktopInjector, WheelClicksPerStepAndSmallStepsAddUp) {
  struct Case {
    std::vector<int> deltas;
    const char* events;
  };
  // A step is 120, and each step is one press and release of button 4 for up or 5 for down.
  // Smaller deltas are summed with their sign: 60 and 60 make a click, 90 and -30 leave 60 and
  // make none.
  const Case cases[] = {
      {{120}, "down 4; up 4"},
      {{-120}, "down 5; up 5"},
      {{240}, "down 4; up 4; down 4; up 4"},
      {{-240}, "down 5; up 5; down 5; up 5"},
      {{60}, ""},
      {{60, 60}, "down 4; up 4"},
      {{90, -30}, ""},
      {{0}, ""},
  };
  for (const Case& c : cases) {
    // A new fake for each case, since the remainder of a partial step would carry over into the
    // next.
    FakeInputInjector fake;
    for (const int delta : c.deltas) fake.Wheel(delta);
    EXPECT_EQ(fake.Describe().toStdString(), c.events) << c.deltas.front();
    EXPECT_FALSE(fake.HoldsAnything());
  }
}

TEST(DesktopInjector, SessionLeavingCombinationsAreRefused) {
  FakeInputInjector fake;
  ASSERT_TRUE(fake.Key(kVkControl, true));
  ASSERT_TRUE(fake.Key(kVkMenu, true));
  for (int code = kVkF1; code <= kVkF12; ++code) EXPECT_FALSE(fake.Key(code, true)) << code;
  EXPECT_FALSE(fake.Key(kVkBack, true));
  // Only Control and Alt themselves were injected; the thirteen refused presses left no event
  // behind.
  EXPECT_EQ(fake.events.size(), 2u);
  // Right-hand modifiers count as well; with one of the two up, the keys pass.
  fake.Key(kVkMenu, false);
  EXPECT_TRUE(fake.Key(0xA5, true));
  EXPECT_FALSE(fake.Key(kVkF1 + 1, true));
  fake.Key(0xA5, false);
  // Control alone is held now, so the same key that was refused above goes through.
  EXPECT_TRUE(fake.Key(kVkF1, true));
  EXPECT_TRUE(fake.Key(kVkBack, true));
  // A code without a keysym is no event.
  EXPECT_FALSE(fake.Key(0xFF, true));
}

TEST(DesktopInjector, ReleaseAllGivesBackWhatIsHeld) {
  FakeInputInjector fake;
  fake.MoveTo({5, 6});
  fake.Key(kVkShift, true);
  fake.Key(0x41, true);
  fake.Key(0x41, false);
  fake.Button(PointerButton::Left, true);
  fake.Button(PointerButton::Right, true);
  fake.Button(PointerButton::Right, false);
  ASSERT_TRUE(fake.HoldsAnything());
  fake.events.clear();
  fake.ReleaseAll();
  // Only Shift (keysym 0xffe1) and the left button are still down. A and the right button were let
  // go before and must not be released twice. Keys come before buttons.
  EXPECT_EQ(fake.Describe(), QStringLiteral("key 0xffe1 up; up 1"));
  EXPECT_FALSE(fake.HoldsAnything());
  fake.events.clear();
  // A second call has nothing to give back. X11InputInjector relies on this, as its destructor
  // calls ReleaseAll whether or not it was called before.
  fake.ReleaseAll();
  EXPECT_TRUE(fake.events.empty());
}

// Events of the test's own window, read on the test's connection.
class InjectedEvents {
 public:
  InjectedEvents(Display* display, Window window) : m_display(display), m_window(window) {
    // The events are caused from another connection, so the sync is needed: anything injected
    // before the server knows this mask would never be reported here.
    XSelectInput(display, window,
                 PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask);
    XSync(display, False);
  }
  // The next event of the type, within the limit; false when none came.
  bool Next(int type, XEvent* event) {
    // Events of other types are thrown away while searching, so a test has to ask for events in
    // the order they arrive.
    const auto deadline = std::chrono::steady_clock::now() + kInjectLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(m_display) > 0) {
        XNextEvent(m_display, event);
        if (event->type == type && event->xany.window == m_window) return true;
      }
      // Xlib's own queue is emptied first, as poll sees only the socket and would wait on events
      // already read. The 50 ms bound lets the loop look at the deadline again.
      pollfd p{ConnectionNumber(m_display), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return false;
  }

 private:
  Display* m_display;
  Window m_window;
};

TEST(DesktopX11Injector, MovesClicksKeysAndWindowQuestions) {
  palvotest::XSession session(640, 480);
  ASSERT_TRUE(session.Ready()) << session.Error();
  setenv("DISPLAY", session.Display().c_str(), 1);
  std::unique_ptr<InputInjector> injector = CreateInputInjector();
  ASSERT_TRUE(injector->Available());
  palvotest::X11TestWindows x(session.Display());
  // Create puts a 200 x 120 window at 10, 10.
  const Window app = x.Create(false);
  x.SetPid(app, 4242);
  XMapWindow(x.display(), app);
  XSync(x.display(), False);
  InjectedEvents events(x.display(), app);

  EXPECT_EQ(injector->DisplayArea(0), QRect(0, 0, 640, 480));
  // The window covers x 10 to 209 and y 10 to 129, so 50, 50 hits it. At 400, 300 there is only
  // the root, which has no child there, and the answer is 0.
  EXPECT_EQ(injector->ProcessAt({50, 50}), 4242u);
  EXPECT_EQ(injector->ProcessAt({400, 300}), 0u);
  // Without a window manager there is no active window property, so ActiveProcess falls back to
  // the focus set here. The key events further down need the focus as well, or they would not
  // reach this window.
  XSetInputFocus(x.display(), app, RevertToParent, CurrentTime);
  XSync(x.display(), False);
  EXPECT_EQ(injector->ActiveProcess(), 4242u);

  XEvent event;
  injector->MoveTo({60, 40});
  ASSERT_TRUE(events.Next(MotionNotify, &event));
  EXPECT_EQ(event.xmotion.x_root, 60);
  EXPECT_EQ(event.xmotion.y_root, 40);
  // Relative to the window, which starts at 10 and has no border: 60 - 10 = 50.
  EXPECT_EQ(event.xmotion.x, 50);
  injector->Button(PointerButton::Right, true);
  ASSERT_TRUE(events.Next(ButtonPress, &event));
  EXPECT_EQ(event.xbutton.button, 3u);
  EXPECT_EQ(event.xbutton.x_root, 60);
  ASSERT_TRUE(injector->Key(0x41, true));
  ASSERT_TRUE(events.Next(KeyPress, &event));
  EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_a));

  // What control held when it ended is released.
  injector->ReleaseAll();
  // The key is asked for before the button because ReleaseAll lets go in that order; asked the
  // other way round, the key's release would be thrown away.
  ASSERT_TRUE(events.Next(KeyRelease, &event));
  EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_a));
  ASSERT_TRUE(events.Next(ButtonRelease, &event));
  EXPECT_EQ(event.xbutton.button, 3u);
  injector->Wheel(-120);
  ASSERT_TRUE(events.Next(ButtonPress, &event));
  EXPECT_EQ(event.xbutton.button, 5u);

  // A second monitor: the capture's display 1 is the first that is not
  // the primary.
  ASSERT_EQ(session.Run({"xrandr", "--setmonitor", "left", "400/100x480/120+0+0", "screen"}), 0);
  // 240 pixels wide and 480 high, starting at x 400 where the left monitor ends; the numbers after
  // the slashes are millimetres.
  ASSERT_EQ(session.Run({"xrandr", "--setmonitor", "right", "240/60x480/120+400+0", "none"}), 0);
  // Display 1 is asked for here for the first time. An answer from before the monitors were set
  // could be kept for two seconds and come back stale.
  EXPECT_EQ(injector->DisplayArea(1), QRect(400, 0, 240, 480));
  // Display 0 is the whole X screen, not the primary monitor, so it stays 640 wide.
  EXPECT_EQ(injector->DisplayArea(0), QRect(0, 0, 640, 480));
}

}  // namespace
}  // namespace palvo::desktop
