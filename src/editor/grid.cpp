// The editing view: the magnified grid with its labels, the actual-size preview,
// single dots and the XOR block frame, and the editing cursor with its bounds.
// Reads the canvas (font/font.h) but never writes it; the pointer marks the cursor.
#include "editor/grid.h"

#include "editor/info.h"
#include "editor/zoom.h"
#include "font/font.h"
#include "gfx/bitmap.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/mouse.h"
#include "platform/settings.h"
#include "ui/bar.h"
#include "ui/input_line.h"

// A 3 x 3 square of set pixels: width and height 3, three rows of 0xE0.
static const uint8_t dot_image[4 + 3] = {3, 0, 3, 0, 0xE0, 0xE0, 0xE0};
static const char hex_digits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// A glyph cell is as many dots across as down.
static_assert(GLYPH_WIDTH == GLYPH_HEIGHT);
static constexpr int16_t GLYPH_DOTS = GLYPH_WIDTH;
static constexpr int16_t DOT_PITCH_PX = 4;  // grid pixels per dot
static constexpr int16_t CELL_PITCH_PX = GLYPH_DOTS * DOT_PITCH_PX;
static constexpr int16_t GRID_LEFT_PX = 20;
static constexpr int16_t GRID_TOP_PX = 150;
// From the grid line left of (or above) a dot to its image and to its centre.
static constexpr int16_t DOT_IMAGE_OFFSET_PX = 1;
static constexpr int16_t DOT_CENTRE_OFFSET_PX = 2;
static constexpr int16_t PREVIEW_LEFT_PX = 20;
static constexpr int16_t PREVIEW_TOP_PX = 30;
static constexpr int16_t PREVIEW_ROW_GAP_PX = 4;  // blank rows between glyph rows
static constexpr int16_t EDITOR_TOP_PX = BAR_BOTTOM + 1;
static constexpr int16_t COLUMN_LABEL_X_PX = 32;
static constexpr int16_t COLUMN_LABEL_Y_PX = 140;
static constexpr int16_t ROW_LABEL_X_PX = 10;
static constexpr int16_t ROW_LABEL_Y_PX = 162;
static constexpr int16_t FIRST_ROW_DIGIT = 2;  // high hex digit of glyph row 0
static constexpr uint16_t BACKGROUND_COLOR = 0;

GridState grid;

static void cursor_draw();

// The centre pixel of a dot in the grid.
static void dot_to_screen(int16_t x, int16_t y, int16_t& sx, int16_t& sy) {
  sx = static_cast<int16_t>(DOT_PITCH_PX * x + GRID_LEFT_PX + DOT_CENTRE_OFFSET_PX);
  sy = static_cast<int16_t>(DOT_PITCH_PX * y + GRID_TOP_PX + DOT_CENTRE_OFFSET_PX);
}

// The dot's square between its four grid lines, and its preview pixel. A
// block command or a redraw draws thousands: the drawing and adapter calls are
// inlined into this one body, which saves a third of a dot's instructions.
[[gnu::flatten]] static void draw_dot(int16_t x, int16_t y, uint16_t colour) {
  gr_put_bitmap(static_cast<int16_t>(DOT_PITCH_PX * x + GRID_LEFT_PX + DOT_IMAGE_OFFSET_PX),
                static_cast<int16_t>(DOT_PITCH_PX * y + GRID_TOP_PX + DOT_IMAGE_OFFSET_PX),
                dot_image, colour, GR_REPLACE);
  gr_pixel(static_cast<int16_t>(PREVIEW_LEFT_PX + x),
           static_cast<int16_t>(PREVIEW_TOP_PX + y + PREVIEW_ROW_GAP_PX * (y / GLYPH_DOTS)), colour,
           GR_REPLACE);
}

void draw_dot_on(int16_t x, int16_t y) { draw_dot(x, y, dot_color); }

void draw_dot_off(int16_t x, int16_t y) { draw_dot(x, y, BACKGROUND_COLOR); }

static void draw_all_dots() {
  for (int16_t y = 0; y < CANVAS_HEIGHT; ++y) {
    const uint8_t* row = canvas + y * CANVAS_STRIDE;
    for (int16_t x = 0; x < CANVAS_WIDTH; ++x) {
      if (row[x] != 0) draw_dot_on(x, y);
    }
  }
}

// Minor lines first, then major lines, so that every crossing of a minor and a
// major line shows the major colour.
int16_t draw_grid() {
  const int16_t left = GRID_LEFT_PX;
  const int16_t top = GRID_TOP_PX;
  const int16_t right = left + CELL_PITCH_PX * CANVAS_CELLS_X;
  const int16_t bottom = top + CELL_PITCH_PX * CANVAS_CELLS_Y;

  for (int16_t gx = 0; gx < CANVAS_CELLS_X; ++gx) {
    for (int16_t k = 1; k < GLYPH_DOTS; ++k) {
      gr_vline(static_cast<int16_t>(left + CELL_PITCH_PX * gx + DOT_PITCH_PX * k), top, bottom,
               grid_minor_color, GR_REPLACE);
    }
  }
  for (int16_t gy = 0; gy < CANVAS_CELLS_Y; ++gy) {
    for (int16_t k = 1; k < GLYPH_DOTS; ++k) {
      gr_hline(left, right, static_cast<int16_t>(top + CELL_PITCH_PX * gy + DOT_PITCH_PX * k),
               grid_minor_color, GR_REPLACE);
    }
  }
  for (int16_t gx = 0; gx <= CANVAS_CELLS_X; ++gx) {
    gr_vline(static_cast<int16_t>(left + CELL_PITCH_PX * gx), top, bottom, grid_major_color,
             GR_REPLACE);
  }
  for (int16_t gy = 0; gy <= CANVAS_CELLS_Y; ++gy) {
    gr_hline(left, right, static_cast<int16_t>(top + CELL_PITCH_PX * gy), grid_major_color,
             GR_REPLACE);
  }

  gr_set_color(grid_label_color);
  for (int16_t gx = 0; gx < CANVAS_CELLS_X; ++gx) {
    gr_putc(static_cast<int16_t>(COLUMN_LABEL_X_PX + CELL_PITCH_PX * gx), COLUMN_LABEL_Y_PX,
            static_cast<uint8_t>(hex_digits[gx]), GR_REPLACE);
  }
  for (int16_t gy = 0; gy < CANVAS_CELLS_Y; ++gy) {
    gr_putc(ROW_LABEL_X_PX, static_cast<int16_t>(ROW_LABEL_Y_PX + CELL_PITCH_PX * gy),
            static_cast<uint8_t>(hex_digits[gy + FIRST_ROW_DIGIT]), GR_REPLACE);
  }
  return 1;
}

int16_t redraw_editor() {
  gr_fill_box(0, EDITOR_TOP_PX, display.screen_max_x, display.screen_max_y, BACKGROUND_COLOR, 0);
  draw_grid();
  draw_all_dots();
  if (settings.extras) {
    info_draw(grid.cursor_x, grid.cursor_y);
    zoom_draw(grid.cursor_x, grid.cursor_y);
  }
  cursor_draw();
  return 1;
}

void show_editor() {
  pointer_hide();
  redraw_editor();
  pointer_show();
}

// The pointer marks the cursor dot.
static void cursor_draw() {
  int16_t sx = 0;
  int16_t sy = 0;
  dot_to_screen(grid.cursor_x, grid.cursor_y, sx, sy);
  pointer_move(sx, sy);
}

// The whole target is tested at once, so a diagonal step at an edge does not
// slide along it.
void cursor_move_to(int16_t x, int16_t y) {
  if (x < grid.cursor_bounds.x0 || x >= grid.cursor_bounds.x1 || y < grid.cursor_bounds.y0 ||
      y >= grid.cursor_bounds.y1) {
    return;
  }
  grid.cursor_x = x;
  grid.cursor_y = y;
  cursor_draw();
  if (settings.extras) {
    info_show_cursor(grid.cursor_x, grid.cursor_y);
    zoom_show_cursor(grid.cursor_x, grid.cursor_y);
  }
}

void cursor_move_by(int16_t dx, int16_t dy) {
  cursor_move_to(static_cast<int16_t>(grid.cursor_x + dx),
                 static_cast<int16_t>(grid.cursor_y + dy));
}

// The grid column (or row) of a pixel, counted from the grid's first line.
static int16_t dot_index(int16_t px, int16_t first_px) {
  const int16_t from = static_cast<int16_t>(px - first_px);
  return static_cast<int16_t>(from < 0 ? -1 : from / DOT_PITCH_PX);
}

static int16_t clamp(int16_t v, int16_t lo, int16_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

bool grid_dot_at(int16_t px, int16_t py, int16_t& x, int16_t& y) {
  const int16_t i = dot_index(px, GRID_LEFT_PX);
  const int16_t j = dot_index(py, GRID_TOP_PX);
  if (i < 0 || i >= CANVAS_WIDTH || j < 0 || j >= CANVAS_HEIGHT) return false;
  x = i;
  y = j;
  return true;
}

// Over the big view the pointer stands on that view's dot; anywhere else on
// the grid's dot nearest to it, inside the cursor bounds.
void cursor_follow_pointer() {
  int16_t x = 0;
  int16_t y = 0;
  if (!settings.extras || !zoom_dot_at(events.pointer_x, events.pointer_y, x, y)) {
    x = dot_index(events.pointer_x, GRID_LEFT_PX);
    y = dot_index(events.pointer_y, GRID_TOP_PX);
  }
  const Rect& b = grid.cursor_bounds;
  cursor_move_to(clamp(x, b.x0, static_cast<int16_t>(b.x1 - 1)),
                 clamp(y, b.y0, static_cast<int16_t>(b.y1 - 1)));
}

void cursor_move_by_motion(InputCode motion) {
  if (motion == MOTION_POINTER && mouse.mouse_absolute) {
    cursor_follow_pointer();
    return;
  }
  int16_t dx = 0;
  int16_t dy = 0;
  decode_motion(motion, dx, dy);
  // With the extras, Shift and an arrow key step a whole glyph cell; the
  // mouse moves as ever, Shift or not.
  if (settings.extras && events.arrow_key && events.shift_down) {
    dx = static_cast<int16_t>(dx * GLYPH_DOTS);
    dy = static_cast<int16_t>(dy * GLYPH_DOTS);
  }
  cursor_move_by(dx, dy);
}

int16_t cursor_go_to_character() {
  static constexpr char prompt[] = "Go to character: ";
  bar_show_second_row(prompt);
  char typed[2] = {};
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  const int16_t result =
      input_line(static_cast<int16_t>(TEXT_CELL_PX * (sizeof prompt - 1)), BAR_ROW2_Y, 1, typed);
  gr_clip_restore();
  const int code = static_cast<uint8_t>(typed[0]);
  if (result != 0 || code < CANVAS_FIRST_CODE || code > CANVAS_LAST_CODE) return 0;
  const int cell = code - CANVAS_FIRST_CODE;
  cursor_move_to(static_cast<int16_t>(GLYPH_DOTS * (cell % CANVAS_CELLS_X)),
                 static_cast<int16_t>(GLYPH_DOTS * (cell / CANVAS_CELLS_X)));
  return 1;
}

void cursor_set_bounds(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const int16_t max_x = CANVAS_WIDTH;
  const int16_t max_y = CANVAS_HEIGHT;
  grid.cursor_bounds.x0 = x0 < 0 ? int16_t{0} : x0;
  grid.cursor_bounds.y0 = y0 < 0 ? int16_t{0} : y0;
  grid.cursor_bounds.x1 = x1 > max_x ? max_x : x1;
  grid.cursor_bounds.y1 = y1 > max_y ? max_y : y1;
}

void cursor_reset_bounds() { grid.cursor_bounds = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}; }

int16_t cursor_home() {
  grid.cursor_x = 0;
  grid.cursor_y = 0;
  cursor_reset_bounds();
  return 1;
}

void draw_block_frame(const Rect& r) {
  int16_t x0 = 0;
  int16_t y0 = 0;
  int16_t x1 = 0;
  int16_t y1 = 0;
  dot_to_screen(r.x0, r.y0, x0, y0);
  dot_to_screen(r.x1, r.y1, x1, y1);
  gr_rectangle(x0, y0, x1, y1, block_frame_color, GR_XOR);
}

void grid_reset_state() { grid = GridState{}; }
