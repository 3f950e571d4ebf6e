// The packed font image font_data, the dot canvas buffer (obtained once from
// the DOS heap and never freed) and the conversions between the two: how the
// glyph cells are laid out in the canvas.
#include "font/font.h"

#include <cstring>

#include "gfx/text.h"
#include "platform/dos_file.h"

uint8_t font_data[FONT_BYTES] = {};
uint8_t* canvas = nullptr;

static constexpr int GLYPH_ROWS = GLYPH_HEIGHT;              // pixel rows of a glyph, one byte each
static constexpr int GLYPH_COLUMNS = GLYPH_WIDTH;            // pixels across a glyph, one bit each
static constexpr int CELL_COLUMN_MASK = CANVAS_CELLS_X - 1;  // glyph number -> cell column
static constexpr int CELL_ROW_SHIFT = 4;                     // glyph number -> cell row
static_assert(1 << CELL_ROW_SHIFT == CANVAS_CELLS_X);
static constexpr int CELL_ROW_BYTES = GLYPH_ROWS * CANVAS_STRIDE;  // 1024
static constexpr uint8_t LEFTMOST_PIXEL = 0x80;

// The cell of glyph number j holds code CELL_ZERO_CODE + j. Glyph number j
// (1..94) is glyph j - 1 of font_data; the cells of 0 and 95 hold no glyph.
static constexpr int CELL_ZERO_CODE = 0x20;
static constexpr int FIRST_GLYPH_NUMBER = FONT_FIRST_CODE - CELL_ZERO_CODE;

// Byte offset of the top-left dot of glyph number j's cell.
static int cell_offset(int j) {
  return (j >> CELL_ROW_SHIFT) * CELL_ROW_BYTES + (j & CELL_COLUMN_MASK) * GLYPH_COLUMNS;
}

int16_t canvas_alloc() {
  canvas = static_cast<uint8_t*>(dos_alloc(CANVAS_BYTES));
  return canvas != nullptr ? 1 : 0;
}

void canvas_clear() { std::memset(canvas, 0, CANVAS_BYTES); }

void font_load_default() {
  std::memcpy(font_data, builtin_font + FONT_FIRST_CODE * GLYPH_ROWS, FONT_BYTES);
}

void font_to_canvas() {
  for (int j = FIRST_GLYPH_NUMBER; j < FIRST_GLYPH_NUMBER + FONT_GLYPHS; ++j) {
    const int cell = cell_offset(j);
    for (int r = 0; r < GLYPH_ROWS; ++r) {
      const uint8_t b = font_data[GLYPH_ROWS * (j - FIRST_GLYPH_NUMBER) + r];
      uint8_t* row = canvas + cell + r * CANVAS_STRIDE;
      for (int i = 0; i < GLYPH_COLUMNS; ++i) row[i] = (b & (LEFTMOST_PIXEL >> i)) ? 1 : 0;
    }
  }
}

void canvas_to_font() { canvas_pack(font_data); }

// Packs the cells of glyph numbers first to last into out, cell first at out[0].
static void pack_cells(int first, int last, uint8_t* out) {
  for (int j = first; j <= last; ++j) {
    const int cell = cell_offset(j);
    for (int r = 0; r < GLYPH_ROWS; ++r) {
      const uint8_t* row = canvas + cell + r * CANVAS_STRIDE;
      uint8_t b = 0;
      for (int i = 0; i < GLYPH_COLUMNS; ++i) {
        if (row[i] != 0) b |= LEFTMOST_PIXEL >> i;
      }
      out[GLYPH_ROWS * (j - first) + r] = b;
    }
  }
}

void canvas_pack(uint8_t font[FONT_BYTES]) {
  pack_cells(FIRST_GLYPH_NUMBER, FIRST_GLYPH_NUMBER + FONT_GLYPHS - 1, font);
}

void canvas_pack_cells(uint8_t cells[CELLS_BYTES]) { pack_cells(0, CANVAS_CELLS - 1, cells); }

static int glyph_number(int16_t x, int16_t y) {
  return (y / GLYPH_ROWS) * CANVAS_CELLS_X + x / GLYPH_COLUMNS;
}

int canvas_cell_of(int16_t x, int16_t y) { return glyph_number(x, y); }

uint8_t cells_dot(const uint8_t cells[CELLS_BYTES], int16_t x, int16_t y) {
  const uint8_t b = cells[GLYPH_ROWS * glyph_number(x, y) + y % GLYPH_ROWS];
  return (b & (LEFTMOST_PIXEL >> (x % GLYPH_COLUMNS))) != 0 ? 1 : 0;
}

bool canvas_dot_is_glyph(int16_t x, int16_t y) {
  const int j = glyph_number(x, y);
  return j >= FIRST_GLYPH_NUMBER && j < FIRST_GLYPH_NUMBER + FONT_GLYPHS;
}

uint8_t font_dot(const uint8_t font[FONT_BYTES], int16_t x, int16_t y) {
  if (!canvas_dot_is_glyph(x, y)) return 0;
  const uint8_t b = font[GLYPH_ROWS * (glyph_number(x, y) - FIRST_GLYPH_NUMBER) + y % GLYPH_ROWS];
  return (b & (LEFTMOST_PIXEL >> (x % GLYPH_COLUMNS))) != 0 ? 1 : 0;
}

void font_reset_state() {
  std::memset(font_data, 0, sizeof font_data);
  canvas = nullptr;
}
