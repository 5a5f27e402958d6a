#pragma once

// Hot keys as Config.ini stores them: Windows-style integers, the modifier
// bits (Shift 0x20, Ctrl 0x40, Alt 0x80, Win 0x100) shifted left by 8 plus
// the virtual-key code ("Ctrl+Alt+Z" is 49242). One table of virtual-key
// codes and Qt keys serves both directions.
//
// Any thread.

#include <QKeySequence>
#include <QString>

namespace quarv {

class THotKeyMap {
 public:
  THotKeyMap() = delete;

  // The Qt key sequence of a stored value; empty for 0 or an unknown key.
  static QKeySequence ToKeySequence(int hotKey);
  // The stored value of a key sequence's first combination; 0 when its key
  // has no virtual-key code.
  static int FromKeySequence(const QKeySequence& keys);
  // "Ctrl+Alt+Z" (modifier names "Shift", "Ctrl", "Alt", "Win" joined by
  // "+", then the key's name); 0 for a text that names no key.
  static int TextToHotKey(const QString& text);
  static QString HotKeyToText(int hotKey);
};

}  // namespace quarv
