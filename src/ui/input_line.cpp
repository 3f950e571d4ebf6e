// The one-line text input: edits a caller's string in place at the end only,
// with a block cursor after the text, and restores the text on Esc. Keeps
// nothing between calls; the caller sets the colour and draws the prompt.
#include "ui/input_line.h"

#include <cstring>

#include "gfx/text.h"
#include "input/events.h"

static constexpr int16_t CELL_PX = 8;
static constexpr uint16_t CURSOR_GLYPH = 0x7F;  // the built-in font's solid block

static void draw_text_cursor(int16_t x, int16_t y);

int16_t input_line(int16_t x, int16_t y, int16_t max_len, char* buffer) {
  int16_t n = static_cast<int16_t>(std::strlen(buffer));
  if (n >= max_len || max_len > INPUT_LINE_MAX) return 0;
  char saved[INPUT_LINE_MAX + 1];
  std::strcpy(saved, buffer);

  gr_puts(x, y, buffer, GR_REPLACE);
  int16_t cx = static_cast<int16_t>(x + CELL_PX * n);
  draw_text_cursor(cx, y);
  for (;;) {
    InputCode code = get_input();
    // Ctrl+Z and Ctrl+Y come only with the extras, for undo and redo: no text.
    if (code == 0 || (code & MOTION_MARKERS) || code == KEY_CTRL_Z || code == KEY_CTRL_Y) continue;
    if (code == KEY_BACKSPACE) {
      if (n == 0) continue;
      --n;
      gr_erase_cell(cx, y);
      cx = static_cast<int16_t>(cx - CELL_PX);
      draw_text_cursor(cx, y);
    } else if (code == KEY_ENTER) {
      buffer[n] = 0;
      return 0;
    } else if (code == KEY_ESC) {
      std::strcpy(buffer, saved);
      return -1;
    } else if (n < max_len) {
      buffer[n] = static_cast<char>(static_cast<uint8_t>(code));
      gr_erase_cell(cx, y);
      gr_putc(cx, y, code, GR_REPLACE);
      ++n;
      cx = static_cast<int16_t>(cx + CELL_PX);
      if (n < max_len) draw_text_cursor(cx, y);
    }
  }
}

// The solid block after the text, in a cell erased first.
static void draw_text_cursor(int16_t x, int16_t y) {
  gr_erase_cell(x, y);
  gr_putc(x, y, CURSOR_GLYPH, GR_REPLACE);
}
