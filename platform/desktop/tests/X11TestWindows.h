#pragma once

// Windows of the test's making on an X connection of their own, with the
// properties other programs set: title, process id, owner, type, icon.
// Every call flushes, so another connection sees the window at once.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

namespace palvotest {

class X11TestWindows {
 public:
  explicit X11TestWindows(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
  ~X11TestWindows() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  X11TestWindows(const X11TestWindows&) = delete;
  X11TestWindows& operator=(const X11TestWindows&) = delete;

  Display* display() const { return m_display; }
  Atom AtomOf(const char* name) const { return XInternAtom(m_display, name, False); }

  Window Create(bool map = true) {
    const Window w =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 120, 0, 0, 0xffffff);
    if (map) XMapWindow(m_display, w);
    XSync(m_display, False);
    return w;
  }
  void SetUtf8Title(Window w, const std::string& title) {
    XChangeProperty(m_display, w, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(m_display, False);
  }
  void SetLatin1Title(Window w, const std::string& title) {
    XChangeProperty(m_display, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(m_display, False);
  }
  void SetCardinals(Window w, const char* name, const std::vector<uint32_t>& items) {
    std::vector<long> longs(items.begin(), items.end());
    XChangeProperty(m_display, w, AtomOf(name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(longs.data()), static_cast<int>(longs.size()));
    XSync(m_display, False);
  }
  void SetPid(Window w, uint32_t pid) { SetCardinals(w, "_NET_WM_PID", {pid}); }
  void SetType(Window w, const char* type) {
    const long atom = static_cast<long>(AtomOf(type));
    XChangeProperty(m_display, w, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atom), 1);
    XSync(m_display, False);
  }
  void SetTransientFor(Window w, Window owner) {
    XSetTransientForHint(m_display, w, owner);
    XSync(m_display, False);
  }
  // A normal window with a title and a process, mapped; set before the
  // map, so that a window manager frames it as it is.
  Window CreateApp(const std::string& title, uint32_t pid) {
    const Window w = Create(false);
    SetUtf8Title(w, title);
    SetPid(w, pid);
    XMapWindow(m_display, w);
    XSync(m_display, False);
    return w;
  }

 private:
  Display* m_display;
};

// A square icon of side x side pixels in one colour, as _NET_WM_ICON items.
inline std::vector<uint32_t> SquareIcon(uint32_t side, uint32_t argb) {
  std::vector<uint32_t> items = {side, side};
  items.insert(items.end(), static_cast<std::size_t>(side) * side, argb);
  return items;
}

}  // namespace palvotest
