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
  uint8_t rows[256][8] = {};   // row 0 at the top, bit 7 the leftmost pixel
  bool present[256] = {};
};

// The outcome of reading or writing a file: empty when it went well, else the
// reason, phrased to follow "FILE: ".
using Problem = std::string;

// Pixor's own font file: exactly the glyphs 0x21..0x7E.
Problem glyphs_from_pixor(const std::vector<uint8_t>& bytes, GlyphSet& out);
std::vector<uint8_t> glyphs_to_pixor(const GlyphSet& glyphs);
