// Monochrome bitmaps: drawing one anywhere in any colour and function, its rows
// shifted into a buffer that goes to the adapter in runs, clipped to the clip window,
// and the five transforms into new bitmaps. Keeps no state; draws through the shared
// set-up of the draw module.
#include "gfx/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int BATCH_BYTES = 256;  // shifted rows: one of up to 255 bytes plus its overflow
constexpr uint8_t LEFTMOST_PIXEL = 0x80;

struct Size {
  int w;
  int h;
};

Size bitmap_size(const uint8_t* bitmap) {
  return {bitmap[0] | bitmap[1] << 8, bitmap[2] | bitmap[3] << 8};
}

void put_header(uint8_t* bitmap, int w, int h) {
  bitmap[0] = static_cast<uint8_t>(w);
  bitmap[1] = static_cast<uint8_t>(w >> 8);
  bitmap[2] = static_cast<uint8_t>(h);
  bitmap[3] = static_cast<uint8_t>(h >> 8);
}

int row_bytes(int w) { return (w + 7) / 8; }

bool pixel(const uint8_t* bitmap, int n, int x, int y) {
  return bitmap[BITMAP_HEADER + y * n + x / 8] & (LEFTMOST_PIXEL >> (x % 8));
}

// Builds every byte of the result from its pixels, so the bits after the width are 0.
template <typename SourcePixel>
void build(uint8_t* destination, int w, int h, SourcePixel source_pixel) {
  put_header(destination, w, h);
  const int n = row_bytes(w);
  uint8_t* row = destination + BITMAP_HEADER;
  for (int y = 0; y < h; ++y, row += n) {
    std::memset(row, 0, static_cast<size_t>(n));
    for (int x = 0; x < w; ++x) {
      if (source_pixel(x, y)) row[x / 8] |= static_cast<uint8_t>(LEFTMOST_PIXEL >> (x % 8));
    }
  }
}

}  // namespace

// The bits a byte shifts out on the right are carried into the next, so each work
// byte is stored once.
void shift_row(const uint8_t* source, uint8_t* work, int16_t n, int16_t s) {
  uint8_t carried = 0;
  for (int i = 0; i < n; ++i) {
    work[i] = static_cast<uint8_t>(carried | source[i] >> s);
    carried = static_cast<uint8_t>(source[i] << (8 - s));
  }
  work[n] = carried;
}

// Work bytes first to last of rows rows of the source (n bytes a row) shifted right by
// s, one row after the other: byte j is source byte j - 1's low bits and byte j's high
// bits, and byte n only the carry. Out of line, so that the one-column case in
// gr_put_bitmap keeps its values in registers.
[[gnu::noinline]] void shift_rows(const uint8_t* source, int n, int rows, int first, int last,
                                  int s, uint8_t* out) {
  for (int r = 0; r < rows; ++r, source += n) {
    unsigned carried = first > 0 ? source[first - 1] : 0;
    for (int j = first; j <= last; ++j) {
      const unsigned own = j < n ? source[j] : 0;
      *out++ = static_cast<uint8_t>((carried << 8 | own) >> s);
      carried = own;
    }
  }
}

// Any other bitmap, clipped to the window; out of line, so that a grid dot's
// call saves and restores only the few registers its short path needs.
[[gnu::noinline]] static void put_clipped(int16_t x, int16_t y, const uint8_t* bitmap,
                                          uint16_t colour, DrawFunction function) {
  const Size size = bitmap_size(bitmap);
  const Rect& window = display.clip;
  const int right = x + size.w - 1;
  const int bottom = y + size.h - 1;
  // Arithmetic shifts round toward minus infinity, so a bitmap partly left of the
  // screen keeps its pixels' byte columns and bit positions.
  const int s = x & 7;
  const int line_bytes = display.bytes_per_line;
  if (size.w > BITMAP_MAX_WIDTH) return;
  if (x > window.x1 || right < window.x0 || y > window.y1 || bottom < window.y0) return;
  const int n = row_bytes(size.w);
  const int bx = x >> 3;
  const int first_column = std::max(bx, window.x0 >> 3);
  // Work bytes first to last of each shifted row are drawn (see shift_rows).
  const int first = first_column - bx;
  const int last = std::min(right >> 3, window.x1 >> 3) - bx;
  const int columns = last - first + 1;
  const int last_row = std::min<int>(bottom, window.y1);
  gr_draw_setup(colour, function);
  // As many shifted rows as fit go to the adapter in one run.
  uint8_t batch[BATCH_BYTES];
  int row = std::max<int>(y, window.y0);
  const uint8_t* source = bitmap + BITMAP_HEADER + (row - y) * n;
  // Only a bitmap of more bytes than the batch holds pays for the division.
  const bool fits = (last_row - row + 1) * columns <= BATCH_BYTES;
  const int batch_rows = fits ? last_row - row + 1 : BATCH_BYTES / columns;
  while (row <= last_row) {
    const int rows = std::min(last_row - row + 1, batch_rows);
    if (columns == 1) {
      // One drawn byte a row (a grid dot, a narrow sprite): its two source bytes
      // are known before the loop.
      const int left = first > 0 ? first - 1 : -1;
      const int own = first < n ? first : -1;
      for (int r = 0; r < rows; ++r) {
        const uint8_t* from = source + r * n;
        const unsigned high = left >= 0 ? from[left] : 0;
        const unsigned low = own >= 0 ? from[own] : 0;
        batch[r] = static_cast<uint8_t>((high << 8 | low) >> s);
      }
    } else {
      shift_rows(source, n, rows, first, last, s, batch);
    }
    vga_read_write_rows(static_cast<uint16_t>(row * line_bytes + first_column), batch, columns,
                        rows, line_bytes);
    row += rows;
    source += rows * n;
  }
}

void gr_put_bitmap(int16_t x, int16_t y, const uint8_t* bitmap, uint16_t colour,
                   DrawFunction function) {
  const Size size = bitmap_size(bitmap);
  const Rect& window = display.clip;
  const int right = x + size.w - 1;
  const int bottom = y + size.h - 1;
  const int s = x & 7;
  const int line_bytes = display.bytes_per_line;
  // A bitmap wholly inside the window that stays within one byte column (a grid
  // dot) is one source byte a row, shifted: what put_clipped draws.
  if (s + size.w <= 8 && x >= window.x0 && right <= window.x1 && y >= window.y0 &&
      bottom <= window.y1 && size.h <= BATCH_BYTES) {
    const auto offset = static_cast<uint16_t>(y * line_bytes + (x >> 3));
    uint8_t column[BATCH_BYTES];
    const uint8_t* source = bitmap + BITMAP_HEADER;
    for (int r = 0; r < size.h; ++r) column[r] = static_cast<uint8_t>(source[r] >> s);
    gr_draw_setup(colour, function);
    vga_read_write_rows(offset, column, 1, size.h, line_bytes);
    return;
  }
  put_clipped(x, y, bitmap, colour, function);
}

void bitmap_copy(const uint8_t* source, uint8_t* destination) {
  const Size size = bitmap_size(source);
  std::memcpy(destination, source,
              BITMAP_HEADER + static_cast<size_t>(size.h) * static_cast<size_t>(row_bytes(size.w)));
}

void bitmap_mirror_h(const uint8_t* source, uint8_t* destination) {
  const Size size = bitmap_size(source);
  const int n = row_bytes(size.w);
  build(destination, size.w, size.h,
        [&](int x, int y) { return pixel(source, n, size.w - 1 - x, y); });
}

void bitmap_rotate_180(const uint8_t* source, uint8_t* destination) {
  const Size size = bitmap_size(source);
  const int n = row_bytes(size.w);
  build(destination, size.w, size.h,
        [&](int x, int y) { return pixel(source, n, size.w - 1 - x, size.h - 1 - y); });
}

void bitmap_rotate_cw(const uint8_t* source, uint8_t* destination) {
  const Size size = bitmap_size(source);
  const int n = row_bytes(size.w);
  build(destination, size.h, size.w,
        [&](int x, int y) { return pixel(source, n, y, size.h - 1 - x); });
}

void bitmap_rotate_ccw(const uint8_t* source, uint8_t* destination) {
  const Size size = bitmap_size(source);
  const int n = row_bytes(size.w);
  build(destination, size.h, size.w,
        [&](int x, int y) { return pixel(source, n, size.w - 1 - y, x); });
}
