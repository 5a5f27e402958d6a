#pragma once

// Keeps a top-level window off the taskbar. Qt's tool-window type alone
// leaves the decision to the window manager (openbox keeps such windows on
// its task list), so on X11 the window states it itself through the
// standard state _NET_WM_STATE_SKIP_TASKBAR: written on the window before
// it maps (Qt merges its own states into it) and asked of the window
// manager while it is mapped. Elsewhere nothing happens.
//
// GUI thread only.

class QWindow;

namespace palvo::hotkeys {

// False when the platform has no such hint (not X11) or the window has no
// native window yet.
bool SetSkipTaskbar(QWindow* window, bool skip);

}  // namespace palvo::hotkeys
