// Reads BDF fonts glyph by glyph, rewrites single glyphs in place and writes
// new fonts. Owns no state.
#include "formats/bdf.h"

#include <charconv>
#include <cstring>

namespace {

// One byte holds one row, leftmost dot in the top bit, so this is both a row's width in bits and
// the number of row bytes in a glyph.
constexpr int CELL = 8;
constexpr int SPACE = 0x20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Line numbers are counted only for messages, when something is wrong.
int line_number(const uint8_t* data, size_t at) {
  int n = 1;
  for (size_t i = 0; i < at; ++i) n += data[i] == '\n';
  return n;
}

// Reads the whole numbers that follow the line's keyword; false when one is
// missing or beyond what an int holds (never a wrapped value).
bool read_numbers(const uint8_t* data, const FormatLine& line, const char* keyword, int* values,
                  int count, FormatError& error) {
  // The callers have matched the keyword at the line's start, so skipping its length stays within
  // the line.
  const char* p = line.text + std::strlen(keyword);
  const char* const end = line.text + line.size;
  for (int i = 0; i < count; ++i) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars does not skip leading blanks, hence the loop before it; a missing number leaves
    // nothing to convert and comes back as an error.
    const auto [next, result] = std::from_chars(p, end, values[i]);
    if (result == std::errc::result_out_of_range) {
      return format_fail(error, "line %d: %s has a number out of range",
                         line_number(data, line.start), keyword);
    }
    if (result != std::errc{})
      return format_fail(error, "line %d: bad %s", line_number(data, line.start), keyword);
    p = next;
  }
  return true;
}

// Where a glyph's box sits in the cell; in 64 bits, since the file's numbers
// may be anything an int holds.
struct Placement {
  int64_t row0, col0;
};

// The font box's bottom left corner is laid on the cell's; BDF counts y upwards while rows count
// down. With box_y -2, a glyph of h 5 and y 0 gets row0 8 - (5 + 0 + 2) = 1, so it fills rows 1 to
// 5. The result can lie outside the cell, which bdf_glyph_rows checks.
Placement place(const BdfFont& font, int h, int x, int y) {
  return {CELL - (int64_t{h} + y - font.box_y), int64_t{x} - font.box_x};
}

// The bits of a glyph's bitmap row `value` (of `bits` bits, leftmost first) in a cell row.
uint8_t cell_row(unsigned value, int bits, int w, int col0) {
  uint8_t placed = 0;
  // Bits past w are padding and are ignored. The caller ensures that w is at most bits, or the
  // shift count would go negative. Value 0xA0 of 8 bits with w 3 and col0 2 gives 0x20 | 0x08 =
  // 0x28.
  for (int i = 0; i < w; ++i) {
    if (value >> (bits - 1 - i) & 1) placed |= uint8_t(0x80 >> (col0 + i));
  }
  return placed;
}

// The smallest box in the cell that holds the glyph's old box and its dots.
struct CellBox {
  int row0, col0, w, h;
};

CellBox box_for(const CellBox& old, const uint8_t rows[8]) {
  // An empty side starts inverted, from CELL to -1, so the first dot found sets both ends. Old
  // rows 2 to 6 and columns 1 to 4 with a dot at row 7, column 6 give row0 2, col0 1, w 6, h 6.
  int top = old.h > 0 ? old.row0 : CELL, bottom = old.h > 0 ? old.row0 + old.h - 1 : -1;
  int left = old.w > 0 ? old.col0 : CELL, right = old.w > 0 ? old.col0 + old.w - 1 : -1;
  for (int r = 0; r < CELL; ++r) {
    for (int c = 0; c < CELL; ++c) {
      if (!(rows[r] & (0x80 >> c))) continue;
      top = r < top ? r : top;
      bottom = r > bottom ? r : bottom;
      left = c < left ? c : left;
      right = c > right ? c : right;
    }
  }
  if (bottom < 0 || right < 0) return old;  // a blank glyph keeps its box
  return {top, left, right - left + 1, bottom - top + 1};
}

// Undoes cell_row: row 0x28 in a box with col0 2 and w 3 shifts to 0xA0, and the mask 0xE0 keeps
// its three bits.
void write_rows(FormatSink& sink, const uint8_t rows[8], const CellBox& box,
                const char* line_break) {
  for (int r = box.row0; r < box.row0 + box.h; ++r) {
    const uint8_t bits = uint8_t(rows[r] << box.col0);
    sink_printf(sink, "%02X%s", bits & uint8_t(0xFF << (CELL - box.w)), line_break);
  }
}

}  // namespace

bool bdf_is(const uint8_t* data, size_t size) {
  return size >= 9 && std::memcmp(data, "STARTFONT", 9) == 0;
}

bool bdf_parse_font(const uint8_t* data, size_t size, BdfFont& font, FormatError& error) {
  font = BdfFont{};
  bool have_box = false;
  size_t pos = 0;
  FormatLine line;
  while (format_next_line(data, size, pos, line)) {
    if (line_starts_with(line, "STARTCHAR")) {
      // Glyphs are placed relative to the font box and take it as their own when they have no BBX,
      // so it has to come first.
      if (!have_box) {
        return format_fail(error, "line %d: STARTCHAR before FONTBOUNDINGBOX",
                           line_number(data, line.start));
      }
      font.glyphs_at = line.start;
      return true;
    }
    if (!line_starts_with(line, "FONTBOUNDINGBOX")) continue;
    int box[4];
    if (!read_numbers(data, line, "FONTBOUNDINGBOX", box, 4, error)) return false;
    // Stored before the checks, so that after a failure the caller can still read the size;
    // describe uses it to tell not_8x8 from damaged.
    font.box_w = box[0], font.box_h = box[1], font.box_x = box[2], font.box_y = box[3];
    if (font.box_w < 0 || font.box_h < 0) {
      return format_fail(error, "line %d: bad FONTBOUNDINGBOX", line_number(data, line.start));
    }
    if (font.box_w > CELL || font.box_h > CELL)
      return format_fail(error, "glyphs are %d x %d, not 8 x 8", font.box_w, font.box_h);
    have_box = true;
  }
  if (!have_box) return format_fail(error, "no FONTBOUNDINGBOX");
  // A header without glyphs is accepted: the walk then starts at the end of the data and finds
  // none.
  font.glyphs_at = size;
  return true;
}

// Continues from pos and returns one glyph as offsets into data, which bdf_rewrite needs to copy
// the bytes around it. The bitmap is only located here; bdf_glyph_rows decodes it.
BdfStep bdf_next_glyph(const uint8_t* data, size_t size, const BdfFont& font, size_t& pos,
                       BdfGlyph& glyph, FormatError& error) {
  FormatLine line;
  bool in_char = false, in_bitmap = false;
  while (format_next_line(data, size, pos, line)) {
    if (in_bitmap) {
      if (!line_starts_with(line, "ENDCHAR")) continue;
      glyph.rows_end = line.start;
      glyph.next = line.next;
      return BdfStep::glyph;
    }
    if (line_starts_with(line, "STARTCHAR")) {
      glyph = BdfGlyph{};
      glyph.start = line.start;
      glyph.w = font.box_w, glyph.h = font.box_h, glyph.x = font.box_x, glyph.y = font.box_y;
      in_char = true;
    } else if (in_char && line_starts_with(line, "ENCODING")) {
      if (!read_numbers(data, line, "ENCODING", &glyph.encoding, 1, error)) return BdfStep::failed;
    } else if (in_char && line_starts_with(line, "BBX")) {
      int bbx[4];
      if (!read_numbers(data, line, "BBX", bbx, 4, error)) return BdfStep::failed;
      glyph.w = bbx[0], glyph.h = bbx[1], glyph.x = bbx[2], glyph.y = bbx[3];
      // A nonzero bbx_next later tells that the glyph has a BBX line of its own.
      glyph.bbx_start = line.start;
      glyph.bbx_next = line.next;
    } else if (in_char && line_starts_with(line, "BITMAP")) {
      glyph.bitmap_start = line.start;
      glyph.rows_start = line.next;
      // A BITMAP line of 6 characters that spans 8 bytes ended in two break characters, one that
      // spans 7 in a single one. Rewritten lines take the same break.
      glyph.line_break = line.next - line.start > line.size + 1 ? "\r\n" : "\n";
      in_bitmap = true;
    }
  }
  if (in_char) {
    format_fail(error, "file ends inside a glyph");
    return BdfStep::failed;
  }
  return BdfStep::end;
}

bool bdf_glyph_rows(const uint8_t* data, const BdfFont& font, const BdfGlyph& glyph,
                    uint8_t rows[8], FormatError& error) {
  std::memset(rows, 0, CELL);
  const Placement at = place(font, glyph.h, glyph.x, glyph.y);
  // Once this holds, the 64-bit position fits an int and each row below h lands inside the cell.
  if (glyph.w < 0 || glyph.h < 0 || at.col0 < 0 || at.row0 < 0 || at.col0 + glyph.w > CELL ||
      at.row0 + glyph.h > CELL) {
    return format_fail(error, "line %d: glyph does not fit the 8 x 8 box",
                       line_number(data, glyph.bbx_next != 0 ? glyph.bbx_start : glyph.start));
  }
  size_t pos = glyph.rows_start;
  FormatLine line;
  int row = 0;
  while (format_next_line(data, glyph.rows_end, pos, line)) {
    if (row >= glyph.h)
      return format_fail(error, "line %d: more bitmap rows than BBX says",
                         line_number(data, line.start));
    const int digits = int(line.size);
    unsigned value = 0;
    // Eight digits are what 32 bits hold, and the last condition gives cell_row at least w bits to
    // read.
    bool ok = digits > 0 && digits <= 8 && digits * 4 >= glyph.w;
    for (int i = 0; ok && i < digits; ++i) {
      const int v = hex_value(line.text[i]);
      ok = v >= 0;
      value = value << 4 | unsigned(v);
    }
    if (!ok) return format_fail(error, "line %d: bad bitmap row", line_number(data, line.start));
    // The row's leftmost pixel is the most significant bit of its first byte.
    rows[at.row0 + row] = cell_row(value, digits * 4, glyph.w, int(at.col0));
    ++row;
  }
  if (row != glyph.h) {
    return format_fail(error, "line %d: bitmap has %d rows, BBX says %d",
                       line_number(data, glyph.rows_end), row, glyph.h);
  }
  return true;
}

bool bdf_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  out = GlyphSet{};
  BdfFont font;
  if (!bdf_parse_font(data, size, font, error)) return false;
  size_t pos = font.glyphs_at;
  BdfGlyph glyph;
  for (;;) {
    const BdfStep step = bdf_next_glyph(data, size, font, pos, glyph, error);
    if (step == BdfStep::end) return true;
    if (step == BdfStep::failed) return false;
    uint8_t rows[8];
    if (!bdf_glyph_rows(data, font, glyph, rows, error)) return false;
    // Glyphs outside the 256 codes must still be well formed, but are dropped. When a code occurs
    // twice, the later glyph wins.
    if (glyph.encoding >= 0 && glyph.encoding <= 0xFF) {
      std::memcpy(out.rows[glyph.encoding], rows, 8);
      out.present[glyph.encoding] = true;
    }
  }
}

size_t bdf_rewrite(const uint8_t* data, size_t size, const GlyphSet& glyphs,
                   const bool changed[256], uint8_t* out, size_t capacity) {
  BdfFont font;
  FormatError error;
  if (!bdf_parse_font(data, size, font, error)) return 0;
  FormatSink sink{out, capacity};
  // All source bytes before copied are already written or deliberately left out. Skipped glyphs do
  // not move it, so the next copy carries them over unchanged.
  size_t copied = 0, pos = font.glyphs_at;
  BdfGlyph g;
  for (;;) {
    const BdfStep step = bdf_next_glyph(data, size, font, pos, g, error);
    if (step == BdfStep::failed) return 0;
    if (step == BdfStep::end) break;
    uint8_t old_rows[8];
    // The rows go unused; the call refuses a malformed glyph and ensures that the placement below
    // fits the cell.
    if (!bdf_glyph_rows(data, font, g, old_rows, error)) return 0;
    if (g.encoding < 0 || g.encoding > 0xFF || !changed[g.encoding]) continue;
    const Placement at = place(font, g.h, g.x, g.y);
    const CellBox old{int(at.row0), int(at.col0), g.w, g.h};
    const uint8_t* rows = glyphs.rows[g.encoding];
    const CellBox box = box_for(old, rows);
    const bool same_box =
        box.row0 == old.row0 && box.col0 == old.col0 && box.w == old.w && box.h == old.h;
    // The BBX line is rewritten where it stands, or put in front of BITMAP.
    const size_t bbx_at = g.bbx_next != 0 ? g.bbx_start : g.bitmap_start;
    sink_put(sink, data + copied, bbx_at - copied);
    copied = bbx_at;
    if (!same_box) {
      // The inverse of place: with box_y -2, row0 1 and h 5, y comes out as -2 + 8 - 6 = 0.
      sink_printf(sink, "BBX %d %d %d %d%s", box.w, box.h, font.box_x + box.col0,
                  font.box_y + CELL - (box.row0 + box.h), g.line_break);
      // Steps over the old BBX line, which would otherwise follow the new one.
      if (g.bbx_next != 0) copied = g.bbx_next;
    }
    sink_put(sink, data + copied, g.rows_start - copied);
    write_rows(sink, rows, box, g.line_break);
    // Resumes at ENDCHAR, leaving out the old bitmap rows.
    copied = g.rows_end;
  }
  // With nothing changed, copied is still 0 and this writes the whole file as it was.
  sink_put(sink, data + copied, size - copied);
  return sink.size;
}

size_t bdf_write(const GlyphSet& glyphs, const char* name, uint8_t* out, size_t capacity) {
  char font_name[256];
  format_printable_name(name, font_name, sizeof font_name);
  int count = 0;
  // CHARS precedes the glyphs, so they are counted first, by the same condition as the loop below;
  // an empty set gives 1.
  for (int code = 0; code < 256; ++code) count += glyphs.present[code] || code == SPACE;
  FormatSink sink{out, capacity};
  sink_text(sink, "STARTFONT 2.1\n");
  sink_printf(sink, "FONT %s\n", font_name);
  sink_text(sink, "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n");
  sink_text(sink, "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n");
  sink_printf(sink, "CHARS %d\n", count);
  // The space is always there, blank when the set has none: a font without
  // one shows no space.
  static const uint8_t blank[8] = {};
  for (int code = 0; code < 256; ++code) {
    if (!glyphs.present[code] && code != SPACE) continue;
    const uint8_t* rows = glyphs.present[code] ? glyphs.rows[code] : blank;
    sink_printf(sink, "STARTCHAR U+%04X\nENCODING %d\n", code, code);
    sink_text(sink, "SWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n");
    for (int r = 0; r < CELL; ++r) sink_printf(sink, "%02X\n", rows[r]);
    sink_text(sink, "ENDCHAR\n");
  }
  sink_text(sink, "ENDFONT\n");
  return sink.size;
}
