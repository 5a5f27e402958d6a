#pragma once

// Global hot keys on X11: passive grabs on the root window of Qt's own
// connection (xcb_grab_key), so the X server answers BadAccess when another
// client holds the combination; the key presses come back through a Qt
// native event filter. Each combination is grabbed with and without Caps
// Lock and Num Lock, which would otherwise hide the key.
//
// GUI thread only.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <vector>

#include "hotkeys/GlobalHotKeys.h"

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace palvo::hotkeys {

class X11GlobalHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
 public:
  // Null when Qt has no X connection.
  static std::unique_ptr<X11GlobalHotKeys> Create();
  ~X11GlobalHotKeys() override;

  bool Available() const override { return true; }
  bool Register(int id, QKeyCombination keys) override;
  void Unregister(int id) override;
  void UnregisterAll() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11GlobalHotKeys(xcb_connection_t* connection, uint32_t root);
  struct Grab {
    int id;
    uint8_t keycode;
    uint16_t modifiers;
  };
  void Ungrab(const Grab& grab);

  xcb_connection_t* m_connection;
  uint32_t m_root;
  _XCBKeySymbols* m_keySymbols;
  std::vector<Grab> m_grabs;
};

}  // namespace palvo::hotkeys
