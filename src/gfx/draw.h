// Lines, boxes, rectangles and pixels, the drawing functions, and the register
// set-up that text and bitmaps share.
#pragma once
#include <cstdint>

#include "gfx/display.h"

using DrawFunction = uint16_t;  // high byte: the value of register 3
inline constexpr DrawFunction GR_REPLACE = 0x0000;
inline constexpr DrawFunction GR_AND = 0x0800;
inline constexpr DrawFunction GR_OR = 0x1000;
inline constexpr DrawFunction GR_XOR = 0x1800;

// Outcode bits of line clipping.
inline constexpr uint16_t OUT_LEFT = 1;
inline constexpr uint16_t OUT_ABOVE = 2;
inline constexpr uint16_t OUT_RIGHT = 4;
inline constexpr uint16_t OUT_BELOW = 8;

// Write mode 3, all planes from Set/Reset, the colour, the function, Bit Mask 0xFF.
void gr_draw_setup(uint16_t colour, DrawFunction function);
// Reads the byte (loading the latches) and writes the pixel mask to it.
void gr_write_mask(uint16_t offset, uint8_t mask);

int16_t gr_hline(int16_t x0, int16_t x1, int16_t y, uint16_t colour, DrawFunction function);
int16_t gr_vline(int16_t x, int16_t y0, int16_t y1, uint16_t colour, DrawFunction function);
int16_t gr_pixel(int16_t x, int16_t y, uint16_t colour, DrawFunction function);
int16_t gr_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                DrawFunction function, int16_t dashed);
int16_t gr_rectangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                     DrawFunction function);
// Ignores the clip window; whole bytes; nothing at all when partly off the screen.
void gr_fill_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                 uint16_t xor_mode);

uint16_t clip_outcode(int16_t x, int16_t y, const Rect& window);
int16_t clip_line(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1, const Rect& window);
