/*
 * Chooses the hot-key implementation at run time and translates Qt keys and modifiers into X11
 * numbers. The factory tries the X11 class under the "xcb" platform and otherwise returns an
 * object whose Register refuses each request, so callers get a usable object either way. The two
 * translation functions are pure and keep no state.
 */
#include "hotkeys/GlobalHotKeys.h"

#include <QGuiApplication>

#include "X11GlobalHotKeys.h"

namespace palvo::hotkeys {

namespace {

// X keysyms of the keys that are not printable Latin-1 characters.
constexpr uint32_t kXkF1 = 0xffbe;
// F1 to F35 have consecutive codes in Qt as well as in X, so one offset serves them: F12 is 0xffbe
// + 11 = 0xffc9.
constexpr int kFunctionKeys = 35;

// A desktop without global keys: nothing registers.
class UnavailableHotKeys final : public GlobalHotKeys {
 public:
  bool Available() const override { return false; }
  bool Register(int, QKeyCombination) override { return false; }
  void Unregister(int) override {}
  void UnregisterAll() override {}
};

}  // namespace

GlobalHotKeys::~GlobalHotKeys() = default;

std::unique_ptr<GlobalHotKeys> CreateGlobalHotKeys() {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // Create returns null when there is no X connection; control then falls through to the
    // unavailable object.
    if (auto x11 = X11GlobalHotKeys::Create()) return x11;
  }
  return std::make_unique<UnavailableHotKeys>();
}

uint32_t KeySymOf(Qt::Key key) {
  const int code = static_cast<int>(key);
  // Printable Latin-1: the keysym is the character, letters in lower case.
  if (code >= 0x20 && code <= 0x7e)
    return (code >= 'A' && code <= 'Z') ? static_cast<uint32_t>(code + 0x20) : code;
  if (code >= Qt::Key_F1 && code < Qt::Key_F1 + kFunctionKeys)
    return kXkF1 + static_cast<uint32_t>(code - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape:
      return 0xff1b;
    case Qt::Key_Tab:
      return 0xff09;
    case Qt::Key_Backspace:
      return 0xff08;
    case Qt::Key_Return:
      return 0xff0d;
    // Qt's Key_Enter is the keypad key, so it has a keysym other than Key_Return's.
    case Qt::Key_Enter:
      return 0xff8d;
    case Qt::Key_Insert:
      return 0xff63;
    case Qt::Key_Delete:
      return 0xffff;
    case Qt::Key_Pause:
      return 0xff13;
    case Qt::Key_Print:
      return 0xff61;
    case Qt::Key_Home:
      return 0xff50;
    case Qt::Key_End:
      return 0xff57;
    case Qt::Key_Left:
      return 0xff51;
    case Qt::Key_Up:
      return 0xff52;
    case Qt::Key_Right:
      return 0xff53;
    case Qt::Key_Down:
      return 0xff54;
    case Qt::Key_PageUp:
      return 0xff55;
    case Qt::Key_PageDown:
      return 0xff56;
    default:
      // Zero means no keysym, as for Key_Shift alone; X11GlobalHotKeys::Register refuses such a
      // key.
      return 0;
  }
}

uint16_t ModMaskOf(Qt::KeyboardModifiers modifiers) {
  // The core protocol's masks: Shift 1, Control 4, Mod1 8, Mod4 64.
  uint16_t mask = 0;
  // Each modifier adds its own bit, so Control with Alt gives 4 | 8 = 12.
  if (modifiers & Qt::ShiftModifier) mask |= 1;
  if (modifiers & Qt::ControlModifier) mask |= 4;
  if (modifiers & Qt::AltModifier) mask |= 8;
  if (modifiers & Qt::MetaModifier) mask |= 64;
  return mask;
}

}  // namespace palvo::hotkeys
