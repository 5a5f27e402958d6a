/*
 * Lists an X server's monitors and picks one of them. LumoEnumerateDisplays opens its own
 * connection and hands it to ListDisplays, which asks XRandR or falls back to the whole default
 * screen. The list it builds marks exactly one entry primary unless it is empty, and
 * LumoChooseDisplay relies on that mark.
 */
#include "lumora/Displays.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

#include "XDisplay.h"

namespace lumora {

std::vector<LumoDisplay> ListDisplays(Display* display) {
  std::vector<LumoDisplay> displays;
  if (!display) return displays;
  int eventBase = 0;
  int errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
    // A server without XRandR still has its one screen.
    LumoDisplay whole;
    whole.name = "screen";
    whole.primary = true;
    whole.width = DisplayWidth(display, DefaultScreen(display));
    whole.height = DisplayHeight(display, DefaultScreen(display));
    displays.push_back(whole);
    return displays;
  }
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  bool anyPrimary = false;
  for (int i = 0; i < count; ++i) {
    LumoDisplay entry;
    if (char* name = XGetAtomName(display, monitors[i].name)) {
      entry.name = name;
      XFree(name);
    }
    // Only the first monitor flagged primary keeps the mark; a later one is stored as an ordinary
    // entry.
    entry.primary = monitors[i].primary != 0 && !anyPrimary;
    anyPrimary = anyPrimary || entry.primary;
    entry.left = monitors[i].x;
    entry.top = monitors[i].y;
    entry.width = monitors[i].width;
    entry.height = monitors[i].height;
    displays.push_back(entry);
  }
  if (monitors) XRRFreeMonitors(monitors);
  // With no primary reported, the first monitor takes the role, so that display 0 can still be
  // chosen.
  if (!anyPrimary && !displays.empty()) displays.front().primary = true;
  return displays;
}

}  // namespace lumora

std::vector<LumoDisplay> LumoEnumerateDisplays() {
  lumora::XDisplay display;
  std::string error;
  if (!display.Open(error)) return {};
  return lumora::ListDisplays(display.Get());
}

bool LumoChooseDisplay(const std::vector<LumoDisplay>& displays, int display, LumoDisplay& chosen) {
  const LumoDisplay* primary = nullptr;
  const LumoDisplay* other = nullptr;
  for (const LumoDisplay& entry : displays) {
    if (entry.primary && !primary) primary = &entry;
    if (!entry.primary && !other) other = &entry;
  }
  // display is a switch, not an index: 0 means the primary, other values the first non-primary
  // entry. For A, B (primary), C, both 1 and 2 give A. With a single primary monitor, any value
  // gives that one.
  const LumoDisplay* pick = display != 0 && other ? other : primary;
  if (!pick) return false;
  chosen = *pick;
  return true;
}
