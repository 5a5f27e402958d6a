#pragma once

// What the desktop's X11 parts share: an error guard for windows that go
// away while they are read, and one property read.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace palvo::desktop {

// Windows go away while they are read: their errors are expected and must
// not end the program through Xlib's default handler.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class ErrorGuard {
 public:
  explicit ErrorGuard(Display* display) : m_display(display), m_previous(XSetErrorHandler(IgnoreXError)) {}
  ~ErrorGuard() {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
  }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;

 private:
  Display* m_display;
  int (*m_previous)(Display*, XErrorEvent*);
};

// One property's value; format 32 items come as longs from Xlib.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  Property() = default;
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  ~Property() {
    if (data != nullptr) XFree(data);
  }
  std::vector<uint32_t> Items32() const {
    std::vector<uint32_t> items;
    if (format != 32 || data == nullptr) return items;
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    items.reserve(count);
    for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<uint32_t>(longs[i]));
    return items;
  }
};

inline bool ReadProperty(Display* display, Window window, Atom name, Atom type, long maxItems,
                         Property* out) {
  unsigned long after = 0;
  const int rc = XGetWindowProperty(display, window, name, 0, maxItems, False, type, &out->type, &out->format,
                                    &out->count, &after, &out->data);
  return rc == Success && out->type != None && out->data != nullptr;
}

}  // namespace palvo::desktop
