// The table directory, checksums and the tables that outline and bitmap fonts
// share. Everything is written into the caller's buffer; nothing is allocated.
#include "formats/sfnt.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t SFNT_VERSION_TRUETYPE = 0x00010000;
constexpr uint32_t HEAD_MAGIC = 0x5F0F3CF5;
constexpr uint32_t CHECKSUM_MAGIC = 0xB1B0AFBA;
constexpr size_t HEAD_ADJUSTMENT_AT = 8;
// head flags: the baseline at y = 0, the left side bearing point at x = 0
// (each glyph's bearing is its leftmost x), whole pixels per em when hinted.
constexpr uint32_t HEAD_FLAGS = 0x0001 | 0x0002 | 0x0008;
constexpr int64_t SECONDS_1904_TO_1970 = 2082844800;
constexpr uint32_t FONT_REVISION = 0x00010000;  // 1.000, as the name table says
constexpr const char* VERSION_TEXT = "Version 1.000";
constexpr const char* STYLE = "Regular";
constexpr uint16_t OS2_REGULAR = 0x0040, OS2_USE_TYPO_METRICS = 0x0080;
constexpr uint8_t PANOSE_LATIN_TEXT = 2, PANOSE_MONOSPACED = 9;

// The notdef glyph: a hollow box.
constexpr uint8_t NOTDEF_ROWS[8] = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
constexpr uint8_t BLANK_ROWS[8] = {};

int units(int pixels) { return pixels * SFNT_UNITS_PER_PIXEL; }
int ascent(const SfntOptions& o) { return units(o.baseline_rows); }
int descent(const SfntOptions& o) { return units(SFNT_CELL_PIXELS - o.baseline_rows); }

void put_bytes(SfntWriter& w, const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) sfnt_u8(w, uint8_t(text[i]));
}

void put_date(SfntWriter& w, int64_t unix_seconds) {
  const uint64_t v = uint64_t(unix_seconds + SECONDS_1904_TO_1970);
  sfnt_u32(w, uint32_t(v >> 32));
  sfnt_u32(w, uint32_t(v));
}

uint32_t checksum(const uint8_t* p, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < size ? p[i + k] : 0);
    sum += word;
  }
  return sum;
}

uint32_t tag_value(const char tag[5]) {
  return uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
         uint32_t(uint8_t(tag[2])) << 8 | uint8_t(tag[3]);
}

void patch32(SfntWriter& w, size_t at, uint32_t v) {
  SfntWriter p{w.data + at, 4, 0};
  sfnt_u32(p, v);
}

// The height of the ink of glyph `code` above the baseline, for the x-height
// and cap height.
int ink_height(const SfntMetrics& m, int code) {
  const int g = 1 + code - SFNT_FIRST_CODE;
  return m.ink[g] ? m.y_max[g] : 0;
}

// The PostScript name: the family without the characters that name may not
// hold, then the style.
size_t postscript_name(std::string_view family, char* out) {
  size_t n = 0;
  for (char c : family) {
    if (c > ' ' && c <= '~' && std::strchr("[](){}<>/%", c) == nullptr) out[n++] = c;
  }
  if (n == 0) {
    std::memcpy(out, "Font", 4);
    n = 4;
  }
  out[n++] = '-';
  std::memcpy(out + n, STYLE, std::strlen(STYLE));
  return n + std::strlen(STYLE);
}

}  // namespace

const char* sfnt_check_options(const SfntOptions& o) {
  if (o.baseline_rows < 0 || o.baseline_rows > SFNT_CELL_PIXELS)
    return "the baseline must be 0 to 8 rows from the top";
  if (o.name.empty() || o.name.size() > size_t(SFNT_NAME_MAX))
    return "the name must be 1 to 63 characters long";
  for (char c : o.name) {
    if (c < ' ' || c > '~') return "the name must be printable ASCII characters";
  }
  if (o.date_unix < -SECONDS_1904_TO_1970 || o.date_unix > INT64_MAX - SECONDS_1904_TO_1970)
    return "the date is out of range";
  return nullptr;
}

const uint8_t* sfnt_glyph_rows(const GlyphSet& glyphs, int glyph) {
  if (glyph == 0) return NOTDEF_ROWS;
  const int code = SFNT_FIRST_CODE + glyph - 1;
  return code > SFNT_FIRST_CODE && glyphs.present[code] ? glyphs.rows[code] : BLANK_ROWS;
}

void sfnt_u8(SfntWriter& w, uint32_t v) {
  if (w.size < w.capacity) w.data[w.size] = uint8_t(v);
  ++w.size;
}
void sfnt_u16(SfntWriter& w, uint32_t v) {
  sfnt_u8(w, v >> 8);
  sfnt_u8(w, v);
}
void sfnt_u32(SfntWriter& w, uint32_t v) {
  sfnt_u16(w, v >> 16);
  sfnt_u16(w, v);
}

void sfnt_begin(SfntFont& font, uint8_t* out, size_t capacity, int table_count) {
  font = SfntFont{};
  font.w = SfntWriter{out, capacity, 0};
  font.expected_tables = table_count;
  // The directory is filled in by sfnt_finish.
  for (int i = 0; i < 12 + 16 * table_count; ++i) sfnt_u8(font.w, 0);
}

void sfnt_table_begin(SfntFont& font, const char tag[5]) {
  SfntTable& t = font.tables[font.table_count++];
  t.tag = tag_value(tag);
  t.offset = font.w.size;
}

void sfnt_table_end(SfntFont& font) {
  SfntTable& t = font.tables[font.table_count - 1];
  t.length = font.w.size - t.offset;
  while (font.w.size % 4 != 0) sfnt_u8(font.w, 0);
}

size_t sfnt_finish(SfntFont& font) {
  SfntWriter& w = font.w;
  if (w.size > w.capacity || font.table_count != font.expected_tables) return 0;
  const int n = font.table_count;
  int power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  SfntWriter d{w.data, w.capacity, 0};
  sfnt_u32(d, SFNT_VERSION_TRUETYPE);
  sfnt_u16(d, n);
  sfnt_u16(d, 16 * power);
  sfnt_u16(d, log2);
  sfnt_u16(d, 16 * (n - power));
  size_t head = 0;
  for (int i = 0; i < n; ++i) {
    const SfntTable& t = font.tables[i];
    if (t.tag == tag_value("head")) {
      head = t.offset;
      patch32(w, head + HEAD_ADJUSTMENT_AT, 0);
    }
    sfnt_u32(d, t.tag);
    sfnt_u32(d, checksum(w.data + t.offset, t.length));
    sfnt_u32(d, uint32_t(t.offset));
    sfnt_u32(d, uint32_t(t.length));
  }
  patch32(w, head + HEAD_ADJUSTMENT_AT, CHECKSUM_MAGIC - checksum(w.data, w.size));
  return w.size;
}

void sfnt_measure(const GlyphSet& glyphs, const SfntOptions& o, SfntMetrics& m) {
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    const uint8_t* rows = sfnt_glyph_rows(glyphs, g);
    int left = SFNT_CELL_PIXELS, right = -1, top = SFNT_CELL_PIXELS, bottom = -1;
    for (int r = 0; r < SFNT_CELL_PIXELS; ++r) {
      for (int c = 0; c < SFNT_CELL_PIXELS; ++c) {
        if (!(rows[r] >> (7 - c) & 1)) continue;
        if (c < left) left = c;
        if (c > right) right = c;
        if (r < top) top = r;
        bottom = r;
      }
    }
    m.ink[g] = right >= 0;
    if (!m.ink[g]) {
      m.x_min[g] = m.x_max[g] = m.y_min[g] = m.y_max[g] = 0;
      continue;
    }
    m.x_min[g] = int16_t(units(left));
    m.x_max[g] = int16_t(units(right + 1));
    m.y_max[g] = int16_t(units(o.baseline_rows - top));
    m.y_min[g] = int16_t(units(o.baseline_rows - bottom - 1));
  }
}

void sfnt_write_os2(SfntFont& font, const SfntMetrics& m, const SfntOptions& o) {
  SfntWriter& w = font.w;
  sfnt_table_begin(font, "OS/2");
  sfnt_u16(w, 4);                  // version
  sfnt_u16(w, SFNT_UNITS_PER_EM);  // average advance: every advance is the cell's
  sfnt_u16(w, 400);                // weight: regular
  sfnt_u16(w, 5);                  // width: normal
  sfnt_u16(w, 0);                  // installable without restrictions
  const int half = SFNT_UNITS_PER_EM / 2;
  for (int script : {-1, 1}) {  // subscript, then superscript: half size, a row away
    sfnt_u16(w, half);
    sfnt_u16(w, half);
    sfnt_u16(w, 0);
    sfnt_u16(w, uint16_t(units(script < 0 ? 1 : 3)));
  }
  sfnt_u16(w, units(1));  // strikeout size, then its position at half the ascent
  sfnt_u16(w, units((o.baseline_rows + 1) / 2));
  sfnt_u16(w, 0);  // family class
  const uint8_t panose[10] = {PANOSE_LATIN_TEXT, 0, 0, PANOSE_MONOSPACED, 0, 0, 0, 0, 0, 0};
  for (uint8_t b : panose) sfnt_u8(w, b);
  sfnt_u32(w, 1);  // Unicode ranges: Basic Latin
  for (int i = 0; i < 3; ++i) sfnt_u32(w, 0);
  put_bytes(w, "    ", 4);  // no vendor
  sfnt_u16(w, OS2_REGULAR | OS2_USE_TYPO_METRICS);
  sfnt_u16(w, SFNT_FIRST_CODE);
  sfnt_u16(w, SFNT_FIRST_CODE + SFNT_GLYPHS - 2);
  sfnt_u16(w, ascent(o));
  sfnt_u16(w, uint16_t(-descent(o)));
  sfnt_u16(w, 0);  // line gap: lines follow at the cell's height
  sfnt_u16(w, ascent(o));
  sfnt_u16(w, descent(o));
  sfnt_u32(w, 1);  // code pages: Latin 1
  sfnt_u32(w, 0);
  sfnt_u16(w, uint16_t(ink_height(m, 'x')));
  sfnt_u16(w, uint16_t(ink_height(m, 'H')));
  sfnt_u16(w, 0);                // default character: .notdef
  sfnt_u16(w, SFNT_FIRST_CODE);  // break character: the space
  sfnt_u16(w, 0);                // no layout features
  sfnt_table_end(font);
}

// One format 4 subtable for the Unicode and Windows platforms alike: the
// codes from the space on map to consecutive glyphs from 1.
void sfnt_write_cmap(SfntFont& font) {
  SfntWriter& w = font.w;
  sfnt_table_begin(font, "cmap");
  constexpr uint32_t subtable_at = 4 + 2 * 8;
  sfnt_u16(w, 0);
  sfnt_u16(w, 2);
  for (int platform : {0, 3}) {
    sfnt_u16(w, platform);
    sfnt_u16(w, platform == 0 ? 3 : 1);  // Unicode BMP in both
    sfnt_u32(w, subtable_at);
  }
  constexpr int segments = 2;
  const int last = SFNT_FIRST_CODE + SFNT_GLYPHS - 2;
  sfnt_u16(w, 4);
  sfnt_u16(w, 16 + 8 * segments);
  sfnt_u16(w, 0);  // language
  sfnt_u16(w, 2 * segments);
  sfnt_u16(w, 2 * segments);  // search range
  sfnt_u16(w, 1);             // entry selector
  sfnt_u16(w, 0);             // range shift
  sfnt_u16(w, last);
  sfnt_u16(w, 0xFFFF);
  sfnt_u16(w, 0);  // reserved
  sfnt_u16(w, SFNT_FIRST_CODE);
  sfnt_u16(w, 0xFFFF);
  sfnt_u16(w, uint16_t(1 - SFNT_FIRST_CODE));  // id deltas, modulo 65536
  sfnt_u16(w, 1);
  sfnt_u16(w, 0);  // no range offsets
  sfnt_u16(w, 0);
  sfnt_table_end(font);
}

void sfnt_write_head(SfntFont& font, const SfntMetrics& m, const SfntOptions& o, int index_to_loc) {
  SfntWriter& w = font.w;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool any = false;
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    if (!m.ink[g]) continue;
    if (!any || m.x_min[g] < x_min) x_min = m.x_min[g];
    if (!any || m.y_min[g] < y_min) y_min = m.y_min[g];
    if (!any || m.x_max[g] > x_max) x_max = m.x_max[g];
    if (!any || m.y_max[g] > y_max) y_max = m.y_max[g];
    any = true;
  }
  sfnt_table_begin(font, "head");
  sfnt_u32(w, 0x00010000);
  sfnt_u32(w, FONT_REVISION);
  sfnt_u32(w, 0);  // checksum adjustment, set by sfnt_finish
  sfnt_u32(w, HEAD_MAGIC);
  sfnt_u16(w, HEAD_FLAGS);
  sfnt_u16(w, SFNT_UNITS_PER_EM);
  put_date(w, o.date_unix);  // created
  put_date(w, o.date_unix);  // modified
  sfnt_u16(w, uint16_t(x_min));
  sfnt_u16(w, uint16_t(y_min));
  sfnt_u16(w, uint16_t(x_max));
  sfnt_u16(w, uint16_t(y_max));
  sfnt_u16(w, 0);                 // style: regular
  sfnt_u16(w, SFNT_CELL_PIXELS);  // smallest readable size
  sfnt_u16(w, 2);                 // direction hint: left to right and neutral
  sfnt_u16(w, index_to_loc);
  sfnt_u16(w, 0);  // glyph data format
  sfnt_table_end(font);
}

void sfnt_write_hhea(SfntFont& font, const SfntMetrics& m, const SfntOptions& o) {
  SfntWriter& w = font.w;
  int min_lsb = 0, min_rsb = 0, max_extent = 0;
  bool any = false;
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    if (!m.ink[g]) continue;
    const int rsb = SFNT_UNITS_PER_EM - m.x_max[g];
    if (!any || m.x_min[g] < min_lsb) min_lsb = m.x_min[g];
    if (!any || rsb < min_rsb) min_rsb = rsb;
    if (!any || m.x_max[g] > max_extent) max_extent = m.x_max[g];
    any = true;
  }
  sfnt_table_begin(font, "hhea");
  sfnt_u32(w, 0x00010000);
  sfnt_u16(w, ascent(o));
  sfnt_u16(w, uint16_t(-descent(o)));
  sfnt_u16(w, 0);                  // line gap
  sfnt_u16(w, SFNT_UNITS_PER_EM);  // widest advance
  sfnt_u16(w, uint16_t(min_lsb));
  sfnt_u16(w, uint16_t(min_rsb));
  sfnt_u16(w, uint16_t(max_extent));
  sfnt_u16(w, 1);  // caret slope: upright
  sfnt_u16(w, 0);
  sfnt_u16(w, 0);  // caret offset
  for (int i = 0; i < 4; ++i) sfnt_u16(w, 0);
  sfnt_u16(w, 0);  // metric data format
  sfnt_u16(w, SFNT_GLYPHS);
  sfnt_table_end(font);
}

void sfnt_write_hmtx(SfntFont& font, const SfntMetrics& m) {
  sfnt_table_begin(font, "hmtx");
  for (int g = 0; g < SFNT_GLYPHS; ++g) {
    sfnt_u16(font.w, SFNT_UNITS_PER_EM);
    sfnt_u16(font.w, uint16_t(m.x_min[g]));
  }
  sfnt_table_end(font);
}

void sfnt_write_maxp(SfntFont& font, const SfntMetrics& m, bool outlines) {
  SfntWriter& w = font.w;
  sfnt_table_begin(font, "maxp");
  sfnt_u32(w, outlines ? 0x00010000 : 0x00005000);
  sfnt_u16(w, SFNT_GLYPHS);
  if (outlines) {
    sfnt_u16(w, m.max_points);
    sfnt_u16(w, m.max_contours);
    sfnt_u16(w, 0);  // no composite glyphs
    sfnt_u16(w, 0);
    sfnt_u16(w, 1);                              // zones: no twilight zone
    for (int i = 0; i < 8; ++i) sfnt_u16(w, 0);  // no instructions, no components
  }
  sfnt_table_end(font);
}

// The names twice: in Mac Roman for the Macintosh platform and in UTF-16 for
// Windows; both read printable ASCII the same.
void sfnt_write_name(SfntFont& font, const SfntOptions& o) {
  SfntWriter& w = font.w;
  char postscript[SFNT_NAME_MAX + 16];
  const size_t postscript_size = postscript_name(o.name, postscript);
  char unique[SFNT_NAME_MAX + 32];
  const size_t unique_size =
      size_t(std::snprintf(unique, sizeof unique, "1.000;%.*s", int(postscript_size), postscript));
  const std::string_view names[] = {
      {},  // copyright: none
      o.name, STYLE, {unique, unique_size}, o.name, VERSION_TEXT, {postscript, postscript_size},
  };
  constexpr int first_id = 1, count = 6;
  sfnt_table_begin(font, "name");
  sfnt_u16(w, 0);
  sfnt_u16(w, 2 * count);
  sfnt_u16(w, 6 + 12 * 2 * count);
  size_t offset = 0;
  for (int platform : {1, 3}) {
    for (int id = first_id; id < first_id + count; ++id) {
      const size_t size = names[id].size() * (platform == 3 ? 2 : 1);
      sfnt_u16(w, platform);
      sfnt_u16(w, platform == 3 ? 1 : 0);       // Unicode BMP; Roman
      sfnt_u16(w, platform == 3 ? 0x0409 : 0);  // English (United States); English
      sfnt_u16(w, id);
      sfnt_u16(w, uint16_t(size));
      sfnt_u16(w, uint16_t(offset));
      offset += size;
    }
  }
  for (int platform : {1, 3}) {
    for (int id = first_id; id < first_id + count; ++id) {
      for (char c : names[id]) {
        if (platform == 3)
          sfnt_u16(w, uint8_t(c));
        else
          sfnt_u8(w, uint8_t(c));
      }
    }
  }
  sfnt_table_end(font);
}

void sfnt_write_post(SfntFont& font, const SfntOptions& o) {
  SfntWriter& w = font.w;
  sfnt_table_begin(font, "post");
  sfnt_u32(w, 0x00030000);  // no glyph names
  sfnt_u32(w, 0);           // upright
  // The underline: the row under the baseline, or the baseline's own row
  // when the cell has none below.
  sfnt_u16(w, uint16_t(o.baseline_rows < SFNT_CELL_PIXELS ? -units(1) : 0));
  sfnt_u16(w, units(1));
  sfnt_u32(w, 1);  // monospaced
  for (int i = 0; i < 4; ++i) sfnt_u32(w, 0);
  sfnt_table_end(font);
}
