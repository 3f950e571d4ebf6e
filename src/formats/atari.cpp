// Reads and writes Atari 8-bit fonts, whose glyphs are stored in the order of
// the machine's screen codes rather than by ATASCII code. Owns no state.
#include "formats/atari.h"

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

bool atari_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  if (size != ATARI_FONT_BYTES)
    return format_fail(error, "an Atari font is 1024 bytes, not %zu", size);
  out = GlyphSet{};
  for (int i = 0; i < GLYPHS; ++i) {
    const int code = atascii_code(i);
    std::memcpy(out.rows[code], data + size_t(i) * 8, 8);
    out.present[code] = true;
  }
  return true;
}

size_t atari_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity) {
  static const uint8_t blank[8] = {};
  FormatSink sink{out, capacity};
  for (int i = 0; i < GLYPHS; ++i) {
    const int code = atascii_code(i);
    sink_put(sink, glyphs.present[code] ? glyphs.rows[code] : blank, 8);
  }
  return sink.size;
}
