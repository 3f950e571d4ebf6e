// Reads and writes Atari 8-bit fonts, whose glyphs are stored in the order of
// the machine's screen codes rather than by ATASCII code.
#include "pixorfont/atari.h"

#include <cstring>

namespace {

constexpr int GLYPHS = int(ATARI_FONT_BYTES / 8);

// The ATASCII code of the glyph at internal index i.
int atascii_code(int i) {
  if (i < 64) return i + 0x20;
  if (i < 96) return i - 64;
  return i;
}

}  // namespace

Problem atari_read(const std::vector<uint8_t>& data, GlyphSet& out) {
  if (data.size() != ATARI_FONT_BYTES) {
    return "an Atari font is 1024 bytes, not " + std::to_string(data.size());
  }
  out = GlyphSet{};
  for (int i = 0; i < GLYPHS; ++i) {
    const int code = atascii_code(i);
    std::memcpy(out.rows[code], &data[size_t(i) * 8], 8);
    out.present[code] = true;
  }
  return {};
}

std::vector<uint8_t> atari_write(const GlyphSet& glyphs) {
  std::vector<uint8_t> out(ATARI_FONT_BYTES, 0);
  for (int i = 0; i < GLYPHS; ++i) {
    const int code = atascii_code(i);
    if (glyphs.present[code]) std::memcpy(&out[size_t(i) * 8], glyphs.rows[code], 8);
  }
  return out;
}
