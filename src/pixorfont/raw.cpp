// Reads raw glyph dumps (as ROMs and many small systems keep fonts) and writes
// a 128-glyph one.
#include "pixorfont/raw.h"

#include <cstring>

bool raw_size_ok(size_t size) {
  return size == 768 || size == 1024 || size == 2048 || size == 4096;
}

Problem raw_read(const std::vector<uint8_t>& data, int first, GlyphSet& out) {
  if (!raw_size_ok(data.size())) {
    return "a raw font is 768, 1024, 2048 or 4096 bytes, not " + std::to_string(data.size());
  }
  const int count = int(data.size() / 8);
  if (first < 0) first = count == 96 ? 0x20 : 0;
  // Cleared only once the size has passed, so a refused size leaves the caller's glyphs as they
  // were.
  out = GlyphSet{};
  for (int i = 0; i < count; ++i) {
    const int code = first + i;
    // A 2048-byte file holds 256 glyphs; with first at 0x20, i = 224 would give 0x100, past the
    // last code, so the remaining glyphs are dropped without a problem.
    if (code > 0xFF) break;
    std::memcpy(out.rows[code], &data[size_t(i) * 8], 8);
    out.present[code] = true;
  }
  return {};
}

std::vector<uint8_t> raw1024_write(const GlyphSet& glyphs) {
  std::vector<uint8_t> out(1024, 0);
  for (int code = 0; code < 128; ++code) {
    if (glyphs.present[code]) std::memcpy(&out[size_t(code) * 8], glyphs.rows[code], 8);
  }
  return out;
}
