#include "X11InputInjector.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>

#include "X11Props.h"
#include "lumora/Displays.h"

namespace palvo::desktop {

namespace {

// Window trees are shallow; a deeper one is not walked further.
constexpr int kMaxTreeDepth = 32;
// How long a monitor's area is taken as known: a share asks at every
// record, a monitor list costs a connection of its own.
constexpr auto kAreaLifetime = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<X11InputInjector> X11InputInjector::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<X11InputInjector>(new X11InputInjector(display));
}

X11InputInjector::~X11InputInjector() {
  ReleaseAll();
  XCloseDisplay(m_display);
}

QRect X11InputInjector::DisplayArea(int display) {
  const int screen = DefaultScreen(m_display);
  if (display == 0) return QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
  using Clock = std::chrono::steady_clock;
  if (m_areaTaken.time_since_epoch().count() != 0 && Clock::now() - m_areaTaken < kAreaLifetime) {
    const auto it = m_areas.find(display);
    if (it != m_areas.end()) return it->second;
  } else {
    m_areas.clear();
  }
  // The capture's own choice of monitor, from the same list.
  LumoDisplay chosen;
  QRect area;
  if (LumoChooseDisplay(LumoEnumerateDisplays(), display, chosen))
    area = QRect(chosen.left, chosen.top, chosen.width, chosen.height);
  if (m_areas.empty()) m_areaTaken = Clock::now();
  m_areas[display] = area;
  return area;
}

uint32_t X11InputInjector::ProcessOfWindow(unsigned long window) {
  const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
  const Window root = DefaultRootWindow(m_display);
  Window w = window;
  for (int depth = 0; w != None && w != root && depth < kMaxTreeDepth; ++depth) {
    Property pid;
    if (ReadProperty(m_display, w, pidAtom, XA_CARDINAL, 1, &pid) && pid.count == 1)
      return pid.Items32().front();
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, w, &rootReturn, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  return 0;
}

uint32_t X11InputInjector::ProcessAt(QPoint point) {
  ErrorGuard guard(m_display);
  const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
  const Window root = DefaultRootWindow(m_display);
  // Down from the top-level window under the point (a window manager's
  // frame) to the first window that names its process.
  Window parent = root;
  for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
    int x = 0;
    int y = 0;
    Window child = None;
    if (XTranslateCoordinates(m_display, root, parent, point.x(), point.y(), &x, &y, &child) == 0 ||
        child == None)
      return 0;
    Property pid;
    if (ReadProperty(m_display, child, pidAtom, XA_CARDINAL, 1, &pid) && pid.count == 1)
      return pid.Items32().front();
    parent = child;
  }
  return 0;
}

uint32_t X11InputInjector::ActiveProcess() {
  ErrorGuard guard(m_display);
  const Window root = DefaultRootWindow(m_display);
  Property active;
  if (ReadProperty(m_display, root, XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 1,
                   &active) &&
      active.count == 1) {
    const Window w = static_cast<Window>(reinterpret_cast<const unsigned long*>(active.data)[0]);
    if (w != None) return ProcessOfWindow(w);
  }
  // Without a window manager that tells, the window with the focus.
  Window focus = None;
  int revert = 0;
  XGetInputFocus(m_display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  return ProcessOfWindow(focus);
}

void X11InputInjector::DoMotion(QPoint point) {
  XTestFakeMotionEvent(m_display, DefaultScreen(m_display), point.x(), point.y(), CurrentTime);
  XFlush(m_display);
}

void X11InputInjector::DoButton(int button, bool down) {
  XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
  XFlush(m_display);
}

void X11InputInjector::DoKey(uint32_t keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(m_display, keysym);
  if (code == 0) return;  // not on this keyboard's map
  XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
  XFlush(m_display);
}

}  // namespace palvo::desktop
