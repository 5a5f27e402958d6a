/*
 * Translates keys in two steps: the viewer turns a Qt key into a virtual-key code, and the host
 * turns that code into a keysym to press. Both functions compute contiguous runs by offset and
 * look up the rest in the tables above them. Keypad 7, for example, becomes 0x67 and then XK_KP_7,
 * while the main block's 7 becomes 0x37 and then XK_7. A key or code found nowhere ends as 0.
 */
#include "desktop/VirtualKeys.h"

#include <X11/keysym.h>

#include <Qt>
#include <iterator>
#include <utility>

namespace palvo::desktop {

namespace {

// Codes whose keysym is not a run of letters, digits or function keys.
constexpr std::pair<int, uint32_t> kKeysyms[] = {
    {0x08, XK_BackSpace},    {0x09, XK_Tab},         {0x0C, XK_Clear},       {0x0D, XK_Return},
    {0x10, XK_Shift_L},      {0x11, XK_Control_L},   {0x12, XK_Alt_L},       {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},    {0x1B, XK_Escape},      {0x20, XK_space},       {0x21, XK_Prior},
    {0x22, XK_Next},         {0x23, XK_End},         {0x24, XK_Home},        {0x25, XK_Left},
    {0x26, XK_Up},           {0x27, XK_Right},       {0x28, XK_Down},        {0x29, XK_Select},
    {0x2A, XK_Print},        {0x2B, XK_Execute},     {0x2C, XK_Print},       {0x2D, XK_Insert},
    {0x2E, XK_Delete},       {0x2F, XK_Help},        {0x5B, XK_Super_L},     {0x5C, XK_Super_R},
    {0x5D, XK_Menu},         {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},      {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},  {0x6E, XK_KP_Decimal},  {0x6F, XK_KP_Divide},   {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},  {0xA0, XK_Shift_L},     {0xA1, XK_Shift_R},     {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},       {0xA5, XK_Alt_R},       {0xBA, XK_semicolon},
    {0xBB, XK_equal},        {0xBC, XK_comma},       {0xBD, XK_minus},       {0xBE, XK_period},
    {0xBF, XK_slash},        {0xC0, XK_grave},       {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},

};

// Qt keys whose code is not their own value (letters and digits are).
constexpr std::pair<int, int> kQtKeys[] = {
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},          {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},       {Qt::Key_Return, 0x0D},       {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},       {Qt::Key_Control, 0x11},      {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0xA5},       {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},      {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},        {Qt::Key_Select, 0x29},       {Qt::Key_Print, 0x2C},
    {Qt::Key_Execute, 0x2B},     {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},        {Qt::Key_Meta, 0x5B},         {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},     {Qt::Key_Menu, 0x5D},         {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},       {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},        {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},         {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_QuoteDbl, 0xDE},
};

// The shifted digits of the main block (a US layout), in the order 1 to 9, 0.
constexpr int kShiftedDigits[] = {
    Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,    Qt::Key_Percent,
    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft, Qt::Key_ParenRight};

}  // namespace

// The tests run from narrow to general, and their order matters: the keypad switch must come
// before the shifted digits and the table, which hold some of the same Qt keys with main-block
// codes.
int VirtualKeyOfQtKey(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
    // Qt gives both blocks the same key value, so only the flag separates 0x60 to 0x69 from 0x30
    // to 0x39.
    return keypad ? 0x60 + (qtKey - Qt::Key_0) : 0x30 + (qtKey - Qt::Key_0);
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
  // F24 gives 0x70 + 23 = 0x87, the upper bound KeysymOfVirtualKey accepts for function keys.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kVkF1 + (qtKey - Qt::Key_F1);
  if (keypad) {
    // Asterisk shows why this comes first: on the keypad it is 0x6A, but in the main block it is
    // shifted 8 and would become 0x38 below.
    switch (qtKey) {
      case Qt::Key_Asterisk:
        return 0x6A;
      case Qt::Key_Plus:
        return 0x6B;
      case Qt::Key_Minus:
        return 0x6D;
      case Qt::Key_Period:
        return 0x6E;
      case Qt::Key_Slash:
        return 0x6F;
      // Other keypad keys, such as Enter or the arrows, fall through and get the same code as
      // their main-block twins.
      default:
        break;
    }
  }
  for (std::size_t i = 0; i < std::size(kShiftedDigits); ++i) {
    // Position 0 is the exclamation mark and gives 0x31, the code of 1. Position 9 is the right
    // parenthesis on the 0 key, which needs its own case because 0x31 + 9 would be 0x3A, no
    // digit's code.
    if (kShiftedDigits[i] == qtKey) return i == 9 ? 0x30 : 0x31 + static_cast<int>(i);
  }
  // Several Qt keys share a code, since a code names a physical key: semicolon and colon both give
  // 0xBA, and the Shift press travels as a key of its own.
  for (const auto& [key, code] : kQtKeys) {
    if (key == qtKey) return code;
  }
  return 0;
}

// The four runs and the table do not overlap, so their order does not affect the result.
uint32_t KeysymOfVirtualKey(int virtualKey) {
  if (virtualKey >= 0x30 && virtualKey <= 0x39) return XK_0 + static_cast<uint32_t>(virtualKey - 0x30);
  // Code 0x43 is two past 0x41 and gives XK_c.
  if (virtualKey >= 0x41 && virtualKey <= 0x5A) return XK_a + static_cast<uint32_t>(virtualKey - 0x41);
  if (virtualKey >= 0x60 && virtualKey <= 0x69) return XK_KP_0 + static_cast<uint32_t>(virtualKey - 0x60);
  if (virtualKey >= kVkF1 && virtualKey <= 0x87) return XK_F1 + static_cast<uint32_t>(virtualKey - kVkF1);
  // Generic and left-hand modifiers share a keysym: 0x10 and 0xA0 both give XK_Shift_L. A key
  // pressed under one code and released under the other is therefore still the same entry in
  // InputInjector's held set.
  for (const auto& [code, keysym] : kKeysyms) {
    if (code == virtualKey) return keysym;
  }
  // InputInjector::Key takes 0 as having no keysym and injects nothing.
  return 0;
}

}  // namespace palvo::desktop
