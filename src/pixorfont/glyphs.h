// The font model of pixorfont: up to 256 glyphs of 8 x 8 pixels indexed by
// character code, and the conversions to and from Pixor's 752-byte font file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int PIXOR_FIRST = 0x21;
inline constexpr int PIXOR_LAST = 0x7E;
inline constexpr size_t PIXOR_FONT_BYTES = (PIXOR_LAST - PIXOR_FIRST + 1) * 8;  // 752

struct GlyphSet {
  uint8_t rows[256][8] = {};  // row 0 at the top, bit 7 the leftmost pixel
  bool present[256] = {};
};

// The outcome of reading or writing a file: empty when it went well, else the
// reason, phrased to follow "FILE: ".
using Problem = std::string;

// Pixor's own font file: exactly the glyphs 0x21..0x7E.
Problem glyphs_from_pixor(const std::vector<uint8_t>& bytes, GlyphSet& out);
std::vector<uint8_t> glyphs_to_pixor(const GlyphSet& glyphs);

// The code point of the UTF-8 sequence at text[pos], advancing pos past it;
// UTF8_BAD for a malformed or overlong sequence, a surrogate or a value beyond U+10FFFF.
inline constexpr uint32_t UTF8_BAD = 0xFFFFFFFF;
uint32_t utf8_next(const uint8_t* text, size_t size, size_t& pos);
// Text as code points; false when it is not UTF-8 as utf8_next reads it.
bool utf8_decode(const std::string& text, std::u32string& out);
std::string utf8_encode(char32_t c);

// Reverses every row, for files whose bit 0 is the leftmost pixel.
void glyphs_mirror(GlyphSet& glyphs);
