/* palvo-xselection <display> <selection>: exits 0 when a client owns the
 * selection on that display (a window manager owns "WM_S0", a system tray
 * "_NET_SYSTEM_TRAY_S0"), 1 when none does, 2 when the display cannot be
 * opened. XSession.h polls it to know when its desktop is ready; a separate
 * program keeps Xlib's macros out of the Qt tests that include the header. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: palvo-xselection <display> <selection>\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == NULL) return 2;
  const Atom selection = XInternAtom(display, argv[2], False);
  const Window owner = XGetSelectionOwner(display, selection);
  XCloseDisplay(display);
  return owner != None ? 0 : 1;
}
