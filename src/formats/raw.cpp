// Reads raw glyph dumps (as ROMs and many small systems keep fonts) and writes
// a 128-glyph one. Owns no state.
#include "formats/raw.h"

#include <cstring>

bool raw_size_ok(size_t size) {
  return size == 768 || size == 1024 || size == 2048 || size == 4096;
}

bool raw_read(const uint8_t* data, size_t size, int first, GlyphSet& out, FormatError& error) {
  if (!raw_size_ok(size))
    return format_fail(error, "a raw font is 768, 1024, 2048 or 4096 bytes, not %zu", size);
  const int count = int(size / 8);
  if (first < 0) first = count == 96 ? 0x20 : 0;
  out = GlyphSet{};
  for (int i = 0; i < count && first + i <= 0xFF; ++i) {
    std::memcpy(out.rows[first + i], data + size_t(i) * 8, 8);
    out.present[first + i] = true;
  }
  return true;
}

size_t raw1024_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity) {
  static const uint8_t blank[8] = {};
  FormatSink sink{out, capacity};
  for (int code = 0; code < 128; ++code)
    sink_put(sink, glyphs.present[code] ? glyphs.rows[code] : blank, 8);
  return sink.size;
}
