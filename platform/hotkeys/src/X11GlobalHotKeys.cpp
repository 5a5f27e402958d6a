/*
 * Holds key grabs on the X root window and turns matching key events into the Pressed signal.
 * Register translates a combination into a keycode and a modifier mask, grabs it once per lock
 * state and records it in m_grabs only if the server accepted all the variants. The native event
 * filter compares incoming key events with that list. Unregister and UnregisterAll release the
 * grabs and drop their entries together, so the list mirrors what was granted.
 */
#include "X11GlobalHotKeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <cstdlib>

namespace palvo::hotkeys {

namespace {

// Caps Lock and Num Lock (Mod2 on every common keyboard map): a grab is
// made for each of their four states so that they do not hide the key.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a combination is matched on.
constexpr uint16_t kUsedMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

std::unique_ptr<X11GlobalHotKeys> X11GlobalHotKeys::Create() {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return nullptr;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return nullptr;
  return std::unique_ptr<X11GlobalHotKeys>(new X11GlobalHotKeys(connection, screen->root));
}

X11GlobalHotKeys::X11GlobalHotKeys(xcb_connection_t* connection, uint32_t root)
    : m_connection(connection), m_root(root), m_keySymbols(xcb_key_symbols_alloc(connection)) {
  // Needs a living application object; Create has checked qGuiApp before it gets here.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
  // The application may already be gone when this object is destroyed, hence the test.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  UnregisterAll();
  xcb_key_symbols_free(m_keySymbols);
}

bool X11GlobalHotKeys::Register(int id, QKeyCombination keys) {
  Unregister(id);
  const uint32_t keysym = KeySymOf(keys.key());
  if (keysym == 0 || m_keySymbols == nullptr) return false;
  // X grabs keycodes, not keysyms. The result is an allocated list ended by XCB_NO_SYMBOL, which
  // the caller frees; only its first keycode is used.
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_keySymbols, keysym);
  if (codes == nullptr) return false;
  const xcb_keycode_t keycode = codes[0];
  std::free(codes);
  if (keycode == XCB_NO_SYMBOL) return false;

  const Grab grab{id, keycode, ModMaskOf(keys.keyboardModifiers())};
  // All four requests go out before the first answer is awaited, so the server can work through
  // them together instead of one round trip each.
  std::vector<xcb_void_cookie_t> cookies;
  for (const uint16_t lock : kLockMasks) {
    cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | lock, grab.keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  bool taken = true;
  // The loop goes on after a failure so that each cookie is checked and each error freed.
  for (const xcb_void_cookie_t cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
      taken = false;  // BadAccess: another client holds it
      std::free(error);
    }
  }
  if (!taken) {
    // Releases only the variants this client got; the others stay theirs.
    Ungrab(grab);
    return false;
  }
  m_grabs.push_back(grab);
  return true;
}

void X11GlobalHotKeys::Ungrab(const Grab& grab) {
  for (const uint16_t lock : kLockMasks)
    xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | lock);
  // Without the flush the release could stay in xcb's buffer and keep the key from other clients.
  xcb_flush(m_connection);
}

void X11GlobalHotKeys::Unregister(int id) {
  for (auto it = m_grabs.begin(); it != m_grabs.end();) {
    if (it->id == id) {
      Ungrab(*it);
      it = m_grabs.erase(it);
    } else {
      ++it;
    }
  }
}

void X11GlobalHotKeys::UnregisterAll() {
  for (const Grab& grab : m_grabs) Ungrab(grab);
  m_grabs.clear();
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  if (type == XCB_MAPPING_NOTIFY) {
    // The cached key table must follow a change of keyboard layout, or later Register calls would
    // look up old keycodes. The event is passed on, since Qt needs it too.
    xcb_refresh_keyboard_mapping(m_keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
    return false;
  }
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (key->event != m_root) return false;
  // Drops the lock bits, which the stored masks do not contain: Control+Alt with Num Lock arrives
  // as 4 | 8 | 16 = 28 and becomes 12.
  const uint16_t modifiers = key->state & kUsedMask;
  for (const Grab& grab : m_grabs) {
    if (grab.keycode != key->detail || grab.modifiers != modifiers) continue;
    // The release of a grabbed key is swallowed like its press but emits nothing. The queued call
    // carries a copy of the id, so the grab may be gone by the time it runs, and Qt discards the
    // call if this object is destroyed first.
    if (type == XCB_KEY_PRESS) {
      // Out of the event filter: the receiver may open windows.
      QMetaObject::invokeMethod(
          this, [this, id = grab.id] { Q_EMIT Pressed(id); }, Qt::QueuedConnection);
    }
    return true;
  }
  return false;
}

}  // namespace palvo::hotkeys
