/*
 * Opens an X connection and keeps its failures from ending the process. Open registers the
 * connection in a process-wide map, where the static error handler looks up the object whose count
 * to raise. Sync compares that count with the one it saw last.
 */
#include "XDisplay.h"

#include <map>
#include <mutex>

namespace lumora {

namespace {

std::mutex g_mutex;  // guards both below
std::map<Display*, XDisplay*> g_displays;
XErrorHandler g_previous = nullptr;

}  // namespace

int XDisplay::OnError(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (const auto it = g_displays.find(display); it != g_displays.end()) {
      ++it->second->m_errors;
      return 0;
    }
    // Copied under the lock but called after its release, so the foreign handler does not run
    // while g_mutex is held.
    previous = g_previous;
  }
  return previous ? previous(display, event) : 0;
}

void XDisplay::OnIoExit(Display*, void* self) { static_cast<XDisplay*>(self)->m_broken = true; }

bool XDisplay::Open(std::string& error) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "no X display to open";
    return false;
  }
  XSetIOErrorExitHandler(display, &XDisplay::OnIoExit, this);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_displays.empty()) {
    XErrorHandler replaced = XSetErrorHandler(&XDisplay::OnError);
    // Our handler stays installed after the last connection closes; storing it as the previous one
    // would make OnError call itself endlessly.
    if (replaced != &XDisplay::OnError) g_previous = replaced;
  }
  g_displays[display] = this;
  m_display = display;
  return true;
}

bool XDisplay::Sync() {
  if (!m_display || m_broken) return false;
  XSync(m_display, False);
  const int errors = m_errors.load();
  const bool clean = errors == m_synced && !m_broken;
  m_synced = errors;
  return clean;
}

XDisplay::~XDisplay() {
  if (!m_display) return;
  XCloseDisplay(m_display);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_displays.erase(m_display);
}

}  // namespace lumora
