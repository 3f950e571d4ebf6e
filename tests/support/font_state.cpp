// Resets everything up to the font module, with a clear canvas of the test's own.
#include <cstring>

#include "font/font.h"
#include "support/state.h"

namespace {
uint8_t test_canvas[CANVAS_BYTES];
}  // namespace

void reset_font_state() {
  reset_ui_state();
  font_reset_state();
  std::memset(test_canvas, 0, sizeof test_canvas);
  canvas = test_canvas;
}
