/* palvo-grabkey: another X client for the hot-key tests. Grabs a key
 * combination on the root window of $DISPLAY, prints "grabbed" (or
 * "taken" when someone else holds it) and keeps the grab until its
 * standard input ends.
 *
 *   palvo-grabkey <keysym> <modifier mask>     (numbers, hex with 0x)
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: palvo-grabkey <keysym> <modifier mask>\n");
    return 2;
  }
  const xcb_keysym_t keysym = (xcb_keysym_t)strtoul(argv[1], NULL, 0);
  const uint16_t modifiers = (uint16_t)strtoul(argv[2], NULL, 0);
  xcb_connection_t* connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "palvo-grabkey: no X display\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  if (codes == NULL || codes[0] == XCB_NO_SYMBOL) {
    fprintf(stderr, "palvo-grabkey: no key for the keysym\n");
    return 2;
  }
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_grab_key_checked(connection, 1, screen->root, modifiers, codes[0],
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  free(codes);
  printf("%s\n", error == NULL ? "grabbed" : "taken");
  fflush(stdout);
  free(error);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  xcb_key_symbols_free(symbols);
  xcb_disconnect(connection);
  return 0;
}
