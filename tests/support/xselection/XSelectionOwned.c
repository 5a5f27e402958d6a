/* palvo-xselection <display> <selection>: exits 0 when a client owns the
 * selection on that display (a window manager owns "WM_S0", a system tray
 * "_NET_SYSTEM_TRAY_S0"), 1 when none does, 2 when the display cannot be
 * opened.
 *
 * palvo-xselection <display> --managed: maps a small window and exits 0
 * once a window manager has reparented it into a frame (within a second),
 * 1 when none has; the window is gone either way. A window manager owns
 * its selection before it reaches its event loop, and openbox can lose a
 * map request that comes in that gap (the window then never shows), so
 * XSession.h waits for this too.
 *
 * A separate program keeps Xlib's macros out of the Qt tests that include
 * the header. */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static long NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

static int Managed(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0);
  XStoreName(display, probe, "palvo window manager probe");
  XSelectInput(display, probe, StructureNotifyMask);
  XMapWindow(display, probe);
  XFlush(display);
  int reparented = 0;
  const long deadline = NowMs() + 1000;
  while (!reparented) {
    while (!reparented && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ReparentNotify && event.xreparent.window == probe && event.xreparent.parent != root)
        reparented = 1;
    }
    const long left = deadline - NowMs();
    if (reparented || left <= 0) break;
    struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, (int)left);
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return reparented;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: palvo-xselection <display> <selection> | --managed\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == NULL) return 2;
  int ok;
  if (strcmp(argv[2], "--managed") == 0) {
    ok = Managed(display);
  } else {
    const Atom selection = XInternAtom(display, argv[2], False);
    ok = XGetSelectionOwner(display, selection) != None;
  }
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
