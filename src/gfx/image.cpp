// Screen blocks: saving a whole-byte rectangle of all four planes into caller memory,
// putting it back plane by plane through the Map Mask, and moving a band of rows
// through the latches. Keeps no state; ignores the clip window.
#include "gfx/image.h"

#include <utility>

#include "gfx/draw.h"

namespace {

constexpr size_t WIDTH_FIELD = 0;
constexpr size_t HEIGHT_FIELD = 2;
constexpr size_t PLANES_FIELD = 4;
constexpr uint16_t BYTE_ALIGN_MASK = 0xFFF8;

void put_u16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get_u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint16_t byte_offset(int y, int byte_column) {
  return static_cast<uint16_t>(y * display.bytes_per_line + byte_column);
}

}  // namespace

void gr_get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* destination) {
  if (y0 > y1) std::swap(y0, y1);
  if (x0 > x1) std::swap(x0, x1);
  if (x0 < 0 || x1 > display.screen_max_x || y0 < 0 || y1 > display.screen_max_y) return;
  const int first = x0 / 8;
  const int n = x1 / 8 - first + 1;
  const int rows = y1 - y0 + 1;
  put_u16(destination + WIDTH_FIELD, static_cast<uint16_t>(n * 8));
  put_u16(destination + HEIGHT_FIELD, static_cast<uint16_t>(rows));
  put_u16(destination + PLANES_FIELD, VGA_PLANES);
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_0));
  uint8_t* out = destination + SCREEN_BLOCK_HEADER;
  for (int p = 0; p < VGA_PLANES; ++p) {
    vga_outw(VGA_GC_PORT, vga_register_word(GC_READ_MAP_SELECT, static_cast<uint8_t>(p)));
    for (int y = y0; y <= y1; ++y) {
      const uint16_t row = byte_offset(y, first);
      for (int b = 0; b < n; ++b) *out++ = vga_read(static_cast<uint16_t>(row + b));
    }
  }
}

void gr_put_image(int16_t x, int16_t y, const uint8_t* block) {
  x = static_cast<int16_t>(x & BYTE_ALIGN_MASK);
  const int w = get_u16(block + WIDTH_FIELD);
  const int h = get_u16(block + HEIGHT_FIELD);
  // Pass four has written the last plane; further passes would only repeat reads and writes.
  const int passes = block[PLANES_FIELD] < VGA_PLANES ? block[PLANES_FIELD] : VGA_PLANES;
  if (x < 0 || x + w - 1 > display.screen_max_x || y < 0 || y + h - 1 > display.screen_max_y)
    return;
  const int n = (w + 7) / 8;
  const uint16_t first = byte_offset(y, x / 8);
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_ENABLE_SET_RESET, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_SET_RESET, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_DATA_ROTATE, 0));
  vga_outw(VGA_GC_PORT, vga_register_word(GC_BIT_MASK, 0xFF));
  const uint8_t* data = block + SCREEN_BLOCK_HEADER;
  for (int k = 0; k < passes; ++k) {
    // Pass k writes plane k and every plane above it; later passes overwrite the
    // planes above, so each plane ends with its own data.
    const uint8_t planes_written = static_cast<uint8_t>((VGA_ALL_PLANES << k) & VGA_ALL_PLANES);
    vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, planes_written));
    vga_read_write_rows(first, data, n, h, display.bytes_per_line);
    data += n * h;
  }
  vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, VGA_ALL_PLANES));
}

void gr_scroll(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t new_y) {
  if (y0 == new_y) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // A band given bottom first may have its top on new_y only after ordering: it stays put.
  if (y0 == new_y) return;
  const int first = x0 / 8;
  const int n = x1 / 8 - first + 1;
  const int rows = y1 - y0 + 1;
  int source;
  int target;
  int step;
  int vacated_top;
  int vacated_bottom;
  if (y0 < new_y) {
    // Moving down: bottom row first, so an overlapping band is read before it is overwritten.
    const int d = new_y - y0;
    source = y1;
    target = y1 + d;
    step = -1;
    vacated_top = y0;
    vacated_bottom = new_y - 1;
  } else {
    const int d = y0 - new_y;
    source = y0;
    target = new_y;
    step = 1;
    vacated_top = y1 - d + 1;
    vacated_bottom = y1;
  }
  vga_outw(VGA_GC_PORT, vga_register_word(GC_GRAPHICS_MODE, VGA_WRITE_MODE_1));
  for (int r = 0; r < rows; ++r, source += step, target += step) {
    const uint16_t from = byte_offset(source, first);
    const uint16_t to = byte_offset(target, first);
    for (int b = 0; b < n; ++b) {
      vga_read(static_cast<uint16_t>(from + b));
      vga_write(static_cast<uint16_t>(to + b), 0);
    }
  }
  gr_fill_box(x0, static_cast<int16_t>(vacated_top), x1, static_cast<int16_t>(vacated_bottom), 0,
              0);
}
