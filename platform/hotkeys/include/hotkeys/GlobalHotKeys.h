#pragma once

// Global hot keys: key combinations that reach the program whichever
// window has the focus. A registration answers whether the key was taken:
// false when another program already holds it, when the keyboard has no
// key for it, or when the desktop offers no global keys at all (only X11
// does; Available() tells).
//
// CreateGlobalHotKeys picks the implementation of the running Qt platform.
// Tests use FakeGlobalHotKeys.
//
// GUI thread only.

#include <QKeyCombination>
#include <QObject>
#include <cstdint>
#include <memory>

namespace palvo::hotkeys {

class GlobalHotKeys : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~GlobalHotKeys() override;

  // Whether this desktop lets a program grab keys for the whole display.
  virtual bool Available() const = 0;
  // Grabs the combination under the id, dropping what the id held before.
  // True when the key is now the program's.
  virtual bool Register(int id, QKeyCombination keys) = 0;
  virtual void Unregister(int id) = 0;
  virtual void UnregisterAll() = 0;

 Q_SIGNALS:
  // A registered combination was pressed (never from inside Register).
  void Pressed(int id);
};

// The implementation for the running Qt platform: X11 grabs under "xcb",
// else one that is not available.
std::unique_ptr<GlobalHotKeys> CreateGlobalHotKeys();

// The X keysym of a Qt key (letters in lower case); 0 for a key without one.
uint32_t KeySymOf(Qt::Key key);
// The X modifier mask of Qt's modifiers (Shift, Control, Alt as Mod1,
// Meta as Mod4); keypad and group modifiers are left out.
uint16_t ModMaskOf(Qt::KeyboardModifiers modifiers);

}  // namespace palvo::hotkeys
