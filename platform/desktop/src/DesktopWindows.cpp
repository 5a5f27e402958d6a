/*
 * Decides which windows qualify for sharing and picks the source of the session's windows: the X11
 * desktop when it opens, else one that lists and raises nothing, so callers need no null check.
 */
#include "desktop/DesktopWindows.h"

#include "X11DesktopWindows.h"

namespace palvo::desktop {

bool IsShareable(const TopLevelWindow& window, uint32_t ownProcessId) {
  if (!window.mapped && !window.iconified) return false;
  if (window.transientFor != 0) return false;
  if (window.type == WindowType::Desktop || window.type == WindowType::Dock) return false;
  if (window.title.isEmpty()) return false;
  // An id of 0 means the process is undeclared, so ownership cannot be compared.
  return window.processId != 0 && window.processId != ownProcessId;
}

namespace {

class NoDesktopWindows : public DesktopWindows {
 public:
  std::vector<TopLevelWindow> ListWindows() override { return {}; }
  bool RaiseWindow(uint64_t) override { return false; }
};

}  // namespace

std::unique_ptr<DesktopWindows> CreateDesktopWindows() {
  auto x11 = X11DesktopWindows::Open();
  if (x11) return x11;
  return std::make_unique<NoDesktopWindows>();
}

}  // namespace palvo::desktop
