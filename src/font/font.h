// The packed font image (one bit per pixel, the font file's bytes) and the dot
// canvas (one byte per dot, 16 x 6 glyph cells of 8 x 8), their geometry, and
// the conversions between them.
#pragma once
#include <cstdint>

// A glyph: eight rows of eight pixels, one byte a row in the font image.
inline constexpr int16_t GLYPH_WIDTH = 8;
inline constexpr int16_t GLYPH_HEIGHT = 8;
inline constexpr int FONT_GLYPHS = 94;
inline constexpr int FONT_FIRST_CODE = 0x21;
inline constexpr int FONT_BYTES = FONT_GLYPHS * GLYPH_HEIGHT;  // 752
// A font's file name: at most 63 characters and the zero, everywhere it is kept.
inline constexpr int FONT_NAME_BYTES = 64;

// The canvas: 16 x 6 glyph cells, one byte a dot; the buffer is larger than
// the dots it holds, and all of it is cleared.
inline constexpr int16_t CANVAS_CELLS_X = 16;
inline constexpr int16_t CANVAS_CELLS_Y = 6;
inline constexpr int16_t CANVAS_WIDTH = CANVAS_CELLS_X * GLYPH_WIDTH;    // 128 dots
inline constexpr int16_t CANVAS_HEIGHT = CANVAS_CELLS_Y * GLYPH_HEIGHT;  // 48 dots
inline constexpr int CANVAS_STRIDE = CANVAS_WIDTH;                       // bytes per canvas row
inline constexpr int CANVAS_BYTES = 20000;
// The codes of the top-left and bottom-right cells; only those between are glyphs.
inline constexpr int CANVAS_FIRST_CODE = 0x20;
inline constexpr int CANVAS_LAST_CODE = 0x7F;
// All 96 cells packed as glyph rows, the cell of code 0x20 + j at byte 8j; a
// font file's 752 bytes are the cells' from CELLS_FONT_OFFSET.
inline constexpr int CANVAS_CELLS = CANVAS_CELLS_X * CANVAS_CELLS_Y;  // 96
inline constexpr int CELLS_BYTES = CANVAS_CELLS * GLYPH_HEIGHT;       // 768
inline constexpr int CELLS_FONT_OFFSET = (FONT_FIRST_CODE - CANVAS_FIRST_CODE) * GLYPH_HEIGHT;

extern uint8_t font_data[FONT_BYTES];
// Obtained once at start by canvas_alloc; tests may point it at their own buffer.
extern uint8_t* canvas;

int16_t canvas_alloc();  // 1 when the DOS heap gave the buffer
void canvas_clear();
void font_load_default();
void font_to_canvas();
void canvas_to_font();
// The canvas's glyph cells packed as a font file holds them.
void canvas_pack(uint8_t font[FONT_BYTES]);
// Dot (x, y) of the canvas that font unpacks into: 1 or 0, and 0 in the two
// cells that hold no glyph.
uint8_t font_dot(const uint8_t font[FONT_BYTES], int16_t x, int16_t y);
bool canvas_dot_is_glyph(int16_t x, int16_t y);  // outside the cells of 0x20 and 0x7F
// The cells, the two without a glyph too, packed and read back.
void canvas_pack_cells(uint8_t cells[CELLS_BYTES]);
uint8_t cells_dot(const uint8_t cells[CELLS_BYTES], int16_t x, int16_t y);  // 1 or 0
int canvas_cell_of(int16_t x, int16_t y);  // the cell holding dot (x, y): its code - 0x20

void font_reset_state();  // the module's start values (the canvas forgotten)
