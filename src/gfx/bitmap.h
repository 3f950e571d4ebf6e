// Monochrome bitmaps: width and height (16-bit little-endian), then rows of
// (width + 7) / 8 bytes; 1 bits are drawn, 0 bits are transparent.
#pragma once
#include <cstdint>

#include "gfx/draw.h"

inline constexpr int BITMAP_HEADER = 4;
inline constexpr int BITMAP_MAX_WIDTH = 2040;

void gr_put_bitmap(int16_t x, int16_t y, const uint8_t* bitmap, uint16_t colour,
                   DrawFunction function);
void shift_row(const uint8_t* source, uint8_t* work, int16_t n, int16_t s);

// Transforms into separate memory large enough for the result.
void bitmap_mirror_h(const uint8_t* source, uint8_t* destination);
void bitmap_copy(const uint8_t* source, uint8_t* destination);
void bitmap_rotate_cw(const uint8_t* source, uint8_t* destination);
void bitmap_rotate_180(const uint8_t* source, uint8_t* destination);
void bitmap_rotate_ccw(const uint8_t* source, uint8_t* destination);
