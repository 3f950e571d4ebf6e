// The glyph set's conversions to and from a Pixor font file, and the helpers
// every format shares: error texts, the output sink, line scanning, UTF-8 and
// safe names. Owns no state.
#include "formats/glyphs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// A message longer than the error's buffer is cut to fit, and vsnprintf still ends it with a NUL.
bool format_fail(FormatError& error, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(error.text, sizeof error.text, format, args);
  va_end(args);
  return false;
}

void sink_put(FormatSink& sink, const void* bytes, size_t count) {
  // The size may already be past the capacity, where the subtraction below would wrap around to a
  // huge room. With a capacity of 0 the buffer is never touched, so it may be null.
  if (sink.size < sink.capacity) {
    const size_t room = sink.capacity - sink.size;
    std::memcpy(sink.out + sink.size, bytes, count < room ? count : room);
  }
  // Adds the full count even when only part was stored, which is how the caller learns the size
  // needed.
  sink.size += count;
}

void sink_byte(FormatSink& sink, uint8_t byte) { sink_put(sink, &byte, 1); }

void sink_text(FormatSink& sink, const char* text) { sink_put(sink, text, std::strlen(text)); }

// Formats into a local buffer first, so that the NUL vsnprintf adds never reaches the output.
void sink_printf(FormatSink& sink, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The result n is the length of the whole text, not of what fitted, so it is limited to the 255
  // characters the buffer holds. A negative n means an error and puts nothing.
  if (n > 0) sink_put(sink, text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

// For "a\r\nb" the first call gives "a" with next at 3, the second gives "b" with next at 4. A
// last line without a break still counts as a line, but nothing follows a final break.
bool format_next_line(const uint8_t* data, size_t size, size_t& pos, FormatLine& line) {
  if (pos >= size) return false;
  line.start = pos;
  line.text = reinterpret_cast<const char*>(data + pos);
  const void* nl = std::memchr(data + pos, '\n', size - pos);
  const size_t end = nl != nullptr ? size_t(static_cast<const uint8_t*>(nl) - data) : size;
  line.size = end - pos;
  // Only one '\r' is dropped, after the line's end was found, so next still counts it.
  if (line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  pos = nl != nullptr ? end + 1 : size;
  line.next = pos;
  return true;
}

bool line_starts_with(const FormatLine& line, const char* word) {
  const size_t n = std::strlen(word);
  // The size is compared first because the line is not NUL-terminated and may be shorter than the
  // word. The test after the word keeps "CHARS" from matching a line that starts with "CHARSET".
  return line.size >= n && std::memcmp(line.text, word, n) == 0 &&
         (line.size == n || line.text[n] == ' ' || line.text[n] == '\t');
}

bool glyphs_from_pixor(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  if (size != PIXOR_FONT_BYTES) {
    return format_fail(error, "not a Pixor font (%zu bytes, a Pixor font has 752)", size);
  }
  out = GlyphSet{};
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    std::memcpy(out.rows[code], data + (code - PIXOR_FIRST) * 8, 8);
    out.present[code] = true;
  }
  return true;
}

// An absent glyph is written as eight zero rows, so reading the file back marks it present.
size_t glyphs_to_pixor(const GlyphSet& glyphs, uint8_t* out, size_t capacity) {
  static const uint8_t blank[8] = {};
  FormatSink sink{out, capacity};
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code)
    sink_put(sink, glyphs.present[code] ? glyphs.rows[code] : blank, 8);
  return sink.size;
}

uint32_t utf8_next(const uint8_t* text, size_t size, size_t& pos) {
  // Read without a check, so the caller has to make sure that pos is below size. As this byte is
  // always consumed, a loop over the text moves on even after UTF8_BAD.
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
    // The byte that breaks the sequence is not consumed, so the next call reads it as a lead byte
    // of its own.
    if (pos >= size || (text[pos] & 0xC0) != 0x80) return UTF8_BAD;
    // Each continuation byte adds six bits: E2 82 AC goes through 0x2 and 0x82 to 0x20AC.
    cp = cp << 6 | (text[pos++] & 0x3F);
  }
  // A longer sequence than the value needs would give a second spelling of it.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8_BAD;
  return cp;
}

// The value is not checked here; the caller passes a valid code point. For 0xE9 extra is 1, the
// lead is 0xC0 | 3 = 0xC3 and the second byte is 0x80 | 0x29 = 0xA9.
size_t utf8_put(uint32_t c, uint8_t out[4]) {
  static const uint8_t LEAD[4] = {0x00, 0xC0, 0xE0, 0xF0};
  const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  out[0] = uint8_t(LEAD[extra] | c >> (6 * extra));
  for (int k = extra - 1, i = 1; k >= 0; --k, ++i) out[i] = uint8_t(0x80 | (c >> (6 * k) & 0x3F));
  return size_t(extra) + 1;
}

void glyphs_mirror(GlyphSet& glyphs) {
  for (auto& glyph : glyphs.rows) {
    for (uint8_t& row : glyph) {
      uint8_t mirrored = 0;
      // Bit 0 moves to bit 7, bit 1 to bit 6 and so on, so 0xD0 becomes 0x0B.
      for (int bit = 0; bit < 8; ++bit) mirrored |= uint8_t(((row >> bit) & 1) << (7 - bit));
      row = mirrored;
    }
  }
}

void format_printable_name(const char* name, char* out, size_t capacity) {
  size_t n = 0;
  // Written as n + 1 < capacity because capacity - 1 would wrap around at a capacity of 0. The
  // replacement works byte by byte, so a two-byte UTF-8 character becomes two '_'.
  for (; name[n] != '\0' && n + 1 < capacity; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    out[n] = c >= 0x20 && c < 0x7F ? char(c) : '_';
  }
  if (capacity > 0) out[n] = '\0';
}

void format_c_identifier(const char* name, char* out, size_t capacity) {
  static const char PREFIX[] = "font_";
  size_t n = 0;
  // "8x8 bold" becomes "font_8x8_bold". The prefix counts against the capacity too, so a small
  // buffer may cut it short.
  if (name[0] == '\0' || (name[0] >= '0' && name[0] <= '9')) {
    for (; PREFIX[n] != '\0' && n + 1 < capacity; ++n) out[n] = PREFIX[n];
  }
  // Two indexes are needed because the prefix shifts the output against the name.
  for (size_t i = 0; name[i] != '\0' && n + 1 < capacity; ++i, ++n) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out[n] = ok ? c : '_';
  }
  if (capacity > 0) out[n] = '\0';
}
