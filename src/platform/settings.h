// The start-up settings: what PIXOR.CFG (and the command line) asked for.
// The configuration reader fills them once before the graphics start; every
// other module only reads them. What changes while Pixor runs, such as the
// mouse speed of the Option menu, stays with its own module.
#pragma once
#include <cstdint>

struct Settings {
  uint8_t no_beep = 0;     // NOBEEP: the warning tone stays silent
  uint8_t rb_dot_off = 0;  // RB_DOT_OFF: in Dot mode the right button erases
  uint8_t extras = 0;      // EXTRAS or --extras: the editor's extra keys and lines
};

extern Settings settings;

void settings_reset_state();  // the start values: everything off
