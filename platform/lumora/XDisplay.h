#pragma once

// One Xlib connection of the engine's own to the X display that DISPLAY
// names, used by one thread at a time. Xlib reports request errors through
// one process-wide handler: the engine's handler takes the errors of its
// own connections (counted on the connection, never fatal: a window that
// went away between two requests is no reason to end the program) and
// hands every other connection's to the handler it replaced. A lost
// connection (the server went away) marks the connection broken instead of
// ending the process; nothing is sent on it after that.

#include <X11/Xlib.h>

#include <atomic>
#include <string>

namespace lumora {

class XDisplay {
 public:
  XDisplay() = default;
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // False with the reason when there is no X display to open.
  bool Open(std::string& error);
  Display* Get() const { return m_display; }
  bool Broken() const { return m_broken.load(); }
  // The request errors of this connection so far.
  int Errors() const { return m_errors.load(); }
  // Waits for the server to have handled every request sent so far; false
  // when one of them failed since the last call, or the connection broke.
  bool Sync();

 private:
  static int OnError(Display* display, XErrorEvent* event);
  static void OnIoExit(Display* display, void* self);

  Display* m_display = nullptr;
  std::atomic<bool> m_broken{false};
  std::atomic<int> m_errors{0};
  int m_synced = 0;
};

}  // namespace lumora
