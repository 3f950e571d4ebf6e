// The font sheet's layout: 16 x 6 cells of 8 x 8 from the space, as Pixor's
// grid shows them, drawn in 8-bit grey, white ink on black, each font pixel
// a square of scale pixels. The PNG around it is the writers' own.
#pragma once
#include "formats/glyphs.h"

inline constexpr int SHEET_COLUMNS = 16;
inline constexpr int SHEET_ROWS = 6;
inline constexpr int SHEET_FIRST = 0x20;
inline constexpr uint8_t SHEET_INK = 0xFF;

// Sets the ink of one glyph's rows with its top left at x0, y0 in a picture
// of width pixels a row.
void sheet_draw_glyph(uint8_t* pixels, size_t width, const uint8_t rows[8], int x0, int y0,
                      int scale);
// Inks the present glyphs of the sheet into pixels, a black picture of
// SHEET_COLUMNS * 8 * scale by SHEET_ROWS * 8 * scale.
void sheet_draw(const GlyphSet& glyphs, int scale, uint8_t* pixels);
