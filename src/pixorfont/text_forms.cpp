// Writes and reads the block form ("0x41 'A'" then 8 rows of '.' and '#'),
// writes C headers, and draws a glyph for the terminal.
#include "pixorfont/text_forms.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Quote and backslash are escaped as in a C character literal, so 0x27 gives 0x27 '\''. Space,
// control codes and codes from 0x7F up get the number alone.
std::string code_label(int code) {
  char label[32];
  if (code == '\'' || code == '\\')
    std::snprintf(label, sizeof label, "0x%02X '\\%c'", code, code);
  else if (code > 0x20 && code < 0x7F)
    std::snprintf(label, sizeof label, "0x%02X '%c'", code, code);
  else
    std::snprintf(label, sizeof label, "0x%02X", code);
  return label;
}

}  // namespace

bool text_is(const std::vector<uint8_t>& data) {
  return data.size() >= 4 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X');
}

// Alternates between two states held in row: 8 means a code line is due, 0 to 7 is the next row of
// the glyph being read. Empty lines are skipped in either state, even between rows. After a
// problem, out keeps the glyphs completed so far.
Problem text_read(const std::vector<uint8_t>& data, GlyphSet& out) {
  out = GlyphSet{};
  std::istringstream in(std::string(data.begin(), data.end()));
  std::string line;
  int line_no = 0, code = -1, row = 8;
  auto at = [&](const std::string& what) {
    return "line " + std::to_string(line_no) + ": " + what;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (row == 8) {
      // The code, in hex after "0x", may be followed by a label; a code too
      // large for any number is refused like one above 0xFF, never wrapped.
      unsigned value = 0;
      const char* const end = line.c_str() + line.size();
      const bool prefixed = line.size() > 2 && line[0] == '0' && (line[1] == 'x' || line[1] == 'X');
      // std::from_chars takes no "0x" itself, so parsing starts after it and stops at the first
      // character that is no hex digit: "0x41 'A'" gives 65. On overflow next still moves past all
      // the digits, so the message can quote the whole code.
      const auto [next, error] =
          prefixed ? std::from_chars(line.c_str() + 2, end, value, 16)
                   : std::from_chars_result{line.c_str(), std::errc::invalid_argument};
      if (error == std::errc::result_out_of_range || (error == std::errc{} && value > 0xFF)) {
        return at("code " + line.substr(0, size_t(next - line.c_str())) + " is above 0xFF");
      }
      if (error != std::errc{}) return at("expected a code such as 0x41");
      code = int(value);
      if (out.present[code]) return at("code " + code_label(code) + " appears twice");
      row = 0;
      continue;
    }
    if (line.size() != 8) return at("a glyph row is 8 characters of '.' and '#'");
    uint8_t bits = 0;
    for (int c = 0; c < 8; ++c) {
      // Column 0 is the top bit: "#......#" becomes 0x81.
      if (line[c] == '#')
        bits |= uint8_t(0x80 >> c);
      else if (line[c] != '.')
        return at("a glyph row is 8 characters of '.' and '#'");
    }
    out.rows[code][row++] = bits;
    // Set only after the eighth row, so a glyph cut short never counts as present.
    if (row == 8) out.present[code] = true;
  }
  // row leaves 8 only after a code was accepted, so code is valid here.
  if (row != 8) return "file ends inside glyph " + code_label(code);
  return {};
}

std::vector<uint8_t> text_write(const GlyphSet& glyphs) {
  std::string s;
  for (int code = 0; code < 256; ++code) {
    if (!glyphs.present[code]) continue;
    if (!s.empty()) s += "\n";
    s += code_label(code) + "\n";
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) s += (glyphs.rows[code][r] & (0x80 >> c)) ? '#' : '.';
      s += "\n";
    }
  }
  return std::vector<uint8_t>(s.begin(), s.end());
}

// lsb_left only changes the wording of the header's comment; the bytes go out as they are held, so
// the glyphs must already have that bit order.
std::vector<uint8_t> c_header_write(const GlyphSet& glyphs, const std::string& name,
                                    bool lsb_left) {
  std::string s =
      "/* 8 x 8 font, characters 0x21 to 0x7E, 8 bytes per glyph from the top row;\n"
      "   the " +
      std::string(lsb_left ? "least" : "most") + " significant bit is the leftmost pixel. */\n";
  s += "static const unsigned char " + name + "[94][8] = {\n";
  char line[96];
  // present is not consulted: a code without a glyph still gets its entry, which keeps entry n at
  // code PIXOR_FIRST + n.
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    const uint8_t* r = glyphs.rows[code];
    std::snprintf(line, sizeof line,
                  "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},", r[0],
                  r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    s += std::string(line) + " /* " + code_label(code) + " */\n";
  }
  s += "};\n";
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Each pixel is two characters wide because terminal cells are taller than wide; the frame's 16
// dashes match 8 such pairs.
std::string glyph_picture(const uint8_t rows[8]) {
  std::string s = "+----------------+\n";
  for (int r = 0; r < 8; ++r) {
    s += "|";
    for (int c = 0; c < 8; ++c) s += (rows[r] & (0x80 >> c)) ? "##" : "  ";
    s += "|\n";
  }
  s += "+----------------+\n";
  return s;
}
