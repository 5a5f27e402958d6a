#pragma once

// The top-level windows of the user's session, for choosing what to share,
// and raising the chosen one. On Linux this reads the X session's window
// manager properties (X11DesktopWindows); without a display the list is
// empty and nothing is raised. Tests give the fake.
// GUI thread.

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace palvo::desktop {

// _NET_WM_WINDOW_TYPE, as far as sharing cares.
enum class WindowType { Normal, Desktop, Dock, Other };

struct TopLevelWindow {
  uint64_t window = 0;        // the X window id
  QString title;              // _NET_WM_NAME, else WM_NAME
  uint32_t processId = 0;     // _NET_WM_PID, 0 when unset
  uint64_t transientFor = 0;  // WM_TRANSIENT_FOR, 0 when unset
  WindowType type = WindowType::Normal;
  bool mapped = false;
  bool iconified = false;  // WM_STATE iconic or _NET_WM_STATE_HIDDEN
  QImage icon;             // _NET_WM_ICON, null when unset or malformed
};

// Whether a window may be offered for sharing: shown or iconified, owned
// by no other window, neither the desktop nor a dock, with a title and a
// process that is not ownProcessId.
bool IsShareable(const TopLevelWindow& window, uint32_t ownProcessId);

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;
  // Every top-level window, top of the stack first.
  virtual std::vector<TopLevelWindow> ListWindows() = 0;
  // Restores the window when iconified and raises and activates it; false
  // when there is no such window.
  virtual bool RaiseWindow(uint64_t window) = 0;
};

// The desktop of this session: X11 when a display opens, else an empty one.
std::unique_ptr<DesktopWindows> CreateDesktopWindows();

}  // namespace palvo::desktop
