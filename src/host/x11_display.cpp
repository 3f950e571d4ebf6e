// Hooks Xlib's I/O error handler, which Xlib calls when the X server goes
// away (and then would end the process itself), and its error handler for the
// events SDL sends to windows that are gone. Owns the handlers it replaced.
#include "host/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

static void (*on_lost)() = nullptr;
static XErrorHandler earlier_error_handler = nullptr;  // set while events to gone windows go

static int display_lost(Display*) {
  on_lost();
  return 0;  // not reached: on_lost ends the process
}

static int on_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return earlier_error_handler(display, error);
}

void x11_on_display_lost(void (*lost)()) {
  on_lost = lost;
  XSetIOErrorHandler(lost != nullptr ? display_lost : nullptr);
}

void x11_let_go_events_to_gone_windows(bool on) {
  if (on == (earlier_error_handler != nullptr)) return;
  if (on) {
    // Xlib gives its own default handler when none was set, never null.
    earlier_error_handler = XSetErrorHandler(on_error);
  } else {
    XSetErrorHandler(earlier_error_handler);
    earlier_error_handler = nullptr;
  }
}
