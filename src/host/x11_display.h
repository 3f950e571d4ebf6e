// Xlib's handlers for what goes wrong on the SDL window's X connections. Kept
// apart from the SDL host since Xlib's header defines names (None, Status,
// True) that clash.
#pragma once

// From now on, when the connection to any X display breaks, lost runs inside
// Xlib, which cannot go on after it: lost must end the process. Null puts
// Xlib's own handler back.
void x11_on_display_lost(void (*lost)());

// SDL wakes its wait for events by sending an event to its window over a
// second connection, even from the waiting thread itself, so the server may
// take the event after the window is destroyed over the first one: a BadWindow
// that Xlib's own handler ends the process for, most often in SDL_Quit. While
// on, that error is let go (such an event has nobody left to reach) and every
// other goes on to the handler there was. It must be on before SDL opens its
// display, since SDL puts back at its end the handler it found.
void x11_let_go_events_to_gone_windows(bool on);
