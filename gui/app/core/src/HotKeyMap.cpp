/*
 * Converts a hot key between its stored integer, a QKeySequence and text such as "Shift+Ctrl+A".
 * The integer holds a virtual-key code in its low 8 bits and the modifier bits above them, so
 * Ctrl+A is (0x40 << 8) | 0x41 = 0x4041. Each conversion walks kModifiers and uses one of the two
 * lookups between virtual keys and Qt keys; no state is kept. A key the lookups do not know makes
 * the whole result 0 or empty.
 */
#include "quarv/HotKeyMap.h"

#include <QStringList>
#include <array>

namespace quarv {

namespace {

// The modifier bits of a stored hot key, above its 8-bit key code.
constexpr int kShiftBit = 0x20;
constexpr int kCtrlBit = 0x40;
constexpr int kAltBit = 0x80;
// A ninth bit, so a stored value with Win goes past 16 bits: Win+A is 0x10041.
constexpr int kWinBit = 0x100;
constexpr int kModifierShift = 8;
constexpr int kKeyMask = 0xFF;

struct TModifier {
  int Bit;
  Qt::KeyboardModifier Qt;
  const char* Name;
};

// In the order the text names them.
constexpr std::array<TModifier, 4> kModifiers{{{kShiftBit, Qt::ShiftModifier, "Shift"},
                                               {kCtrlBit, Qt::ControlModifier, "Ctrl"},
                                               {kAltBit, Qt::AltModifier, "Alt"},
                                               {kWinBit, Qt::MetaModifier, "Win"}}};

struct TKeyCode {
  int VirtualKey;
  Qt::Key Key;
};

// Virtual-key codes of the keys that are not letters, digits or F-keys.
constexpr std::array<TKeyCode, 33> kSpecialKeys{
    {{0x08, Qt::Key_Backspace},   {0x09, Qt::Key_Tab},       {0x0D, Qt::Key_Return},
     {0x13, Qt::Key_Pause},       {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},
     {0x21, Qt::Key_PageUp},      {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},
     {0x24, Qt::Key_Home},        {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},
     {0x27, Qt::Key_Right},       {0x28, Qt::Key_Down},      {0x2C, Qt::Key_Print},
     {0x2D, Qt::Key_Insert},      {0x2E, Qt::Key_Delete},    {0xBA, Qt::Key_Semicolon},
     {0xBB, Qt::Key_Equal},       {0xBC, Qt::Key_Comma},     {0xBD, Qt::Key_Minus},
     {0xBE, Qt::Key_Period},      {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft},
     {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight},
     {0xDE, Qt::Key_Apostrophe},  {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},
     {0x6D, Qt::Key_Minus},       {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash}}};

// Letters 'A'..'Z' and digits '0'..'9' share their codes with Qt; F1..F24
// are 0x70..0x87.
constexpr int kVkF1 = 0x70;
constexpr int kFKeyCount = 24;

Qt::Key KeyOfVirtualKey(int vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<Qt::Key>(vk);
  // 0x74 lies 4 above kVkF1 and becomes Qt::Key_F1 + 4, which is F5.
  if (vk >= kVkF1 && vk < kVkF1 + kFKeyCount) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - kVkF1));
  for (const TKeyCode& code : kSpecialKeys) {
    if (code.VirtualKey == vk) return code.Key;
  }
  // Code 0 also ends here, so a stored hot key of 0 converts to an empty sequence or text.
  return Qt::Key_unknown;
}

// The first code of the table wins where two codes share a Qt key: the main
// keyboard's "-", "." and "/" before the numeric pad's.
int VirtualKeyOfKey(Qt::Key key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<int>(key);
  if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFKeyCount) return kVkF1 + (key - Qt::Key_F1);
  // Qt has a separate key for the numeric pad's Enter; both map to 0x0D, which reads back as
  // Key_Return.
  if (key == Qt::Key_Enter) return 0x0D;
  for (const TKeyCode& code : kSpecialKeys) {
    if (code.Key == key) return code.VirtualKey;
  }
  return 0;
}

}  // namespace

QKeySequence THotKeyMap::ToKeySequence(int hotKey) {
  const Qt::Key key = KeyOfVirtualKey(hotKey & kKeyMask);
  if (key == Qt::Key_unknown) return QKeySequence();
  const int bits = hotKey >> kModifierShift;
  Qt::KeyboardModifiers modifiers;
  for (const TModifier& m : kModifiers) {
    if (bits & m.Bit) modifiers |= m.Qt;
  }
  return QKeySequence(QKeyCombination(modifiers, key));
}

int THotKeyMap::FromKeySequence(const QKeySequence& keys) {
  if (keys.isEmpty()) return 0;
  // Only the first chord counts. Modifiers that kModifiers does not list, such as Qt's keypad
  // modifier, are dropped.
  const QKeyCombination combination = keys[0];
  const int vk = VirtualKeyOfKey(combination.key());
  if (vk == 0) return 0;
  int bits = 0;
  for (const TModifier& m : kModifiers) {
    if (combination.keyboardModifiers() & m.Qt) bits |= m.Bit;
  }
  return (bits << kModifierShift) | vk;
}

int THotKeyMap::TextToHotKey(const QString& text) {
  QStringList parts = text.trimmed().split(QLatin1Char('+'));
  // "Ctrl++" names the plus key.
  if (text.endsWith(QStringLiteral("++"))) {
    // "Ctrl++" splits into "Ctrl", "" and "". Dropping one empty part and filling the other leaves
    // "Ctrl" and "+", which gives 0x406B.
    parts.removeLast();
    parts.last() = QStringLiteral("+");
  }
  if (parts.isEmpty() || parts.last().isEmpty()) return 0;
  int bits = 0;
  // Each part before the last must name a modifier, in any order or letter case. A repeated name
  // sets the same bit again; one unknown name rejects the text.
  for (int i = 0; i + 1 < parts.size(); ++i) {
    const QString name = parts[i].trimmed();
    bool known = false;
    for (const TModifier& m : kModifiers) {
      if (name.compare(QLatin1String(m.Name), Qt::CaseInsensitive) == 0) {
        bits |= m.Bit;
        known = true;
      }
    }
    if (!known) return 0;
  }
  const QKeySequence key = QKeySequence::fromString(parts.last().trimmed(), QKeySequence::PortableText);
  // Qt reads a comma as a separator of chords, so "A, B" has a count of 2 and is refused.
  if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier) return 0;
  const int vk = VirtualKeyOfKey(key[0].key());
  return vk == 0 ? 0 : (bits << kModifierShift) | vk;
}

QString THotKeyMap::HotKeyToText(int hotKey) {
  const Qt::Key key = KeyOfVirtualKey(hotKey & kKeyMask);
  if (key == Qt::Key_unknown) return QString();
  QString text;
  const int bits = hotKey >> kModifierShift;
  // 0x6041 has the bits 0x60, Shift and Ctrl, and becomes "Shift+Ctrl+A", which TextToHotKey turns
  // back into 0x6041.
  for (const TModifier& m : kModifiers) {
    if (bits & m.Bit) text += QLatin1String(m.Name) + QLatin1Char('+');
  }
  return text + QKeySequence(key).toString(QKeySequence::PortableText);
}

}  // namespace quarv
