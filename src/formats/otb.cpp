// The OpenType bitmap writer: every glyph, .notdef and the space included, is
// one 8 x 8 bitmap of a single strike, described once for all of them (index
// format 2, bit-aligned images of format 5). Owns no state.
#include "formats/otb.h"

namespace {

constexpr int OTB_TABLES = 10;
constexpr uint32_t BITMAP_VERSION = 0x00020000;
constexpr int BITMAP_HEADER_BYTES = 4;
constexpr int GLYPH_BYTES = SFNT_CELL_PIXELS;  // a row of 8 pixels is one byte
constexpr uint16_t INDEX_FORMAT_ONE_SIZE = 2, IMAGE_FORMAT_BIT_ALIGNED = 5;
constexpr int8_t HORIZONTAL_METRICS = 0x01;
constexpr uint32_t SIZE_RECORD_BYTES = 48, SUBTABLE_ARRAY_BYTES = 8, SUBTABLE_BYTES = 20;

// The line's metrics in pixels, for horizontal and vertical text alike.
void put_line_metrics(SfntWriter& w, const SfntOptions& o) {
  const int below = SFNT_CELL_PIXELS - o.baseline_rows;
  sfnt_u8(w, uint8_t(o.baseline_rows));  // ascender
  sfnt_u8(w, uint8_t(-below));           // descender
  sfnt_u8(w, SFNT_CELL_PIXELS);          // widest glyph
  sfnt_u8(w, 1);                         // caret slope: upright
  sfnt_u8(w, 0);
  sfnt_u8(w, 0);                         // caret offset
  sfnt_u8(w, 0);                         // smallest origin side bearing
  sfnt_u8(w, 0);                         // smallest advance side bearing
  sfnt_u8(w, uint8_t(o.baseline_rows));  // most above the baseline
  sfnt_u8(w, uint8_t(-below));           // least below it
  sfnt_u8(w, 0);
  sfnt_u8(w, 0);
}

void write_ebdt(SfntFont& font, const GlyphSet& glyphs) {
  sfnt_table_begin(font, "EBDT");
  sfnt_u32(font.w, BITMAP_VERSION);
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    const uint8_t* rows = sfnt_glyph_rows(glyphs, g);
    for (int r = 0; r < GLYPH_BYTES; ++r) sfnt_u8(font.w, rows[r]);
  }
  sfnt_table_end(font);
}

void write_eblc(SfntFont& font, const SfntOptions& o) {
  SfntWriter& w = font.w;
  sfnt_table_begin(font, "EBLC");
  sfnt_u32(w, BITMAP_VERSION);
  sfnt_u32(w, 1);                                            // one strike
  sfnt_u32(w, BITMAP_HEADER_BYTES + 4 + SIZE_RECORD_BYTES);  // its index subtable array
  sfnt_u32(w, SUBTABLE_ARRAY_BYTES + SUBTABLE_BYTES);
  sfnt_u32(w, 1);  // one index subtable
  sfnt_u32(w, 0);  // colour reference
  put_line_metrics(w, o);
  put_line_metrics(w, o);
  sfnt_u16(w, 0);  // first and last glyph
  sfnt_u16(w, SFNT_GLYPHS - 1);
  sfnt_u8(w, SFNT_CELL_PIXELS);  // pixels per em, across and down
  sfnt_u8(w, SFNT_CELL_PIXELS);
  sfnt_u8(w, 1);  // bits per pixel
  sfnt_u8(w, uint8_t(HORIZONTAL_METRICS));
  // The index subtable array: one entry for all glyphs.
  sfnt_u16(w, 0);
  sfnt_u16(w, SFNT_GLYPHS - 1);
  sfnt_u32(w, SUBTABLE_ARRAY_BYTES);
  // The subtable: every image of the same size and metrics.
  sfnt_u16(w, INDEX_FORMAT_ONE_SIZE);
  sfnt_u16(w, IMAGE_FORMAT_BIT_ALIGNED);
  sfnt_u32(w, BITMAP_HEADER_BYTES);  // where the images start in EBDT
  sfnt_u32(w, GLYPH_BYTES);
  sfnt_u8(w, SFNT_CELL_PIXELS);                // height
  sfnt_u8(w, SFNT_CELL_PIXELS);                // width
  sfnt_u8(w, 0);                               // left bearing: the cell's left edge
  sfnt_u8(w, uint8_t(o.baseline_rows));        // top bearing: the cell's top
  sfnt_u8(w, SFNT_CELL_PIXELS);                // advance
  sfnt_u8(w, uint8_t(-SFNT_CELL_PIXELS / 2));  // vertical: centred on the line
  sfnt_u8(w, 0);
  sfnt_u8(w, SFNT_CELL_PIXELS);
  sfnt_table_end(font);
}

}  // namespace

size_t otb_write(const GlyphSet& glyphs, const SfntOptions& options, uint8_t* out,
                 size_t capacity) {
  if (sfnt_check_options(options) != nullptr) return 0;
  SfntMetrics m;
  sfnt_measure(glyphs, options, m);
  SfntFont font;
  sfnt_begin(font, out, capacity, OTB_TABLES);
  write_ebdt(font, glyphs);
  write_eblc(font, options);
  sfnt_write_os2(font, m, options);
  sfnt_write_cmap(font);
  sfnt_write_head(font, m, options, 0);
  sfnt_write_hhea(font, m, options);
  sfnt_write_hmtx(font, m);
  sfnt_write_maxp(font, m, false);
  sfnt_write_name(font, options);
  sfnt_write_post(font, options);
  return sfnt_finish(font);
}
