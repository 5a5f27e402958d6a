/*
 * Serves the window list a test filled in. A raise is recorded only when its id is in that list,
 * so a failed raise leaves no entry.
 */
#include "desktop/FakeDesktopWindows.h"

#include <algorithm>

namespace palvo::desktop {

std::vector<TopLevelWindow> FakeDesktopWindows::ListWindows() { return windows; }

bool FakeDesktopWindows::RaiseWindow(uint64_t window) {
  const bool known = std::any_of(windows.begin(), windows.end(),
                                 [&](const TopLevelWindow& w) { return w.window == window; });
  if (known) raised.push_back(window);
  return known;
}

}  // namespace palvo::desktop
