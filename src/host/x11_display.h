// The X server going away under the SDL window. Kept apart from the SDL host
// since Xlib's header defines names (None, Status, True) that clash.
#pragma once

// From now on, when the connection to any X display breaks, lost runs inside
// Xlib, which cannot go on after it: lost must end the process. Null puts
// Xlib's own handler back.
void x11_on_display_lost(void (*lost)());
