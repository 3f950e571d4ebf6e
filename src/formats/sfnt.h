// The parts that Pixor's TrueType and OpenType bitmap fonts share: the glyph
// list, the options, and the tables other than the glyphs' own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/glyphs.h"

// One pixel is 128 units, so 8 pixels make an em of 1024 and every
// coordinate is a whole pixel at any whole multiple of 8 px.
inline constexpr int SFNT_UNITS_PER_PIXEL = 128;
inline constexpr int SFNT_CELL_PIXELS = 8;
inline constexpr int SFNT_UNITS_PER_EM = SFNT_UNITS_PER_PIXEL * SFNT_CELL_PIXELS;
// .notdef, the space (U+0020) and the characters 0x21 to 0x7E.
inline constexpr int SFNT_FIRST_CODE = 0x20;
inline constexpr int SFNT_GLYPHS = 1 + (0x7E - SFNT_FIRST_CODE + 1);
inline constexpr int SFNT_NAME_MAX = 63;
// The dates of fonts made without SOURCE_DATE_EPOCH: 2000-01-01 00:00 UTC.
inline constexpr int64_t SFNT_FIXED_DATE = 946684800;

// pixorfont's default baseline: the bottom row of the cell hangs below it.
inline constexpr int SFNT_DEFAULT_BASELINE_ROWS = 7;

struct SfntOptions {
  int baseline_rows = SFNT_DEFAULT_BASELINE_ROWS;  // rows of the cell above the baseline, 0 to 8
  std::string_view name;                // the family, 1 to SFNT_NAME_MAX printable ASCII characters
  int64_t date_unix = SFNT_FIXED_DATE;  // the font's creation and modification date
};

// The options' fault, or nullptr when they can be used.
const char* sfnt_check_options(const SfntOptions& options);

// The rows of glyph `glyph` (0 .notdef, then the codes from SFNT_FIRST_CODE).
const uint8_t* sfnt_glyph_rows(const GlyphSet& glyphs, int glyph);

// Big-endian values written into a caller's buffer; past its capacity the
// writer only counts, so a short buffer is found once, at the end.
struct SfntWriter {
  uint8_t* data = nullptr;
  size_t capacity = 0;
  size_t size = 0;
};
void sfnt_u8(SfntWriter& w, uint32_t v);
void sfnt_u16(SfntWriter& w, uint32_t v);
void sfnt_u32(SfntWriter& w, uint32_t v);

// A font's tables as they are written: begin and end each in the order of
// their tags, then finish writes the directory and the checksums and gives
// the font's size, or 0 when it did not fit.
inline constexpr int SFNT_MAX_TABLES = 12;
struct SfntTable {
  uint32_t tag = 0;
  size_t offset = 0, length = 0;
};
struct SfntFont {
  SfntWriter w;
  SfntTable tables[SFNT_MAX_TABLES];
  int table_count = 0;
  int expected_tables = 0;
};
void sfnt_begin(SfntFont& font, uint8_t* out, size_t capacity, int table_count);
void sfnt_table_begin(SfntFont& font, const char tag[5]);
void sfnt_table_end(SfntFont& font);
size_t sfnt_finish(SfntFont& font);

// What the shared tables need to know of the glyphs: the ink's box of each
// (in font units), and for outlines the largest glyph.
struct SfntMetrics {
  int16_t x_min[SFNT_GLYPHS], x_max[SFNT_GLYPHS], y_min[SFNT_GLYPHS], y_max[SFNT_GLYPHS];
  bool ink[SFNT_GLYPHS];
  int max_points = 0, max_contours = 0;
};
void sfnt_measure(const GlyphSet& glyphs, const SfntOptions& options, SfntMetrics& out);

// The shared tables, each written whole as the next table.
void sfnt_write_os2(SfntFont& font, const SfntMetrics& m, const SfntOptions& options);
void sfnt_write_cmap(SfntFont& font);
// index_to_loc: 1 for a glyf font with 32-bit loca, 0 for a bitmap font.
void sfnt_write_head(SfntFont& font, const SfntMetrics& m, const SfntOptions& options,
                     int index_to_loc);
void sfnt_write_hhea(SfntFont& font, const SfntMetrics& m, const SfntOptions& options);
void sfnt_write_hmtx(SfntFont& font, const SfntMetrics& m);
// outlines: maxp version 1 with the outline sizes, else version 0.5.
void sfnt_write_maxp(SfntFont& font, const SfntMetrics& m, bool outlines);
void sfnt_write_name(SfntFont& font, const SfntOptions& options);
void sfnt_write_post(SfntFont& font, const SfntOptions& options);
