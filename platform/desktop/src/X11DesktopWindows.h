#pragma once

// The window list and raising on an X11 connection of its own (libX11),
// apart from Qt's: the windows are other programs', read through the
// properties of the EWMH and ICCCM.

#include <memory>

#include "desktop/DesktopWindows.h"

using Display = struct _XDisplay;

namespace palvo::desktop {

class X11DesktopWindows : public DesktopWindows {
 public:
  // Null when no display opens.
  static std::unique_ptr<X11DesktopWindows> Open();
  ~X11DesktopWindows() override;

  std::vector<TopLevelWindow> ListWindows() override;
  bool RaiseWindow(uint64_t window) override;

 private:
  explicit X11DesktopWindows(Display* display) : m_display(display) {}
  Display* m_display;
};

}  // namespace palvo::desktop
