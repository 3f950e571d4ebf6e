// Lines, boxes, rectangles and pixels, drawn in write mode 3 straight into video
// memory, and the register set-up that text and bitmaps share. Keeps no state;
// relies on the clip window and geometry of the display module.
#include "gfx/draw.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr uint8_t LEFTMOST_PIXEL = 0x80;
constexpr uint8_t RIGHTMOST_PIXEL = 0x01;
constexpr uint8_t WHOLE_BYTE = 0xFF;
constexpr uint16_t COLOUR_BITS = 0x0F;  // the adapter uses the low four bits
constexpr int DASH_PERIOD_LONG = 3;
constexpr int DASH_PERIOD_SHORT = 2;

// Offsets are kept to 16 bits, so a product past 65535 wraps as an offset within one 64 KB segment
// does.
uint16_t row_offset(int16_t y) { return static_cast<uint16_t>(y * display.bytes_per_line); }

// Eight pixels share a byte. With 80 bytes per line, x = 19 and y = 2 give 160 + 2 = 162, and x %
// 8 = 3 then picks the bit, counted from the left.
uint16_t pixel_offset(int16_t x, int16_t y) { return static_cast<uint16_t>(row_offset(y) + x / 8); }

// Moves a coordinate of P0 onto an edge: the other coordinate grows by the share of
// the segment's run that lies between P0 and the edge. The product is wider than 32
// bits for extreme endpoints, so it is formed in 64 bits; the quotient is the same.
int16_t clip_step(int16_t moving, int32_t to_edge, int32_t run, int32_t other_run) {
  // The multiplication comes before the division, so only the final quotient loses its fraction.
  // run must not be 0, which clip_line guarantees.
  const int64_t shift = static_cast<int64_t>(to_edge) * other_run / run;
  return static_cast<int16_t>(moving + static_cast<int16_t>(shift));
}

}  // namespace

void gr_draw_setup(uint16_t colour, DrawFunction function) {
  // Each word carries the register index in its low byte and the value in its high byte. That is
  // why colour is shifted, while function already holds its value in the high byte.
  const uint16_t words[] = {
      vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_3),
      vga_register_word(GC_ENABLE_SET_RESET, VGA_ALL_PLANES),
      static_cast<uint16_t>(colour << 8 | GC_SET_RESET),
      static_cast<uint16_t>(function | GC_DATA_ROTATE),
      vga_register_word(GC_BIT_MASK, 0xFF),
  };
  vga_outw_sequence(VGA_GC_PORT, words, sizeof words / sizeof words[0]);
}

// One byte in one row, so the row stride of 0 is never needed. The registers must already be set
// by gr_draw_setup; in write mode 3 the 1 bits of mask choose the pixels that take the colour.
void gr_write_mask(uint16_t offset, uint8_t mask) { vga_read_write_fill(offset, mask, 1, 1, 0); }

int16_t gr_hline(int16_t x0, int16_t x1, int16_t y, uint16_t colour, DrawFunction function) {
  if (x0 > x1) std::swap(x0, x1);
  if (x0 > display.clip.x1 || x1 < display.clip.x0 || y < display.clip.y0 || y > display.clip.y1)
    return 0;
  if (x0 < display.clip.x0) x0 = display.clip.x0;
  if (x1 > display.clip.x1) x1 = display.clip.x1;
  gr_draw_setup(colour & COLOUR_BITS, function);
  // For x0 = 10 and x1 = 20 the masks are 0xFF >> 2 = 0x3F and, cut to a byte, 0xFF << 3 = 0xF8:
  // pixels 10 to 15 of byte 1 and 16 to 20 of byte 2.
  const uint8_t left_mask = static_cast<uint8_t>(WHOLE_BYTE >> (x0 % 8));
  const uint8_t right_mask = static_cast<uint8_t>(WHOLE_BYTE << (7 - x1 % 8));
  const uint16_t first = pixel_offset(x0, y);
  const uint16_t last = pixel_offset(x1, y);
  // Both ends lie in one byte, so the masks must be combined: x from 10 to 13 gives 0x3F & 0xFC =
  // 0x3C. Two separate writes would colour pixels outside the run.
  if (first == last) {
    gr_write_mask(first, left_mask & right_mask);
    return 1;
  }
  gr_write_mask(first, left_mask);
  // The count is 0 when the two ends lie in neighbouring bytes.
  vga_read_write_fill(static_cast<uint16_t>(first + 1), WHOLE_BYTE, last - first - 1, 1, 0);
  gr_write_mask(last, right_mask);
  return 1;
}

int16_t gr_vline(int16_t x, int16_t y0, int16_t y1, uint16_t colour, DrawFunction function) {
  if (y0 > y1) std::swap(y0, y1);
  if (y0 > display.clip.y1 || y1 < display.clip.y0 || x < display.clip.x0 || x > display.clip.x1)
    return 0;
  if (y0 < display.clip.y0) y0 = display.clip.y0;
  if (y1 > display.clip.y1) y1 = display.clip.y1;
  gr_draw_setup(colour & COLOUR_BITS, function);
  const uint8_t mask = static_cast<uint8_t>(LEFTMOST_PIXEL >> (x % 8));
  // The same bit is written in each row, stepping one screen line at a time.
  vga_read_write_fill(pixel_offset(x, y0), mask, 1, y1 - y0 + 1, display.bytes_per_line);
  return 1;
}

int16_t gr_pixel(int16_t x, int16_t y, uint16_t colour, DrawFunction function) {
  if (x < display.clip.x0 || x > display.clip.x1 || y < display.clip.y0 || y > display.clip.y1)
    return 0;
  gr_draw_setup(colour & COLOUR_BITS, function);
  gr_write_mask(pixel_offset(x, y), static_cast<uint8_t>(LEFTMOST_PIXEL >> (x % 8)));
  return 1;
}

int16_t gr_rectangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                     DrawFunction function) {
  if (y0 > y1) std::swap(y0, y1);
  if (x0 > x1) std::swap(x0, x1);
  int16_t drawn = gr_hline(x0, x1, y0, colour, function);
  // A one-row rectangle skips this side, since a second pass over the same row would undo the
  // first under GR_XOR.
  if (y1 != y0) drawn |= gr_hline(x0, x1, y1, colour, function);
  drawn |= gr_vline(x0, y0, y1, colour, function);
  if (x1 != x0) drawn |= gr_vline(x1, y0, y1, colour, function);
  return drawn;
}

void gr_fill_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                 uint16_t xor_mode) {
  if (y0 > y1) std::swap(y0, y1);
  if (x0 > x1) std::swap(x0, x1);
  if (x0 < 0 || x1 > display.screen_max_x || y0 < 0 || y1 > display.screen_max_y) return;
  gr_draw_setup(colour & COLOUR_BITS, xor_mode ? GR_XOR : GR_REPLACE);
  const int first = x0 / 8;
  // Both end bytes are filled whole, so x from 10 to 20 colours pixels 8 to 23.
  vga_read_write_fill(static_cast<uint16_t>(row_offset(y0) + first), WHOLE_BYTE, x1 / 8 - first + 1,
                      y1 - y0 + 1, display.bytes_per_line);
}

// The window's edges count as inside. At most one horizontal and one vertical bit are set, and 0
// means the point is inside.
uint16_t clip_outcode(int16_t x, int16_t y, const Rect& window) {
  uint16_t code = 0;
  if (x < window.x0) {
    code |= OUT_LEFT;
  } else if (x > window.x1) {
    code |= OUT_RIGHT;
  }
  if (y < window.y0) {
    code |= OUT_ABOVE;
  } else if (y > window.y1) {
    code |= OUT_BELOW;
  }
  return code;
}

// Works on the caller's variables: the ends may come back exchanged, and may have been changed
// even when the result is 0.
int16_t clip_line(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1, const Rect& window) {
  uint16_t code0 = clip_outcode(x0, y0, window);
  uint16_t code1 = clip_outcode(x1, y1, window);
  for (;;) {
    // Both ends lie beyond the same edge, so nothing can be visible. Passing this test also means
    // the ends differ along the axis clipped below, so no division by 0 follows.
    if (code0 & code1) return 0;
    if ((code0 | code1) == 0) return 1;
    // Only P0 is ever moved, so an outside P1 is exchanged with it first.
    if (code0 == 0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      code0 = code1;
      code1 = 0;
    }
    if (code0 & OUT_LEFT) {
      // With a left edge of 0, the line (-10, 0) to (10, 20) gets y0 = 0 + 10 * 20 / 20 = 10. y0
      // must be computed before x0 is overwritten.
      y0 = clip_step(y0, window.x0 - x0, x1 - x0, y1 - y0);
      x0 = window.x0;
    } else if (code0 & OUT_ABOVE) {
      x0 = clip_step(x0, window.y0 - y0, y1 - y0, x1 - x0);
      y0 = window.y0;
    } else if (code0 & OUT_RIGHT) {
      y0 = clip_step(y0, window.x1 - x0, x1 - x0, y1 - y0);
      x0 = window.x1;
    } else {
      x0 = clip_step(x0, window.y1 - y0, y1 - y0, x1 - x0);
      y0 = window.y1;
    }
    code0 = clip_outcode(x0, y0, window);
  }
}

int16_t gr_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour,
                DrawFunction function, int16_t dashed) {
  if (!clip_line(x0, y0, x1, y1, display.clip)) return 0;
  gr_draw_setup(colour, function);
  const int dx = std::abs(x1 - x0);
  const int dy = std::abs(y1 - y0);
  const bool x_major = dx > dy;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  const int period = 2 * minor - major > 0 ? DASH_PERIOD_SHORT : DASH_PERIOD_LONG;
  // The loops below only count upwards along the longer axis, so the ends are ordered on that
  // axis; the other may still run either way.
  if (x_major ? x0 > x1 : y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  uint16_t offset = pixel_offset(x0, y0);
  uint8_t mask = static_cast<uint8_t>(LEFTMOST_PIXEL >> (x0 % 8));
  gr_write_mask(offset, mask);
  // The first pixel is already drawn and counted, so the first dash is one pixel short: with
  // period 3, two pixels on, three off, three on.
  int count = 1;
  int err = major >> 1;
  uint8_t pattern = WHOLE_BYTE;
  if (x_major) {
    const int row_step = y0 < y1 ? display.bytes_per_line : -display.bytes_per_line;
    for (int x = x0 + 1; x <= x1; ++x) {
      mask = static_cast<uint8_t>(mask >> 1);
      if (mask == 0) {
        mask = LEFTMOST_PIXEL;
        ++offset;
      }
      // err starts at half of dx and loses dy per pixel; below 0 the line changes row. For dx = 4
      // and dy = 1 it runs 2, 1, 0, -1, so the third step changes row and err becomes 3.
      err -= dy;
      if (err < 0) {
        err += dx;
        offset = static_cast<uint16_t>(offset + row_step);
      }
      if (++count == period) {
        count = 0;
        // Flips between 0xFF and 0x00. In a gap the masked byte is 0 and selects no pixel, while
        // position and error keep advancing.
        if (dashed) pattern ^= WHOLE_BYTE;
      }
      gr_write_mask(offset, mask & pattern);
    }
    return 1;
  }
  // A vertical line gives false here, but its dx of 0 never brings err below 0, so no sideways
  // step is taken.
  const bool rightwards = x0 < x1;
  for (int y = y0 + 1; y <= y1; ++y) {
    offset = static_cast<uint16_t>(offset + display.bytes_per_line);
    err -= dx;
    if (err < 0) {
      err += dy;
      if (rightwards) {
        mask = static_cast<uint8_t>(mask >> 1);
        if (mask == 0) {
          mask = LEFTMOST_PIXEL;
          ++offset;
        }
      } else {
        // The cast drops the bit shifted out of 0x80, giving the 0 that signals a move to the byte
        // on the left.
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
          mask = RIGHTMOST_PIXEL;
          --offset;
        }
      }
    }
    if (++count == period) {
      count = 0;
      if (dashed) pattern ^= WHOLE_BYTE;
    }
    gr_write_mask(offset, mask & pattern);
  }
  return 1;
}
