// The extras' pen: a mouse press over the grid or the big view draws or
// erases dots along the drag until its release, filling the line between
// two pointer reports, as one step of the history. Owns no state between
// presses; every dot goes through the document.
#include "editor/pen.h"

#include "editor/document.h"
#include "editor/grid.h"
#include "editor/zoom.h"
#include "font/font.h"
#include "input/events.h"
#include "input/mouse.h"

namespace {

enum class Surface : uint8_t { grid, zoom };

struct Dot {
  int16_t x;
  int16_t y;
};

// The dot under pixel (px, py) on the surface; false off it.
bool dot_on(Surface surface, int16_t px, int16_t py, Dot& dot) {
  if (surface == Surface::zoom) return zoom_dot_at(px, py, dot.x, dot.y);
  return grid_dot_at(px, py, dot.x, dot.y);
}

int16_t distance(int16_t a, int16_t b) { return static_cast<int16_t>(a < b ? b - a : a - b); }

}  // namespace

// Bresenham's steps, so that a fast drag leaves no gap.
void pen_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t value) {
  const int16_t dx = distance(x0, x1);
  const int16_t dy = static_cast<int16_t>(-distance(y0, y1));
  const int16_t sx = x0 < x1 ? 1 : -1;
  const int16_t sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int16_t x = x0;
  int16_t y = y0;
  while (x != x1 || y != y1) {
    const int twice = 2 * err;
    if (twice >= dy) {
      err += dy;
      x = static_cast<int16_t>(x + sx);
    }
    if (twice <= dx) {
      err += dx;
      y = static_cast<int16_t>(y + sy);
    }
    document_set_dot(x, y, value);
  }
}

bool pen_press(InputCode code) {
  if (!mouse.mouse_absolute || !events.mouse_press) return false;
  if (code != KEY_ENTER && code != KEY_ESC) return false;
  Dot dot{};
  Surface surface = Surface::grid;
  if (!dot_on(surface, events.pointer_x, events.pointer_y, dot)) {
    surface = Surface::zoom;
    if (!dot_on(surface, events.pointer_x, events.pointer_y, dot)) return false;
  }
  const bool left = code == KEY_ENTER;
  // The left button draws on a clear dot and erases a set one (always with
  // Shift); the right one erases. The whole drag keeps what its press chose.
  const uint8_t value =
      left && !events.shift_down && canvas[dot.y * CANVAS_STRIDE + dot.x] == 0 ? 1 : 0;
  document_begin_step();
  pointer_hide();
  document_set_dot(dot.x, dot.y, value);
  pointer_show();
  cursor_move_to(dot.x, dot.y);
  Dot last = dot;
  bool on_surface = true;  // the last report was on the surface
  // A poll's motion is drawn before its release ends the drag, so that the
  // last stretch of a quick drag is not lost.
  for (bool held = true; held;) {
    const InputCode next = get_input();
    held = (left ? events.left_down : events.right_down) != 0;
    if (next != MOTION_POINTER) continue;
    Dot to{};
    if (!dot_on(surface, events.pointer_x, events.pointer_y, to)) {
      on_surface = false;
      continue;
    }
    pointer_hide();
    if (on_surface) {
      pen_line(last.x, last.y, to.x, to.y, value);
    } else {
      document_set_dot(to.x, to.y, value);  // back on the surface: a new line starts here
    }
    pointer_show();
    last = to;
    on_surface = true;
    cursor_move_to(last.x, last.y);
  }
  document_end_step();
  return true;
}
