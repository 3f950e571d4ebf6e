// Screen blocks: saving a rectangle of all four planes, putting it back, and
// moving a band of rows up or down. All ignore the clip window.
#pragma once
#include <cstddef>
#include <cstdint>

// A ScreenBlock: width, height and plane count (16-bit little-endian), then the
// rows of plane 0, of plane 1, of plane 2 and of plane 3.
inline constexpr size_t SCREEN_BLOCK_HEADER = 6;

void gr_get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* destination);
void gr_put_image(int16_t x, int16_t y, const uint8_t* block);
void gr_scroll(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t new_y);
