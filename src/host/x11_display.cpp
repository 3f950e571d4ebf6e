// Hooks Xlib's I/O error handler, which Xlib calls when the X server goes
// away (and then would end the process itself). Owns the function to run.
#include "host/x11_display.h"

#include <X11/Xlib.h>

static void (*on_lost)() = nullptr;

static int display_lost(Display*) {
  on_lost();
  return 0;  // not reached: on_lost ends the process
}

void x11_on_display_lost(void (*lost)()) {
  on_lost = lost;
  XSetIOErrorHandler(lost != nullptr ? display_lost : nullptr);
}
