// Reads and writes BDF text fonts. Each glyph's BBX places its bitmap inside
// the font's bounding box; pixorfont accepts only fonts whose box is 8 x 8.
#include "pixorfont/bdf.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The keyword must end the line or be followed by a blank, so BITMAPS does not count as BITMAP. A
// line shorter than the word already fails the compare, so line[n] is read only when it exists.
bool starts_with(const std::string& line, const char* word) {
  const size_t n = std::strlen(word);
  return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the whole numbers that follow the line's keyword; what is wrong when
// one is missing or beyond what an int holds (never a wrapped value).
std::string read_numbers(const std::string& line, const char* keyword, int* values, int count) {
  const char* p = line.c_str() + std::strlen(keyword);
  const char* const end = line.c_str() + line.size();
  for (int i = 0; i < count; ++i) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // Text after the last number wanted is ignored, so "ENCODING -1 65" gives -1.
    const auto [next, error] = std::from_chars(p, end, values[i]);
    if (error == std::errc::result_out_of_range)
      return std::string(keyword) + " has a number out of range";
    if (error != std::errc{}) return std::string("bad ") + keyword;
    p = next;
  }
  return {};
}

}  // namespace

bool bdf_is(const std::vector<uint8_t>& data) {
  return data.size() >= 9 && std::memcmp(data.data(), "STARTFONT", 9) == 0;
}

// A small state machine over lines: STARTCHAR opens a glyph, BITMAP makes the following lines
// pixel rows, and ENDCHAR stores the glyph. Keywords not handled here are skipped. On an error,
// out keeps the glyphs stored before it.
Problem bdf_read(const std::vector<uint8_t>& data, GlyphSet& out) {
  out = GlyphSet{};
  std::istringstream in(std::string(data.begin(), data.end()));
  std::string line;
  int box_w = -1, box_h = -1, box_x = 0, box_y = 0;
  int line_no = 0;
  bool in_char = false, in_bitmap = false;
  int encoding = -1, w = 0, h = 0, xoff = 0, yoff = 0, row = 0;
  int first_row = 0, first_col = 0;  // where the glyph's bitmap starts in the box
  uint8_t rows[8] = {};
  auto at = [&](const std::string& what) {
    return "line " + std::to_string(line_no) + ": " + what;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_bitmap) {
      if (starts_with(line, "ENDCHAR")) {
        if (row != h)
          return at("bitmap has " + std::to_string(row) + " rows, BBX says " + std::to_string(h));
        // Glyphs with no code, or one above 255, are still checked but then dropped. When a code
        // occurs twice the later glyph wins.
        if (encoding >= 0 && encoding <= 0xFF) {
          std::memcpy(out.rows[encoding], rows, 8);
          out.present[encoding] = true;
        }
        in_bitmap = in_char = false;
        continue;
      }
      if (row >= h) return at("more bitmap rows than BBX says");
      unsigned value = 0;
      const int digits = int(line.size());
      // Eight digits fill the 32 bits of value, and having at least w bits keeps the shift below
      // from going negative.
      if (digits == 0 || digits > 8 || digits * 4 < w) return at("bad bitmap row");
      for (char c : line) {
        const int v = hex_value(c);
        if (v < 0) return at("bad bitmap row");
        value = value << 4 | unsigned(v);
      }
      // The row's leftmost pixel is the most significant bit of its first byte.
      const int bits = digits * 4;
      uint8_t placed = 0;
      // With w 5, first_col 1 and the row A8, bits 7, 5 and 3 are set; they land on columns 1, 3
      // and 5, giving 0x54. Padding bits beyond w are ignored.
      for (int i = 0; i < w; ++i) {
        if (value >> (bits - 1 - i) & 1) placed |= uint8_t(0x80 >> (first_col + i));
      }
      rows[first_row + row] = placed;
      ++row;
      continue;
    }
    if (starts_with(line, "FONTBOUNDINGBOX")) {
      int box[4];
      const std::string bad = read_numbers(line, "FONTBOUNDINGBOX", box, 4);
      if (!bad.empty()) return at(bad);
      box_w = box[0], box_h = box[1], box_x = box[2], box_y = box[3];
      // Past this check box_w is 8, so a negative box_w can stand for a box not yet seen.
      if (box_w != 8 || box_h != 8) {
        return "glyphs are " + std::to_string(box_w) + " x " + std::to_string(box_h) +
               ", not 8 x 8";
      }
    } else if (starts_with(line, "STARTCHAR")) {
      if (box_w < 0) return at("STARTCHAR before FONTBOUNDINGBOX");
      in_char = true;
      encoding = -1;
      // A glyph without its own BBX takes the font's box, which puts its bitmap at row 0, column
      // 0.
      w = box_w, h = box_h, xoff = box_x, yoff = box_y;
      first_row = first_col = 0;
      // Rows that the glyph's BBX does not cover must stay blank, not keep the previous glyph's
      // pixels.
      std::memset(rows, 0, sizeof rows);
    } else if (in_char && starts_with(line, "ENCODING")) {
      const std::string bad = read_numbers(line, "ENCODING", &encoding, 1);
      if (!bad.empty()) return at(bad);
    } else if (in_char && starts_with(line, "BBX")) {
      int bbx[4];
      const std::string bad = read_numbers(line, "BBX", bbx, 4);
      if (!bad.empty()) return at(bad);
      w = bbx[0], h = bbx[1], xoff = bbx[2], yoff = bbx[3];
      // In 64 bits: the file's numbers may be anything an int holds.
      const int64_t row0 = int64_t{box_h} + box_y - (int64_t{h} + yoff);
      // BDF measures y upwards from the baseline while rows count down, so row0 is the box's top
      // edge minus the glyph's. For a box of 8 8 0 -1 and a BBX of 5 6 1 0, row0 is 7 - 6 = 1 and
      // col0 is 1.
      const int64_t col0 = int64_t{xoff} - box_x;
      // These limits keep every later write inside rows[8] and every pixel inside its byte. An
      // empty glyph with h 0 passes and then expects ENDCHAR straight after BITMAP.
      if (w < 0 || h < 0 || col0 < 0 || row0 < 0 || col0 + w > 8 || row0 + h > 8) {
        return at("glyph does not fit the 8 x 8 box");
      }
      first_row = int(row0);
      first_col = int(col0);
    } else if (in_char && starts_with(line, "BITMAP")) {
      in_bitmap = true;
      row = 0;
    }
  }
  if (box_w < 0) return "no FONTBOUNDINGBOX";
  // in_char is cleared only by the ENDCHAR that closes a bitmap, so a file cut off in mid-glyph is
  // caught here. A missing ENDFONT is accepted.
  if (in_char) return "file ends inside a glyph";
  return {};
}

std::vector<uint8_t> bdf_write(const GlyphSet& glyphs, const std::string& name) {
  // The CHARS line comes before the glyphs, so they are counted first.
  int count = 0;
  for (bool p : glyphs.present) count += p;
  std::string s;
  char line[128];
  s += "STARTFONT 2.1\n";
  s += "FONT " + name + "\n";
  s += "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n";
  s += "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n";
  s += "CHARS " + std::to_string(count) + "\n";
  for (int code = 0; code < 256; ++code) {
    if (!glyphs.present[code]) continue;
    std::snprintf(line, sizeof line, "STARTCHAR U+%04X\nENCODING %d\n", code, code);
    s += line;
    // Each glyph fills the font's whole box, so bdf_read places it back without a shift.
    s += "SWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n";
    for (int r = 0; r < 8; ++r) {
      // Two digits, zero-padded, cover the 8 pixels: 0x08 must be written as 08, since bdf_read
      // rejects a single digit for this width.
      std::snprintf(line, sizeof line, "%02X\n", glyphs.rows[code][r]);
      s += line;
    }
    s += "ENDCHAR\n";
  }
  s += "ENDFONT\n";
  return std::vector<uint8_t>(s.begin(), s.end());
}
