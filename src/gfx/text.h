// Text in the built-in 8 x 8 font: character cells of 8 x 9 pixels, drawn
// transparently in fg_color.
#pragma once
#include <cstdint>

#include "gfx/draw.h"

inline constexpr int BUILTIN_GLYPHS = 128;
inline constexpr int16_t TEXT_CELL_PX = 8;  // a character cell's width
extern const uint8_t builtin_font[BUILTIN_GLYPHS * 8];

void gr_putc(int16_t x, int16_t y, uint16_t code, DrawFunction function);
void gr_erase_cell(int16_t x, int16_t y);  // glyph rows of the cell in bk_color
void gr_puts(int16_t x, int16_t y, const char* text, DrawFunction function);
void gr_puts_vertical(int16_t x, int16_t y, const char* text, DrawFunction function);
void gr_putps(int16_t x, int16_t y, const uint8_t* counted, DrawFunction function);
void gr_putps_vertical(int16_t x, int16_t y, const uint8_t* counted, DrawFunction function);
