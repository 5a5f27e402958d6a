/*
 * Lists and raises the session's windows over one X connection, which Open creates and the
 * destructor closes. ListWindows takes the ids from the window manager's stacking list, or from
 * the root's children when there is none, then fills one record per window from its properties. A
 * property that is unset or of the wrong shape leaves the record's default, so one odd window does
 * not spoil the list. RaiseWindow changes no stacking order itself but asks the window manager to
 * activate the window.
 */
#include "X11DesktopWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "X11Props.h"
#include "desktop/WindowProps.h"

namespace palvo::desktop {

namespace {

// Longer window lists are cut: a session has a few dozen windows.
constexpr long kMaxClientListItems = 4096;
// _NET_WM_ICON of a few images up to kMaxIconSide, in 32-bit items.
constexpr long kMaxIconItems = 2 * (kMaxIconSide * kMaxIconSide + 2);
// ICCCM's WM_STATE value of an iconified window.
constexpr long kIconicState = 3;

}  // namespace

// The null display name makes Xlib use the DISPLAY variable. A null result is what makes
// CreateDesktopWindows fall back to the empty desktop.
std::unique_ptr<X11DesktopWindows> X11DesktopWindows::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<X11DesktopWindows>(new X11DesktopWindows(display));
}

X11DesktopWindows::~X11DesktopWindows() { XCloseDisplay(m_display); }

std::vector<TopLevelWindow> X11DesktopWindows::ListWindows() {
  // The windows belong to other programs and can vanish between two requests, and Xlib's default
  // handler ends the process on an X error. The guard is therefore set up before the first request
  // and lives until the return.
  ErrorGuard guard(m_display);
  const Window root = DefaultRootWindow(m_display);
  // False creates an atom that does not exist yet, so a property nobody uses simply reads as
  // unset.
  const Atom stackingAtom = XInternAtom(m_display, "_NET_CLIENT_LIST_STACKING", False);
  const Atom nameAtom = XInternAtom(m_display, "_NET_WM_NAME", False);
  const Atom utf8Atom = XInternAtom(m_display, "UTF8_STRING", False);
  const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
  const Atom iconAtom = XInternAtom(m_display, "_NET_WM_ICON", False);
  const Atom typeAtom = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktopType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  const Atom dockType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  const Atom normalType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  const Atom stateAtom = XInternAtom(m_display, "_NET_WM_STATE", False);
  const Atom hiddenState = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
  const Atom wmStateAtom = XInternAtom(m_display, "WM_STATE", False);

  // Both orders run bottom to top; the list wants the top first.
  std::vector<Window> order;
  Property stacking;
  if (ReadProperty(m_display, root, stackingAtom, XA_WINDOW, kMaxClientListItems, &stacking) &&
      stacking.format == 32) {
    // Xlib delivers format 32 data as an array of long, 8 bytes each on 64-bit Linux, so these
    // items must not be read as uint32_t.
    const auto* ids = reinterpret_cast<const unsigned long*>(stacking.data);
    order.assign(ids, ids + stacking.count);
  } else {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The root's children can include windows no window manager lists, such as menus; IsShareable
    // later drops those without a title or process.
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
      order.assign(children, children + std::min<unsigned int>(count, kMaxClientListItems));
      // Xlib allocated the array, so it is freed here, after the ids have been copied.
      XFree(children);
    }
  }
  std::reverse(order.begin(), order.end());

  std::vector<TopLevelWindow> windows;
  windows.reserve(order.size());
  for (const Window id : order) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, id, &attributes) == 0) continue;  // gone meanwhile
    TopLevelWindow w;
    w.window = id;
    // IsViewable also requires every ancestor to be mapped, so a window inside an unmapped frame
    // counts as not mapped.
    w.mapped = attributes.map_state == IsViewable;

    Property name;
    if (ReadProperty(m_display, id, nameAtom, utf8Atom, kMaxTitleLength, &name) && name.format == 8) {
      w.title = DecodeTitle(reinterpret_cast<const char*>(name.data), name.count, true);
    } else {
      Property legacy;
      // WM_NAME is the older property, and its STRING type is Latin-1, hence the false passed to
      // DecodeTitle.
      if (ReadProperty(m_display, id, XA_WM_NAME, XA_STRING, kMaxTitleLength, &legacy) &&
          legacy.format == 8) {
        w.title = DecodeTitle(reinterpret_cast<const char*>(legacy.data), legacy.count, false);
      }
    }

    Property pid;
    // Without exactly one item the process id stays 0, and IsShareable then turns the window down.
    if (ReadProperty(m_display, id, pidAtom, XA_CARDINAL, 1, &pid) && pid.count == 1) {
      w.processId = pid.Items32().front();
    }

    Window owner = 0;
    if (XGetTransientForHint(m_display, id, &owner) != 0) w.transientFor = owner;

    Property type;
    // A window without this property stays Normal, the record's default; one that names only
    // unknown types ends as Other.
    if (ReadProperty(m_display, id, typeAtom, XA_ATOM, 32, &type) && type.format == 32 && type.count > 0) {
      // The first type the list knows decides.
      w.type = WindowType::Other;
      const auto* atoms = reinterpret_cast<const unsigned long*>(type.data);
      // Types are listed in order of preference. An unknown type followed by dock and normal gives
      // Dock: the unknown one is skipped and the first match ends the loop.
      for (unsigned long i = 0; i < type.count; ++i) {
        if (atoms[i] == desktopType)
          w.type = WindowType::Desktop;
        else if (atoms[i] == dockType)
          w.type = WindowType::Dock;
        else if (atoms[i] == normalType)
          w.type = WindowType::Normal;
        else
          continue;
        break;
      }
    }

    Property wmState;
    // The property's type is the WM_STATE atom itself, so the same atom is passed as name and
    // type.
    if (ReadProperty(m_display, id, wmStateAtom, wmStateAtom, 2, &wmState) && wmState.format == 32 &&
        wmState.count >= 1) {
      w.iconified = reinterpret_cast<const long*>(wmState.data)[0] == kIconicState;
    }
    Property netState;
    if (ReadProperty(m_display, id, stateAtom, XA_ATOM, 64, &netState) && netState.format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(netState.data);
      for (unsigned long i = 0; i < netState.count; ++i) {
        // This only ever sets the flag, so an iconic WM_STATE found above is kept when the hidden
        // state is absent.
        if (atoms[i] == hiddenState) w.iconified = true;
      }
    }

    Property icon;
    // The limit comes to 2,097,156 items. An image cut short by it fails ReadNetWmIcon's size
    // check, while complete ones before it still count.
    if (ReadProperty(m_display, id, iconAtom, XA_CARDINAL, kMaxIconItems, &icon)) {
      const std::vector<uint32_t> items = icon.Items32();
      // An empty vector may hand over a null pointer, which ReadNetWmIcon accepts.
      w.icon = ReadNetWmIcon(items.data(), items.size());
    }
    windows.push_back(std::move(w));
  }
  return windows;
}

bool X11DesktopWindows::RaiseWindow(uint64_t window) {
  ErrorGuard guard(m_display);
  const Window id = static_cast<Window>(window);
  XWindowAttributes attributes;
  // A window that is gone is reported here, before anything is sent.
  if (XGetWindowAttributes(m_display, id, &attributes) == 0) return false;
  const Window root = DefaultRootWindow(m_display);
  // An iconified window is unmapped; the map request asks the window
  // manager to restore it (ICCCM 4.1.4).
  if (attributes.map_state != IsViewable) XMapRaised(m_display, id);
  XEvent event;
  // Zeroing also sets the data items not filled below; the third, the requester's own active
  // window, stays 0 for none.
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the user asked for it
  event.xclient.data.l[1] = CurrentTime;
  // The message names the window but goes to the root with these two masks, which is how the
  // window manager, listening there, receives it.
  XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // XSendEvent only queues the request, and no call that waits for a reply follows, so without the
  // flush it could sit in the buffer.
  XFlush(m_display);
  // True means the request was sent; the window manager may still decline to activate the window.
  return true;
}

}  // namespace palvo::desktop
