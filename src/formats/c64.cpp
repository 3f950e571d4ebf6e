// Reads and writes Commodore 64 character sets, mapping screen codes to the
// ASCII codes of the glyphs they draw. Owns no state.
#include "formats/c64.h"

#include <cstring>

namespace {

constexpr size_t SET_BYTES = 2048;
constexpr size_t LOAD_ADDRESS_BYTES = 2;
constexpr int NORMAL_GLYPHS = 128;  // screen codes 128..255 are these reversed
constexpr int MAX_ADDRESS_DIGITS = 4;

// The code of the glyph at a screen code below 128 in the set, or -1 for the
// graphics characters that have none.
int code_of_screen_code(int screen, int set) {
  // Every branch below relies on the earlier ones having returned, so each range needs only its
  // upper bound.
  if (screen == 0) return '@';
  // Screen code 1 gives 'A' in set 1 and 'a' in set 2; 26 gives 'Z' or 'z'.
  if (screen <= 26) return (set == C64_SET_UPPER_GRAPHICS ? 'A' : 'a') + screen - 1;
  if (screen <= 31) return '[' + screen - 27;  // the machine's pound and arrows sit at [ \ ] ^ _
  if (screen <= 63) return screen;
  if (set == C64_SET_LOWER_UPPER && screen >= 65 && screen <= 90) return 'A' + screen - 65;
  return -1;
}

// The rows to write at a screen code of set 2. The blank is static because the pointer returned
// has to outlive the call.
const uint8_t* normal_glyph(const GlyphSet& glyphs, int screen) {
  static const uint8_t blank[8] = {};
  const int code = code_of_screen_code(screen, C64_SET_LOWER_UPPER);
  // The sign test has to come first: -1 would index in front of the arrays.
  return code >= 0 && glyphs.present[code] ? glyphs.rows[code] : blank;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool c64_is(const uint8_t*, size_t size) {
  return size == SET_BYTES + LOAD_ADDRESS_BYTES || size == 2 * SET_BYTES + LOAD_ADDRESS_BYTES;
}

bool c64_read(const uint8_t* data, size_t size, int set, GlyphSet& out, FormatError& error) {
  // A size of 2050 leaves 2048 and 4098 leaves 4096. Any other size stays as it is and has to
  // match a bare set below.
  const size_t sets_bytes = size - (c64_is(data, size) ? LOAD_ADDRESS_BYTES : 0);
  if (sets_bytes != SET_BYTES && sets_bytes != 2 * SET_BYTES) {
    return format_fail(error,
                       "a Commodore 64 character set is 2048 or 4096 bytes (2050 or 4098 with a "
                       "load address), not %zu",
                       size);
  }
  size_t start = size - sets_bytes;
  // In a 4098-byte file set 2 starts at 2 + 2048 = 2050. A one-set file is read from its only set
  // whichever set is asked for, which then decides just the mapping to codes.
  if (sets_bytes == 2 * SET_BYTES && set == C64_SET_LOWER_UPPER) start += SET_BYTES;
  out = GlyphSet{};
  for (int screen = 0; screen < NORMAL_GLYPHS; ++screen) {
    const int code = code_of_screen_code(screen, set);
    if (code < 0) continue;
    // No two screen codes of a set map to the same code, so no glyph overwrites another.
    std::memcpy(out.rows[code], data + start + size_t(screen) * 8, 8);
    out.present[code] = true;
  }
  return true;
}

size_t c64_write(const GlyphSet& glyphs, long load_address, uint8_t* out, size_t capacity) {
  FormatSink sink{out, capacity};
  if (load_address != C64_NO_LOAD_ADDRESS) {
    // The low byte goes first: 0x3800 is written as 00 38.
    sink_byte(sink, uint8_t(load_address & 0xFF));
    sink_byte(sink, uint8_t(load_address >> 8 & 0xFF));
  }
  for (int screen = 0; screen < NORMAL_GLYPHS; ++screen)
    sink_put(sink, normal_glyph(glyphs, screen), 8);
  for (int screen = 0; screen < NORMAL_GLYPHS; ++screen) {
    const uint8_t* rows = normal_glyph(glyphs, screen);
    // The complement is computed as an int, and the cast keeps its low eight bits. A blank glyph
    // becomes a solid block of 0xFF rows.
    for (int r = 0; r < 8; ++r) sink_byte(sink, uint8_t(~rows[r]));
  }
  return sink.size;
}

// For "$0801" the value runs through 0, 8, 0x80 and 0x801. On failure out keeps its old value.
bool c64_parse_load_address(const char* text, long& out) {
  if (text[0] == '$')
    ++text;
  else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text += 2;
  long value = 0;
  int digits = 0;
  for (; text[digits] != '\0'; ++digits) {
    const int d = hex_digit(text[digits]);
    // A fifth character fails even if it is a hex digit, which keeps the value within 0xFFFF.
    if (d < 0 || digits == MAX_ADDRESS_DIGITS) return false;
    value = value << 4 | d;
  }
  // Catches an empty text and a prefix with nothing after it, such as "$" or "0x".
  if (digits == 0) return false;
  out = value;
  return true;
}
