// Reads and writes Commodore 64 character sets, mapping screen codes to the
// ASCII codes of the glyphs they draw.
#include "pixorfont/c64.h"

#include <cstring>

namespace {

constexpr size_t SET_BYTES = 2048;
constexpr size_t LOAD_ADDRESS_BYTES = 2;
constexpr int NORMAL_GLYPHS = 128;  // screen codes 128..255 are these reversed

// The code of the glyph at a screen code below 128 in the set, or -1 for the
// graphics characters that have none.
int code_of_screen_code(int screen, int set) {
  if (screen == 0) return '@';
  if (screen <= 26) return (set == C64_SET_UPPER_GRAPHICS ? 'A' : 'a') + screen - 1;
  if (screen <= 31) return '[' + screen - 27;  // the machine's pound and arrows sit at [ \ ] ^ _
  if (screen <= 63) return screen;
  if (set == C64_SET_LOWER_UPPER && screen >= 65 && screen <= 90) return 'A' + screen - 65;
  return -1;
}

}  // namespace

bool c64_is(const std::vector<uint8_t>& data) {
  return data.size() == SET_BYTES + LOAD_ADDRESS_BYTES ||
         data.size() == 2 * SET_BYTES + LOAD_ADDRESS_BYTES;
}

Problem c64_read(const std::vector<uint8_t>& data, int set, GlyphSet& out) {
  const size_t sets_bytes = data.size() - (c64_is(data) ? LOAD_ADDRESS_BYTES : 0);
  if (sets_bytes != SET_BYTES && sets_bytes != 2 * SET_BYTES) {
    return "a Commodore 64 character set is 2048 or 4096 bytes (2050 or 4098 with a load address), "
           "not " +
           std::to_string(data.size());
  }
  size_t start = data.size() - sets_bytes;
  if (sets_bytes == 2 * SET_BYTES && set == C64_SET_LOWER_UPPER) start += SET_BYTES;
  out = GlyphSet{};
  for (int screen = 0; screen < NORMAL_GLYPHS; ++screen) {
    const int code = code_of_screen_code(screen, set);
    if (code < 0) continue;
    std::memcpy(out.rows[code], &data[start + size_t(screen) * 8], 8);
    out.present[code] = true;
  }
  return {};
}

std::vector<uint8_t> c64_write(const GlyphSet& glyphs, long load_address) {
  // Sized once: growing the vector after the load address trips a false
  // -Wstringop-overread in g++ 12 at -O3, the release build's level.
  const size_t start = load_address != C64_NO_LOAD_ADDRESS ? 2 : 0;
  std::vector<uint8_t> out(start + SET_BYTES, 0);
  if (start != 0) {
    out[0] = uint8_t(load_address & 0xFF);
    out[1] = uint8_t(load_address >> 8);
  }
  for (int screen = 0; screen < NORMAL_GLYPHS; ++screen) {
    const int code = code_of_screen_code(screen, C64_SET_LOWER_UPPER);
    uint8_t* normal = &out[start + size_t(screen) * 8];
    if (code >= 0 && glyphs.present[code]) std::memcpy(normal, glyphs.rows[code], 8);
    for (int r = 0; r < 8; ++r) normal[NORMAL_GLYPHS * 8 + r] = uint8_t(~normal[r]);
  }
  return out;
}
