// The TrueType writer: traces each glyph's pixels into contours (the glyf and
// loca tables) and adds the tables shared with the bitmap font. Owns no state;
// the work happens on the stack and in the caller's buffer.
#include "formats/truetype.h"

#include <bit>
#include <cstring>

namespace {

constexpr int TTF_TABLES = 10;
constexpr int GRID = SFNT_CELL_PIXELS + 1;       // vertices per side of the cell
constexpr int MAX_EDGES = int(TTF_MAX_CORNERS);  // a corner starts at most one edge each

// Edge directions, clockwise from north, as bits of a vertex's outgoing edges.
enum Direction { NORTH, EAST, SOUTH, WEST };
constexpr int DX[4] = {0, 1, 0, -1};
constexpr int DY[4] = {1, 0, -1, 0};

constexpr uint8_t ON_CURVE = 0x01, X_SHORT = 0x02, Y_SHORT = 0x04, REPEAT = 0x08,
                  X_SAME_OR_POSITIVE = 0x10, Y_SAME_OR_POSITIVE = 0x20;

struct Outline {
  int16_t x[MAX_EDGES], y[MAX_EDGES];  // corners in font units
  uint16_t ends[MAX_EDGES];            // the last point of each contour
  int points = 0, contours = 0;
};

bool ink(const uint8_t* rows, int column, int row_up) {
  if (column < 0 || column >= SFNT_CELL_PIXELS || row_up < 0 || row_up >= SFNT_CELL_PIXELS)
    return false;
  return rows[SFNT_CELL_PIXELS - 1 - row_up] >> (7 - column) & 1;
}

// The boundary of the ink as contours with the ink on their right: outer
// contours run clockwise and holes counter-clockwise. Each edge between ink
// and background is used once; where two pixels meet only at a corner, the
// contour turns right, toward its own pixel, so they stay apart.
void trace(const uint8_t* rows, int baseline_rows, Outline& out) {
  uint8_t edges[GRID][GRID] = {};  // outgoing edges of each vertex, by direction bit
  for (int y = 0; y < SFNT_CELL_PIXELS; ++y) {
    for (int x = 0; x < SFNT_CELL_PIXELS; ++x) {
      if (!ink(rows, x, y)) continue;
      if (!ink(rows, x - 1, y)) edges[x][y] |= 1 << NORTH;
      if (!ink(rows, x, y + 1)) edges[x][y + 1] |= 1 << EAST;
      if (!ink(rows, x + 1, y)) edges[x + 1][y + 1] |= 1 << SOUTH;
      if (!ink(rows, x, y - 1)) edges[x + 1][y] |= 1 << WEST;
    }
  }
  const int drop = SFNT_CELL_PIXELS - baseline_rows;  // rows below the baseline
  uint8_t left[GRID][GRID];                           // the edges no contour has taken yet
  std::memcpy(left, edges, sizeof left);
  out = Outline{};
  // Each loop starts at its lowest, then leftmost vertex, which is always
  // one of its corners.
  for (int sy = 0; sy < GRID; ++sy) {
    for (int sx = 0; sx < GRID; ++sx) {
      while (left[sx][sy]) {
        const int start = std::countr_zero(unsigned(left[sx][sy]));
        int x = sx, y = sy, d = start, previous = -1;
        do {
          left[x][y] &= uint8_t(~(1 << d));
          if (d != previous) {
            out.x[out.points] = int16_t(x * SFNT_UNITS_PER_PIXEL);
            out.y[out.points] = int16_t((y - drop) * SFNT_UNITS_PER_PIXEL);
            ++out.points;
          }
          previous = d;
          x += DX[d];
          y += DY[d];
          const int right = (d + 1) % 4;
          if (edges[x][y] >> right & 1)
            d = right;
          else if (!(edges[x][y] >> d & 1))
            d = (d + 3) % 4;  // the only way on is a left turn
        } while (x != sx || y != sy || d != start);
        out.ends[out.contours++] = uint16_t(out.points - 1);
      }
    }
  }
}

// One coordinate's delta: its flag bits and the bytes it takes.
uint8_t delta_flags(int delta, uint8_t short_bit, uint8_t same_bit) {
  if (delta == 0) return same_bit;
  if (delta >= -255 && delta <= 255) return uint8_t(short_bit | (delta > 0 ? same_bit : 0));
  return 0;
}

void put_deltas(SfntWriter& w, const int16_t* v, int count, uint8_t short_bit, uint8_t same_bit) {
  int last = 0;
  for (int i = 0; i < count; ++i) {
    const int delta = v[i] - last;
    last = v[i];
    const uint8_t f = delta_flags(delta, short_bit, same_bit);
    if (f & short_bit)
      sfnt_u8(w, uint8_t(delta < 0 ? -delta : delta));
    else if (!(f & same_bit))
      sfnt_u16(w, uint16_t(delta));
  }
}

void put_glyph(SfntWriter& w, const Outline& o, const SfntMetrics& m, int g) {
  sfnt_u16(w, o.contours);
  sfnt_u16(w, uint16_t(m.x_min[g]));
  sfnt_u16(w, uint16_t(m.y_min[g]));
  sfnt_u16(w, uint16_t(m.x_max[g]));
  sfnt_u16(w, uint16_t(m.y_max[g]));
  for (int c = 0; c < o.contours; ++c) sfnt_u16(w, o.ends[c]);
  sfnt_u16(w, 0);  // no instructions: whole pixels need no hinting
  uint8_t flags[MAX_EDGES];
  for (int i = 0; i < o.points; ++i) {
    const int dx = o.x[i] - (i ? o.x[i - 1] : 0), dy = o.y[i] - (i ? o.y[i - 1] : 0);
    flags[i] = ON_CURVE | delta_flags(dx, X_SHORT, X_SAME_OR_POSITIVE) |
               delta_flags(dy, Y_SHORT, Y_SAME_OR_POSITIVE);
  }
  for (int i = 0; i < o.points;) {
    int run = 1;
    while (i + run < o.points && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 1) {
      sfnt_u8(w, flags[i] | REPEAT);
      sfnt_u8(w, run - 1);
    } else {
      sfnt_u8(w, flags[i]);
    }
    i += run;
  }
  put_deltas(w, o.x, o.points, X_SHORT, X_SAME_OR_POSITIVE);
  put_deltas(w, o.y, o.points, Y_SHORT, Y_SAME_OR_POSITIVE);
}

}  // namespace

size_t ttf_write(const GlyphSet& glyphs, const SfntOptions& options, uint8_t* out,
                 size_t capacity) {
  if (sfnt_check_options(options) != nullptr) return 0;
  SfntMetrics m;
  sfnt_measure(glyphs, options, m);
  SfntFont font;
  sfnt_begin(font, out, capacity, TTF_TABLES);
  sfnt_write_os2(font, m, options);
  sfnt_write_cmap(font);
  uint32_t loca[SFNT_GLYPHS + 1];
  sfnt_table_begin(font, "glyf");
  const size_t glyf_at = font.w.size;
  Outline outline;
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    loca[g] = uint32_t(font.w.size - glyf_at);
    if (!m.ink[g]) continue;  // an empty glyph has no data at all
    trace(sfnt_glyph_rows(glyphs, g), options.baseline_rows, outline);
    if (outline.points > m.max_points) m.max_points = outline.points;
    if (outline.contours > m.max_contours) m.max_contours = outline.contours;
    put_glyph(font.w, outline, m, g);
    while ((font.w.size - glyf_at) % 4 != 0) sfnt_u8(font.w, 0);
  }
  loca[SFNT_GLYPHS] = uint32_t(font.w.size - glyf_at);
  sfnt_table_end(font);
  sfnt_write_head(font, m, options, 1);
  sfnt_write_hhea(font, m, options);
  sfnt_write_hmtx(font, m);
  sfnt_table_begin(font, "loca");
  for (uint32_t offset : loca) sfnt_u32(font.w, offset);
  sfnt_table_end(font);
  sfnt_write_maxp(font, m, true);
  sfnt_write_name(font, options);
  sfnt_write_post(font, options);
  return sfnt_finish(font);
}
