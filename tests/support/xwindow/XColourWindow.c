/* palvo-xcolourwindow DISPLAY X Y WIDTH HEIGHT RRGGBB [events]: maps a window
 * of one colour at X, Y with its _NET_WM_PID set, prints "ready" once the
 * server has mapped it and stays until it is ended (a window of another
 * process for the screen-capture tests). With "events" it then prints one
 * line per input event it gets, for the remote-control tests:
 *   motion|press|release <button> <x> <y> <root x> <root y>   (motion: button 0)
 *   key|keyup <keysym in hex>
 * Exit code 1 on bad arguments or without the display. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 1;
  const int events = argc == 8;
  Display* display = XOpenDisplay(argv[1]);
  if (!display) return 1;
  const int x = atoi(argv[2]);
  const int y = atoi(argv[3]);
  const unsigned width = (unsigned)atoi(argv[4]);
  const unsigned height = (unsigned)atoi(argv[5]);
  const unsigned long colour = strtoul(argv[6], NULL, 16);
  if (width == 0 || height == 0) return 1;
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes;
  attributes.background_pixel = colour;
  attributes.event_mask = StructureNotifyMask | ExposureMask;
  if (events)
    attributes.event_mask |=
        PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask;
  const Window window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  /* Placed where asked, also under a window manager. */
  XSizeHints hints;
  hints.flags = USPosition | PPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, "palvo colour window");
  const unsigned long pid = (unsigned long)getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (const unsigned char*)&pid, 1);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (!events) continue;
    switch (event.type) {
      case MotionNotify:
        printf("motion 0 %d %d %d %d\n", event.xmotion.x, event.xmotion.y, event.xmotion.x_root,
               event.xmotion.y_root);
        break;
      case ButtonPress:
      case ButtonRelease:
        printf("%s %u %d %d %d %d\n", event.type == ButtonPress ? "press" : "release", event.xbutton.button,
               event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root);
        break;
      case KeyPress:
      case KeyRelease:
        printf("%s %lx\n", event.type == KeyPress ? "key" : "keyup",
               (unsigned long)XLookupKeysym(&event.xkey, 0));
        break;
      default:
        continue;
    }
    fflush(stdout);
  }
}
