// Writes and reads the block form ("0x41 'A'" then 8 rows of '.' and '#'),
// writes C headers, and draws a glyph for the terminal. Owns no state.
#include "formats/text_forms.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Reading alternates between a code line and eight row lines, with a counter telling which is due,
// and text_write emits the same blocks so that they can be read back. The writers and the picture
// append to a FormatSink over the caller's buffer and return its size. Where pixels become
// characters or back, mask 0x80 is the leftmost one.
constexpr size_t LABEL_BYTES = 32;
constexpr size_t IDENTIFIER_BYTES = 128;

// The longest label, an escaped one such as 0x27 '\'', has 9 characters. The space and codes
// outside printable ASCII get the number alone.
void code_label(int code, char label[LABEL_BYTES]) {
  if (code == '\'' || code == '\\')
    std::snprintf(label, LABEL_BYTES, "0x%02X '\\%c'", code, code);
  else if (code > 0x20 && code < 0x7F)
    std::snprintf(label, LABEL_BYTES, "0x%02X '%c'", code, code);
  else
    std::snprintf(label, LABEL_BYTES, "0x%02X", code);
}

// Bits fill from the left, so "#......#" gives 0x80 | 0x01 = 0x81. On false, bits may hold part of
// a row and must not be used.
bool is_row(const FormatLine& line, uint8_t& bits) {
  if (line.size != 8) return false;
  bits = 0;
  for (int c = 0; c < 8; ++c) {
    if (line.text[c] == '#')
      bits |= uint8_t(0x80 >> c);
    else if (line.text[c] != '.')
      return false;
  }
  return true;
}

}  // namespace

bool text_is(const uint8_t* data, size_t size) {
  return size >= 4 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X');
}

bool text_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  out = GlyphSet{};
  size_t pos = 0;
  FormatLine line;
  // row is 8 between glyphs and 0 to 7 inside one. Starting at 8 makes a code due first and lets
  // input without any filled line pass as an empty set.
  int line_no = 0, code = -1, row = 8;
  char label[LABEL_BYTES];
  while (format_next_line(data, size, pos, line)) {
    ++line_no;
    if (line.size == 0) continue;
    if (row == 8) {
      // The code, in hex after "0x", may be followed by a label; a code too
      // large for any number is refused like one above 0xFF, never wrapped.
      unsigned value = 0;
      const char* const end = line.text + line.size;
      const bool prefixed =
          line.size > 2 && line.text[0] == '0' && (line.text[1] == 'x' || line.text[1] == 'X');
      const auto [next, result] =
          prefixed ? std::from_chars(line.text + 2, end, value, 16)
                   : std::from_chars_result{line.text, std::errc::invalid_argument};
      // from_chars leaves value at 0 on overflow, so the result must be tested too, or a huge code
      // would pass as 0. 0x100 does parse, to 256, and fails on its value.
      if (result == std::errc::result_out_of_range || (result == std::errc{} && value > 0xFF)) {
        return format_fail(error, "line %d: code %.*s is above 0xFF", line_no,
                           int(next - line.text), line.text);
      }
      if (result != std::errc{})
        return format_fail(error, "line %d: expected a code such as 0x41", line_no);
      code = int(value);
      code_label(code, label);
      if (out.present[code])
        return format_fail(error, "line %d: code %s appears twice", line_no, label);
      row = 0;
      continue;
    }
    uint8_t bits = 0;
    if (!is_row(line, bits))
      return format_fail(error, "line %d: a glyph row is 8 characters of '.' and '#'", line_no);
    out.rows[code][row++] = bits;
    // Set only after the eighth row, so a glyph cut short by an error is not marked present,
    // though its earlier rows are already in out.
    if (row == 8) out.present[code] = true;
  }
  if (row != 8) {
    code_label(code, label);
    return format_fail(error, "file ends inside glyph %s", label);
  }
  return true;
}

size_t text_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity) {
  FormatSink sink{out, capacity};
  char label[LABEL_BYTES];
  for (int code = 0; code < 256; ++code) {
    if (!glyphs.present[code]) continue;
    // The blank line goes between blocks, not before the first; text_read skips it.
    if (sink.size != 0) sink_byte(sink, '\n');
    code_label(code, label);
    sink_printf(sink, "%s\n", label);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) sink_byte(sink, (glyphs.rows[code][r] & (0x80 >> c)) ? '#' : '.');
      sink_byte(sink, '\n');
    }
  }
  return sink.size;
}

// lsb_left changes only the wording of the header's comment: the row bytes are written as they
// stand, so they must already be in that order. Glyphs that are not present still get a line,
// which keeps the index at code - 0x21, 'A' being 0x41 - 0x21 = 32.
size_t c_header_write(const GlyphSet& glyphs, const char* name, bool lsb_left, uint8_t* out,
                      size_t capacity) {
  char identifier[IDENTIFIER_BYTES];
  format_c_identifier(name, identifier, sizeof identifier);
  FormatSink sink{out, capacity};
  sink_printf(sink,
              "/* 8 x 8 font, characters 0x21 to 0x7E, 8 bytes per glyph from the top row;\n"
              "   the %s significant bit is the leftmost pixel. */\n",
              lsb_left ? "least" : "most");
  sink_printf(sink, "static const unsigned char %s[94][8] = {\n", identifier);
  char label[LABEL_BYTES];
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    const uint8_t* r = glyphs.rows[code];
    code_label(code, label);
    sink_printf(sink,
                "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}, /* %s */\n",
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], label);
  }
  sink_text(sink, "};\n");
  return sink.size;
}

// Two characters a pixel match the frame's 16 dashes; the whole picture is 10 lines of 19 bytes,
// 190 in all.
size_t glyph_picture(const uint8_t rows[8], uint8_t* out, size_t capacity) {
  FormatSink sink{out, capacity};
  sink_text(sink, "+----------------+\n");
  for (int r = 0; r < 8; ++r) {
    sink_byte(sink, '|');
    for (int c = 0; c < 8; ++c) sink_text(sink, (rows[r] & (0x80 >> c)) ? "##" : "  ");
    sink_text(sink, "|\n");
  }
  sink_text(sink, "+----------------+\n");
  return sink.size;
}
