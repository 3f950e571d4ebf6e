// Dot mode: sets and clears the dot under the editing cursor with keys, and
// draws or erases freehand trails while a mouse button is held. Owns the
// rb_dot_off setting (set by the configuration) and no state between runs;
// changes the canvas (font/font.h) and its picture (editor/grid.h).
#include "editor/dot_mode.h"

#include "editor/grid.h"
#include "font/font.h"
#include "input/events.h"
#include "input/mouse.h"
#include "ui/bar.h"

uint8_t rb_dot_off = 0;

static const char dot_title[] = "Dot";
static const char dot_help[] = "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]";

static constexpr uint8_t DOT_CLEAR = 0;
static constexpr uint8_t DOT_SET = 1;

void dot_set(int16_t x, int16_t y) {
  draw_dot_on(x, y);
  canvas[y * CANVAS_STRIDE + x] = DOT_SET;
}

void dot_clear(int16_t x, int16_t y) {
  draw_dot_off(x, y);
  canvas[y * CANVAS_STRIDE + x] = DOT_CLEAR;
}

// Sets or clears the cursor dot with the pointer hidden around the drawing.
static void mark_cursor_dot(bool on) {
  pointer_hide();
  if (on) {
    dot_set(cursor_x, cursor_y);
  } else {
    dot_clear(cursor_x, cursor_y);
  }
  pointer_show();
}

// A drag draws only at a dot it has not just drawn, so holding still changes
// nothing while moving back onto an earlier dot of the drag draws it again.
struct DragDot {
  int16_t x;
  int16_t y;
};

static bool cursor_moved_from(const DragDot& last) {
  return cursor_x != last.x || cursor_y != last.y;
}

int16_t dot_mode() {
  bar_show(dot_title, dot_help);
  DragDot last_drawn = {cursor_x, cursor_y};
  bool draw_drag = false;
  bool erase_drag = false;
  bool done = false;
  while (!done) {
    InputCode code = get_input();
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    code = upper_case(code);
    switch (code) {
      case 'Z':
        mark_cursor_dot(true);
        break;
      case 'X':
        mark_cursor_dot(false);
        break;
      case KEY_ENTER:
        if (left_down) {
          draw_drag = true;
          last_drawn = {cursor_x, cursor_y};
        }
        mark_cursor_dot(!shift_down);
        break;
      case KEY_ESC:
        if (rb_dot_off && right_down) {
          erase_drag = true;
          last_drawn = {cursor_x, cursor_y};
          mark_cursor_dot(false);
        } else {
          done = true;
        }
        break;
      case 0:
        // Idle polls advance the drags; with both flags set the drawing drag
        // is served first, and ends, since its button is no longer held.
        if (draw_drag) {
          if (!left_down) {
            draw_drag = false;
          } else if (cursor_moved_from(last_drawn)) {
            last_drawn = {cursor_x, cursor_y};
            mark_cursor_dot(!shift_down);
          }
        } else if (erase_drag) {
          if (!right_down) {
            erase_drag = false;
          } else if (cursor_moved_from(last_drawn)) {
            last_drawn = {cursor_x, cursor_y};
            mark_cursor_dot(false);
          }
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

void dot_mode_reset_state() { rb_dot_off = 0; }
