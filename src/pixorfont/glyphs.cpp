// Converts between the 752-byte Pixor font file and the glyph set that the
// import and export formats work with.
#include "pixorfont/glyphs.h"

#include <cstring>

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
