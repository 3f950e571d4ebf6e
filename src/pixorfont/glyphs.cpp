// Converts between the 752-byte Pixor font file and the glyph set that the
// import and export formats work with, and decodes the UTF-8 they meet.
#include "pixorfont/glyphs.h"

#include <cstring>

// Maps glyph rows between a packed font file and a table indexed by character code, and converts
// between UTF-8 and code points. In the packed form the glyph of code c starts at byte (c - 0x21)
// * 8, so 0x41 starts at 256. Both directions use that layout; missing glyphs become zero bytes
// going out and count as present when read back. The text decoder calls utf8_next until the text
// ends or a sequence is malformed.
Problem glyphs_from_pixor(const std::vector<uint8_t>& bytes, GlyphSet& out) {
  if (bytes.size() != PIXOR_FONT_BYTES) {
    return "not a Pixor font (" + std::to_string(bytes.size()) + " bytes, a Pixor font has 752)";
  }
  out = GlyphSet{};
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    std::memcpy(out.rows[code], &bytes[(code - PIXOR_FIRST) * 8], 8);
    out.present[code] = true;
  }
  return {};
}

std::vector<uint8_t> glyphs_to_pixor(const GlyphSet& glyphs) {
  std::vector<uint8_t> bytes(PIXOR_FONT_BYTES, 0);
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    if (glyphs.present[code]) std::memcpy(&bytes[(code - PIXOR_FIRST) * 8], glyphs.rows[code], 8);
  }
  return bytes;
}

uint32_t utf8_next(const uint8_t* text, size_t size, size_t& pos) {
  // pos must be below size on entry. It moves even on failure, past the bytes accepted so far.
  const uint8_t lead = text[pos++];
  if (lead < 0x80) return lead;
  int extra = 0;
  uint32_t cp = 0, least = 0;
  if ((lead & 0xE0) == 0xC0)
    extra = 1, cp = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    extra = 2, cp = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    extra = 3, cp = lead & 0x07, least = 0x10000;
  else
    return UTF8_BAD;
  for (int k = 0; k < extra; ++k) {
    if (pos >= size || (text[pos] & 0xC0) != 0x80) return UTF8_BAD;
    // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 = 0xE9.
    cp = cp << 6 | (text[pos++] & 0x3F);
  }
  // A longer sequence than the value needs would give a second spelling of it.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8_BAD;
  return cp;
}

bool utf8_decode(const std::string& text, std::u32string& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t pos = 0; pos < text.size();) {
    const uint32_t cp = utf8_next(bytes, text.size(), pos);
    if (cp == UTF8_BAD) return false;
    out += char32_t(cp);
  }
  return true;
}

std::string utf8_encode(char32_t c) {
  static const uint8_t LEAD[4] = {0x00, 0xC0, 0xE0, 0xF0};
  const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  std::string s(1, char(LEAD[extra] | c >> (6 * extra)));
  for (int k = extra - 1; k >= 0; --k) s += char(0x80 | (c >> (6 * k) & 0x3F));
  return s;
}

void glyphs_mirror(GlyphSet& glyphs) {
  for (auto& glyph : glyphs.rows) {
    for (uint8_t& row : glyph) {
      uint8_t mirrored = 0;
      // Bit 0 moves to bit 7 and so on, so 0xC1 becomes 0x83.
      for (int bit = 0; bit < 8; ++bit) mirrored |= uint8_t(((row >> bit) & 1) << (7 - bit));
      row = mirrored;
    }
  }
}
