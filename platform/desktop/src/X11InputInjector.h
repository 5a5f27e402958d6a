#pragma once

// Input injection through XTest on an X connection of its own, apart from
// Qt's; the window questions read the EWMH properties of other programs'
// windows.

#include <chrono>
#include <map>
#include <memory>

#include "desktop/InputInjector.h"

using Display = struct _XDisplay;

namespace palvo::desktop {

class X11InputInjector : public InputInjector {
 public:
  // Null when no display opens or it lacks XTest.
  static std::unique_ptr<X11InputInjector> Open();
  ~X11InputInjector() override;

  bool Available() const override { return true; }
  QRect DisplayArea(int display) override;
  uint32_t ProcessAt(QPoint point) override;
  uint32_t ActiveProcess() override;

 protected:
  void DoMotion(QPoint point) override;
  void DoButton(int button, bool down) override;
  void DoKey(uint32_t keysym, bool down) override;

 private:
  explicit X11InputInjector(Display* display) : m_display(display) {}
  // The process of the window or of the nearest window above it in the
  // tree that says (a window manager's frame holds the program's window).
  uint32_t ProcessOfWindow(unsigned long window);

  Display* m_display;
  // The monitors change rarely; a share asks for its area at every record.
  std::map<int, QRect> m_areas;
  std::chrono::steady_clock::time_point m_areaTaken;
};

}  // namespace palvo::desktop
