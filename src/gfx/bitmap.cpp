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

void gr_put_bitmap(int16_t x, int16_t y, const uint8_t* bitmap, uint16_t colour,
                   DrawFunction function) {
  const Size size = bitmap_size(bitmap);
  if (size.w > BITMAP_MAX_WIDTH) return;
  const int n = row_bytes(size.w);
  const int right = x + size.w - 1;
  const int bottom = y + size.h - 1;
  if (x > clip.x1 || right < clip.x0 || y > clip.y1 || bottom < clip.y0) return;
  // Arithmetic shifts round toward minus infinity, so a bitmap partly left of the
  // screen keeps its pixels' byte columns and bit positions.
  const int s = x & 7;
  const int bx = x >> 3;
  const int first_column = std::max(bx, clip.x0 >> 3);
  const int last_column = std::min(right >> 3, clip.x1 >> 3);
  const int first_row = std::max<int>(y, clip.y0);
  const int last_row = std::min<int>(bottom, clip.y1);
  gr_draw_setup(colour, function);
  // The drawn bytes of as many shifted rows as fit go to the adapter in one run.
  const int columns = last_column - first_column + 1;
  const int all_rows = last_row - first_row + 1;
  const int batch_rows = columns * all_rows <= BATCH_BYTES ? all_rows : BATCH_BYTES / columns;
  uint8_t batch[BATCH_BYTES];
  for (int row = first_row; row <= last_row; row += batch_rows) {
    const int rows = std::min(batch_rows, last_row - row + 1);
    uint8_t* out = batch;
    for (int r = 0; r < rows; ++r) {
      // Work byte j of the shifted row is source byte j - 1's low bits and byte j's high
      // bits; byte n is only the carry.
      const uint8_t* source = bitmap + BITMAP_HEADER + (row + r - y) * n;
      int j = first_column - bx;
      unsigned carried = j > 0 ? source[j - 1] : 0;
      for (const int last = std::min(last_column - bx, n - 1); j <= last; ++j) {
        *out++ = static_cast<uint8_t>((carried << 8 | source[j]) >> s);
        carried = source[j];
      }
      if (j == n && j <= last_column - bx) *out++ = static_cast<uint8_t>(carried << (8 - s));
    }
    vga_read_write_rows(static_cast<uint16_t>(row * bytes_per_line + first_column), batch, columns,
                        rows, bytes_per_line);
  }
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
