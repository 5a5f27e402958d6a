/*
 * Turns a controller's key, button and wheel requests into the Do calls that an X11 or an inert
 * injector carries out. Key translates the code, checks it against the keys already held, records
 * it and only then injects it. The held sets feed both that check and ReleaseAll.
 */
#include "desktop/InputInjector.h"

#include <X11/keysym.h>

#include <cstdlib>

#include "X11InputInjector.h"
#include "desktop/VirtualKeys.h"

namespace palvo::desktop {

namespace {

// Wheel deltas come as 16-bit words: no record asks for more clicks.
constexpr int kMaxWheelClicks = 32768 / kWheelClickDelta + 1;

bool IsControl(uint32_t keysym) { return keysym == XK_Control_L || keysym == XK_Control_R; }
bool IsAlt(uint32_t keysym) { return keysym == XK_Alt_L || keysym == XK_Alt_R; }

class NoInputInjector : public InputInjector {
 public:
  bool Available() const override { return false; }
  QRect DisplayArea(int) override { return {}; }
  uint32_t ProcessAt(QPoint) override { return 0; }
  uint32_t ActiveProcess() override { return 0; }

 protected:
  void DoMotion(QPoint) override {}
  void DoButton(int, bool) override {}
  void DoKey(uint32_t, bool) override {}
};

}  // namespace

bool InputInjector::Refused(uint32_t keysym) const {
  const bool switching = (keysym >= XK_F1 && keysym <= XK_F12) || keysym == XK_BackSpace;
  if (!switching) return false;
  bool control = false;
  bool alt = false;
  for (const uint32_t held : m_keys) {
    control = control || IsControl(held);
    alt = alt || IsAlt(held);
  }
  return control && alt;
}

void InputInjector::Button(PointerButton button, bool down) {
  const int number = static_cast<int>(button);
  if (down) {
    m_buttons.insert(number);
  } else {
    m_buttons.erase(number);
  }
  DoButton(number, down);
}

bool InputInjector::Key(int virtualKey, bool down) {
  const uint32_t keysym = KeysymOfVirtualKey(virtualKey);
  if (keysym == 0) return false;
  if (down) {
    // The check comes before the insert, so a refused key is neither injected nor remembered as
    // held.
    if (Refused(keysym)) return false;
    m_keys.insert(keysym);
  } else {
    m_keys.erase(keysym);
  }
  DoKey(keysym, down);
  return true;
}

void InputInjector::Wheel(int delta) {
  // The rest keeps its sign. Three deltas of 50 add up to 150, which gives one click and leaves
  // 30; a following -30 brings it back to 0.
  m_wheelRest += delta;
  int clicks = std::abs(m_wheelRest) / kWheelClickDelta;
  if (clicks == 0) return;
  const bool away = m_wheelRest > 0;
  // All whole clicks are taken off before the cap below, so clicks beyond 274 are dropped and not
  // carried into the next call.
  m_wheelRest -= (away ? 1 : -1) * clicks * kWheelClickDelta;
  if (clicks > kMaxWheelClicks) clicks = kMaxWheelClicks;
  const int button = static_cast<int>(away ? PointerButton::WheelUp : PointerButton::WheelDown);
  for (int i = 0; i < clicks; ++i) {
    // Press and release go out as a pair, so the wheel buttons need no entry in m_buttons.
    DoButton(button, true);
    DoButton(button, false);
  }
}

void InputInjector::ReleaseAll() {
  const std::set<uint32_t> keys = std::move(m_keys);
  const std::set<int> buttons = std::move(m_buttons);
  // A moved-from set has no promised content, so both are cleared explicitly.
  m_keys.clear();
  m_buttons.clear();
  m_wheelRest = 0;
  for (const uint32_t keysym : keys) DoKey(keysym, false);
  for (const int button : buttons) DoButton(button, false);
}

std::unique_ptr<InputInjector> CreateInputInjector() {
  auto x11 = X11InputInjector::Open();
  if (x11) return x11;
  return std::make_unique<NoInputInjector>();
}

}  // namespace palvo::desktop
