// Draws glyphs and the font sheet's cells into grey pictures, for the PNG
// writers of pixorfont and the page. Owns no state.
#include "formats/sheet.h"

#include <cstring>

void sheet_draw_glyph(uint8_t* pixels, size_t width, const uint8_t rows[8], int x0, int y0,
                      int scale) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (!(rows[r] & (0x80 >> c))) continue;
      for (int dy = 0; dy < scale; ++dy) {
        std::memset(&pixels[size_t(y0 + r * scale + dy) * width + size_t(x0 + c * scale)],
                    SHEET_INK, size_t(scale));
      }
    }
  }
}

void sheet_draw(const GlyphSet& glyphs, int scale, uint8_t* pixels) {
  const size_t width = size_t(SHEET_COLUMNS) * 8 * size_t(scale);
  for (int cell = 0; cell < SHEET_COLUMNS * SHEET_ROWS; ++cell) {
    const int code = SHEET_FIRST + cell;
    if (!glyphs.present[code]) continue;
    sheet_draw_glyph(pixels, width, glyphs.rows[code], (cell % SHEET_COLUMNS) * 8 * scale,
                     (cell / SHEET_COLUMNS) * 8 * scale, scale);
  }
}
