// Dot mode: sets and clears the dot under the editing cursor with keys, and
// draws or erases freehand trails while a mouse button is held (with
// RB_DOT_OFF the right button erases). Owns no state between runs; every dot
// goes through the document, which draws it and keeps the history.
#include "editor/dot_mode.h"

#include "editor/document.h"
#include "editor/grid.h"
#include "editor/keys_help.h"
#include "editor/pen.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/settings.h"
#include "ui/bar.h"

static const char dot_title[] = "Dot";
static const char dot_help[] = "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]";
static const char dot_extras_help[] =
    "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]  U/Y:undo/redo  G:go to  ?:keys";

static constexpr uint8_t DOT_CLEAR = 0;
static constexpr uint8_t DOT_SET = 1;

void dot_set(int16_t x, int16_t y) { document_set_dot(x, y, DOT_SET); }

void dot_clear(int16_t x, int16_t y) { document_set_dot(x, y, DOT_CLEAR); }

static void show_dot_bar() { bar_show(dot_title, settings.extras ? dot_extras_help : dot_help); }

// Sets or clears the cursor dot with the pointer hidden around the drawing; a
// step of the history begins unless a drag's step already has.
static void mark_cursor_dot(bool on) {
  document_begin_step();
  pointer_hide();
  if (on) {
    dot_set(grid.cursor_x, grid.cursor_y);
  } else {
    dot_clear(grid.cursor_x, grid.cursor_y);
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
  return grid.cursor_x != last.x || grid.cursor_y != last.y;
}

// The extra keys of Dot mode; false for any other code.
static bool extra_key(InputCode code) {
  switch (code) {
    case 'U': document_undo(); return true;
    case 'Y': document_redo(); return true;
    case 'G':
      cursor_go_to_character();
      show_dot_bar();
      return true;
    case '?': keys_help_show(KeysPlace::dot_mode); return true;
    default: return false;
  }
}

int16_t dot_mode() {
  show_dot_bar();
  DragDot last_drawn = {grid.cursor_x, grid.cursor_y};
  bool draw_drag = false;
  bool erase_drag = false;
  bool done = false;
  while (!done) {
    InputCode code = get_input();
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    if (settings.extras) {
      if (pen_press(code)) continue;
      code = command_letter(code);
      if (extra_key(code)) continue;
    }
    code = upper_case(code);
    switch (code) {
      case 'Z': mark_cursor_dot(true); break;
      case 'X': mark_cursor_dot(false); break;
      case KEY_ENTER:
        // With absolute pointing a press off the grid is Enter as from the
        // keyboard: a trail would only run along the grid's edge.
        if (events.left_down && !mouse.mouse_absolute) {
          draw_drag = true;
          last_drawn = {grid.cursor_x, grid.cursor_y};
        }
        mark_cursor_dot(!events.shift_down);
        break;
      case KEY_ESC:
        if (settings.rb_dot_off && events.right_down && !mouse.mouse_absolute) {
          erase_drag = true;
          last_drawn = {grid.cursor_x, grid.cursor_y};
          mark_cursor_dot(false);
        } else {
          done = true;
        }
        break;
      case 0:
        // Idle polls advance the drags; with both flags set the drawing drag
        // is served first, and ends, since its button is no longer held.
        if (draw_drag) {
          if (!events.left_down) {
            draw_drag = false;
          } else if (cursor_moved_from(last_drawn)) {
            last_drawn = {grid.cursor_x, grid.cursor_y};
            mark_cursor_dot(!events.shift_down);
          }
        } else if (erase_drag) {
          if (!events.right_down) {
            erase_drag = false;
          } else if (cursor_moved_from(last_drawn)) {
            last_drawn = {grid.cursor_x, grid.cursor_y};
            mark_cursor_dot(false);
          }
        }
        break;
      default: break;
    }
    // A key's dot is a step of its own; a drag's step lasts until its release.
    if (!draw_drag && !erase_drag) document_end_step();
  }
  document_end_step();
  return 0;
}
