// The extras' pen: drawing and erasing with the mouse over the grid and the
// big view, with absolute pointing.
#pragma once
#include <cstdint>

#include "input/events.h"

// Offered the Enter or Esc of a mouse press: over the grid or the big view it
// draws (left on a clear dot, or erases on a set one or with Shift; right
// erases) along the drag until the button's release, as one step, leaving
// the cursor on the last dot, and returns true; elsewhere it returns false
// and the press keeps its meaning.
bool pen_press(InputCode code);
// The dots from (x0, y0), drawn already, to (x1, y1) given value; call with
// the pointer hidden.
void pen_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t value);
