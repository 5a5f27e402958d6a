#pragma once

// A desktop of the test's making: the windows it is given, and the windows
// raised, in order.

#include <vector>

#include "desktop/DesktopWindows.h"

namespace palvo::desktop {

class FakeDesktopWindows : public DesktopWindows {
 public:
  std::vector<TopLevelWindow> windows;
  std::vector<uint64_t> raised;

  std::vector<TopLevelWindow> ListWindows() override;
  bool RaiseWindow(uint64_t window) override;
};

}  // namespace palvo::desktop
