#pragma once

// The monitors of the X display that DISPLAY names, as XRandR lists the
// active ones (XRRGetMonitors): the screens a screen capture, a recording
// or a push can take. Any thread; each call asks the X server afresh.

#include <string>
#include <vector>

#include "lumora/MediaSample.h"

struct LumoDisplay {
  std::string name;
  // XRandR's primary monitor; the first one listed when none is marked.
  bool primary = false;
  // Its place and size in the root window, in pixels.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// In XRandR's order; none without an X display.
LUMORA_EXPORT std::vector<LumoDisplay> LumoEnumerateDisplays();

// The monitor a screen record's display number means: 0 the primary, any
// other number the first monitor that is not the primary (the primary when
// there is none). False without a monitor.
LUMORA_EXPORT bool LumoChooseDisplay(const std::vector<LumoDisplay>& displays, int display,
                                     LumoDisplay& chosen);
