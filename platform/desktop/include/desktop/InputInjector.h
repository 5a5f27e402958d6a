#pragma once

// Remote control on the host: another user's keys, pointer moves, buttons
// and wheel injected into this session, and what the replay asks before it
// injects (whose window is under a point or active, what a share's display
// covers). On Linux through XTest on an X connection of its own; without
// an X11 display (a Wayland session) Available is false and nothing is
// injected. Tests give the fake.
//
// The injector remembers what it pressed and did not release, so that
// ReleaseAll can give everything back when control ends, and it refuses the
// key combinations that leave the session or switch the display (Ctrl+Alt
// with F1 to F12, Ctrl+Alt+Backspace): a controller must not be able to
// end the host's session or switch it away.
//
// Keys are Windows virtual-key codes, as the controlling peer sends them
// (VirtualKeys.h maps them to keysyms). Points are root-window pixels.
// GUI thread.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <set>

namespace palvo::desktop {

// The pointer buttons of the X core protocol, by their numbers.
enum class PointerButton : int { Left = 1, Middle = 2, Right = 3, WheelUp = 4, WheelDown = 5 };

// One wheel click, in the units of the peer's wheel delta.
constexpr int kWheelClickDelta = 120;

class InputInjector {
 public:
  virtual ~InputInjector() = default;

  // Whether input can be injected at all.
  virtual bool Available() const = 0;
  // The root-window area a share's display covers: 0 the whole screen,
  // another number the monitor the screen capture takes for it (the first
  // monitor that is not the primary, else the primary). Empty when unknown.
  virtual QRect DisplayArea(int display) = 0;
  // The process owning the top-level window under the point (_NET_WM_PID),
  // or owning the active window (_NET_ACTIVE_WINDOW); 0 when there is none
  // or it does not say.
  virtual uint32_t ProcessAt(QPoint point) = 0;
  virtual uint32_t ActiveProcess() = 0;

  void MoveTo(QPoint point) { DoMotion(point); }
  void Button(PointerButton button, bool down);
  // Presses or releases a virtual key; false when it has no keysym or the
  // press would complete a refused combination.
  bool Key(int virtualKey, bool down);
  // One click of button 4 (delta above 0: away from the user) or 5 per
  // kWheelClickDelta; smaller steps add up.
  void Wheel(int delta);
  // Releases every key and button pressed here and not yet released.
  void ReleaseAll();
  bool HoldsAnything() const { return !m_keys.empty() || !m_buttons.empty(); }

 protected:
  virtual void DoMotion(QPoint point) = 0;
  virtual void DoButton(int button, bool down) = 0;
  virtual void DoKey(uint32_t keysym, bool down) = 0;

 private:
  bool Refused(uint32_t keysym) const;

  std::set<uint32_t> m_keys;  // keysyms pressed here
  std::set<int> m_buttons;    // buttons pressed here
  int m_wheelRest = 0;        // delta short of a whole click
};

// This session's injector: X11 when a display opens and has XTest, else
// one that is not Available.
std::unique_ptr<InputInjector> CreateInputInjector();

}  // namespace palvo::desktop
