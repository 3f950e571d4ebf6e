// The big view of the extras: the glyph cell under the cursor at 12 pixels a
// dot, right of the grid, with its character named and the cursor's dot
// marked. Owns which cell and dot it shows; reads the canvas, is told the
// cursor and every dot change, and redraws only what a change touches.
#include "editor/zoom.h"

#include <cstdio>

#include "font/font.h"
#include "gfx/bitmap.h"
#include "gfx/draw.h"
#include "gfx/text.h"

// Clear of the crosshair, which reaches x 537 on the grid's last column.
static constexpr int16_t VIEW_LEFT_PX = 538;  // the view's left line
static constexpr int16_t VIEW_TOP_PX = 162;   // its top line
static constexpr int16_t VIEW_SIZE_PX = ZOOM_DOT_PX * GLYPH_WIDTH;
static constexpr int16_t NAME_X_PX = 544;  // a byte boundary, so cells erase exactly
static constexpr int16_t NAME_Y_PX = 150;
static constexpr int NAME_CELLS = 9;  // "Char 41 A"
static constexpr uint16_t LINE_COLOR = 9;
static constexpr uint16_t BORDER_COLOR = 10;
static constexpr uint16_t NAME_COLOR = 11;
static constexpr uint16_t DOT_COLOR = 14;
static constexpr uint16_t MARK_COLOR = 12;
static constexpr uint16_t BACKGROUND_COLOR = 0;

static_assert(GLYPH_WIDTH == GLYPH_HEIGHT, "the view is square");
static_assert(VIEW_LEFT_PX + VIEW_SIZE_PX < 640, "the view fits the screen");

// A dot fills the 11 x 11 pixels between its lines; the mark is a ring
// inside it, two pixels in.
static constexpr uint8_t DOT_SQUARE[BITMAP_HEADER + 2 * 11] = {
    11,   0,    11,   0,    0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF,
    0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0,
};
static constexpr uint8_t MARK_RING[BITMAP_HEADER + 7] = {7,    0,    7,    0,    0xFE, 0x82,
                                                         0x82, 0x82, 0x82, 0x82, 0xFE};
static constexpr int16_t MARK_INSET_PX = 2;

namespace {
struct Zoom {
  int16_t cell_x = -1;  // the cell shown, in cells; -1 before the first drawing
  int16_t cell_y = -1;
  int16_t mark_x = 0;  // the cursor's dot in the cell
  int16_t mark_y = 0;
};
Zoom zoom;
}  // namespace

static bool shows_cell_of(int16_t x, int16_t y) {
  return zoom.cell_x == x / GLYPH_WIDTH && zoom.cell_y == y / GLYPH_HEIGHT;
}

// Dot (i, j) of the shown cell, marked when the cursor stands on it.
static void draw_view_dot(int16_t i, int16_t j) {
  const int16_t left = static_cast<int16_t>(VIEW_LEFT_PX + 1 + ZOOM_DOT_PX * i);
  const int16_t top = static_cast<int16_t>(VIEW_TOP_PX + 1 + ZOOM_DOT_PX * j);
  const int16_t x = static_cast<int16_t>(zoom.cell_x * GLYPH_WIDTH + i);
  const int16_t y = static_cast<int16_t>(zoom.cell_y * GLYPH_HEIGHT + j);
  const bool set = canvas[y * CANVAS_STRIDE + x] != 0;
  gr_put_bitmap(left, top, DOT_SQUARE, set ? DOT_COLOR : BACKGROUND_COLOR, GR_REPLACE);
  if (i == zoom.mark_x && j == zoom.mark_y) {
    gr_put_bitmap(static_cast<int16_t>(left + MARK_INSET_PX),
                  static_cast<int16_t>(top + MARK_INSET_PX), MARK_RING, MARK_COLOR, GR_REPLACE);
  }
}

static void draw_name() {
  const int code = CANVAS_FIRST_CODE + zoom.cell_y * CANVAS_CELLS_X + zoom.cell_x;
  char text[NAME_CELLS + 8];
  std::snprintf(text, sizeof text, "Char %02X %c", code, static_cast<char>(code));
  gr_set_color(NAME_COLOR);
  for (int i = 0; i < NAME_CELLS; ++i) {
    const auto x = static_cast<int16_t>(NAME_X_PX + TEXT_CELL_PX * i);
    gr_erase_cell(x, NAME_Y_PX);
    if (text[i] != ' ') gr_putc(x, NAME_Y_PX, static_cast<uint8_t>(text[i]), GR_REPLACE);
  }
}

static void draw_cell() {
  draw_name();
  for (int16_t j = 0; j < GLYPH_HEIGHT; ++j) {
    for (int16_t i = 0; i < GLYPH_WIDTH; ++i) draw_view_dot(i, j);
  }
}

void zoom_draw(int16_t cursor_x, int16_t cursor_y) {
  const int16_t right = VIEW_LEFT_PX + VIEW_SIZE_PX;
  const int16_t bottom = VIEW_TOP_PX + VIEW_SIZE_PX;
  for (int16_t k = 1; k < GLYPH_WIDTH; ++k) {
    const auto at = static_cast<int16_t>(ZOOM_DOT_PX * k);
    gr_vline(static_cast<int16_t>(VIEW_LEFT_PX + at), VIEW_TOP_PX, bottom, LINE_COLOR, GR_REPLACE);
    gr_hline(VIEW_LEFT_PX, right, static_cast<int16_t>(VIEW_TOP_PX + at), LINE_COLOR, GR_REPLACE);
  }
  gr_rectangle(VIEW_LEFT_PX, VIEW_TOP_PX, right, bottom, BORDER_COLOR, GR_REPLACE);
  zoom.cell_x = static_cast<int16_t>(cursor_x / GLYPH_WIDTH);
  zoom.cell_y = static_cast<int16_t>(cursor_y / GLYPH_HEIGHT);
  zoom.mark_x = static_cast<int16_t>(cursor_x % GLYPH_WIDTH);
  zoom.mark_y = static_cast<int16_t>(cursor_y % GLYPH_HEIGHT);
  draw_cell();
}

void zoom_show_cursor(int16_t cursor_x, int16_t cursor_y) {
  if (zoom.cell_x < 0) return;
  const auto i = static_cast<int16_t>(cursor_x % GLYPH_WIDTH);
  const auto j = static_cast<int16_t>(cursor_y % GLYPH_HEIGHT);
  if (!shows_cell_of(cursor_x, cursor_y)) {
    zoom.cell_x = static_cast<int16_t>(cursor_x / GLYPH_WIDTH);
    zoom.cell_y = static_cast<int16_t>(cursor_y / GLYPH_HEIGHT);
    zoom.mark_x = i;
    zoom.mark_y = j;
    draw_cell();
    return;
  }
  if (i == zoom.mark_x && j == zoom.mark_y) return;
  const int16_t old_x = zoom.mark_x;
  const int16_t old_y = zoom.mark_y;
  zoom.mark_x = i;
  zoom.mark_y = j;
  draw_view_dot(old_x, old_y);
  draw_view_dot(i, j);
}

void zoom_show_dot(int16_t x, int16_t y) {
  if (zoom.cell_x < 0 || !shows_cell_of(x, y)) return;
  draw_view_dot(static_cast<int16_t>(x % GLYPH_WIDTH), static_cast<int16_t>(y % GLYPH_HEIGHT));
}

bool zoom_dot_at(int16_t px, int16_t py, int16_t& x, int16_t& y) {
  if (zoom.cell_x < 0 || px <= VIEW_LEFT_PX || py <= VIEW_TOP_PX) return false;
  const int i = (px - VIEW_LEFT_PX - 1) / ZOOM_DOT_PX;
  const int j = (py - VIEW_TOP_PX - 1) / ZOOM_DOT_PX;
  if (i >= GLYPH_WIDTH || j >= GLYPH_HEIGHT) return false;
  x = static_cast<int16_t>(zoom.cell_x * GLYPH_WIDTH + i);
  y = static_cast<int16_t>(zoom.cell_y * GLYPH_HEIGHT + j);
  return true;
}

void zoom_reset_state() { zoom = Zoom{}; }
