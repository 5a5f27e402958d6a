/*
 * Sets or clears the skip-taskbar state of an X11 window by one of two routes. A window that is
 * not visible gets its _NET_WM_STATE property rewritten directly, while for a visible one a client
 * message goes to the root window, where the window manager listens. Both routes need the same two
 * atoms, which are looked up on the server at each call. The return value says that the request
 * was sent, not that a window manager acted on it.
 */
#include "hotkeys/TaskbarHint.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace palvo::hotkeys {

namespace {

// Blocks for a round trip to the server. The atom is created if it does not exist yet (the 0
// argument), so XCB_ATOM_NONE comes back only when the request itself failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The window's _NET_WM_STATE atoms with the one added or taken out.
void WriteState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                bool add) {
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
  // A missing property comes back with format 0, so the list then starts empty.
  if (reply != nullptr && reply->format == 32) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i) {
      // Dropping the atom here in both cases keeps it from appearing twice when it is added again
      // below.
      if (values[i] != skip) atoms.push_back(values[i]);
    }
  }
  std::free(reply);
  if (add) atoms.push_back(skip);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
}

}  // namespace

bool SetSkipTaskbar(QWindow* window, bool skip) {
  // Only the xcb platform's windows are X windows (the offscreen one may
  // offer an X connection of its own).
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The handle is checked before winId() is called, because winId() would create the native window
  // as a side effect.
  if (x11 == nullptr || x11->connection() == nullptr || window == nullptr || window->handle() == nullptr)
    return false;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return false;
  if (!window->isVisible()) {
    WriteState(connection, id, state, skipTaskbar, skip);
  } else {
    // A mapped window's state belongs to the window manager: ask it.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event;
    // Zeroing also leaves data32[2] at 0, which tells the window manager that no second state is
    // to be changed.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.data.data32[1] = skipTaskbar;
    event.data.data32[3] = 1;  // from a normal application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }
  // xcb only buffers requests; without the flush the change could wait until something else is
  // sent.
  xcb_flush(connection);
  return true;
}

}  // namespace palvo::hotkeys
