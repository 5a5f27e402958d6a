#pragma once

// Windows virtual-key codes, which remote-control records carry because
// the peers expect them: the viewer's Qt keys to codes, and the host's
// codes to X keysyms. Codes without a counterpart give 0.
// Any thread.

#include <cstdint>

namespace palvo::desktop {

// Virtual-key codes the replay and the viewer name.
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12;  // Alt
constexpr int kVkEscape = 0x1B;
constexpr int kVkLeft = 0x25;
constexpr int kVkDown = 0x28;
constexpr int kVkF1 = 0x70;
constexpr int kVkF12 = 0x7B;

// The code of a Qt key (Qt::Key); keypad tells the keypad's digits and
// operators from the main block's.
int VirtualKeyOfQtKey(int qtKey, bool keypad);

// The keysym a code presses on the host: letters as lower case, the
// shifted character being Shift's work.
uint32_t KeysymOfVirtualKey(int virtualKey);

}  // namespace palvo::desktop
