// The glyph set that every font format converts through (up to 256 glyphs of
// 8 x 8 pixels indexed by character code), Pixor's own 752-byte font file, the
// error text the readers fill in, and the UTF-8 the formats meet.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int PIXOR_FIRST = 0x21;
inline constexpr int PIXOR_LAST = 0x7E;
inline constexpr size_t PIXOR_FONT_BYTES = (PIXOR_LAST - PIXOR_FIRST + 1) * 8;  // 752

struct GlyphSet {
  uint8_t rows[256][8] = {};  // row 0 at the top, bit 7 the leftmost pixel
  bool present[256] = {};
};

// Why a reader refused its input, phrased to follow "FILE: ". Readers fill it
// in and return false; it lives with the caller, so no reader allocates.
struct FormatError {
  char text[160] = {};
};
// printf-style; always returns false, for `return format_fail(error, ...)`.
bool format_fail(FormatError& error, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writers take the caller's buffer and its capacity and return the size of the
// whole output, like snprintf: the output is complete only when that size is
// at most the capacity (a size of 0 asks only for the size).

// Pixor's own font file: exactly the glyphs 0x21..0x7E.
bool glyphs_from_pixor(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
size_t glyphs_to_pixor(const GlyphSet& glyphs, uint8_t* out, size_t capacity);

// The code point of the UTF-8 sequence at text[pos], advancing pos past it;
// UTF8_BAD for a malformed or overlong sequence, a surrogate or a value beyond U+10FFFF.
inline constexpr uint32_t UTF8_BAD = 0xFFFFFFFF;
uint32_t utf8_next(const uint8_t* text, size_t size, size_t& pos);
// Writes c's 1 to 4 bytes to out and returns how many.
size_t utf8_put(uint32_t c, uint8_t out[4]);

// Reverses every row, for files whose bit 0 is the leftmost pixel.
void glyphs_mirror(GlyphSet& glyphs);

// Text that reaches a font file's own text: keeps printable ASCII (space too) and turns
// everything else into '_'; writes at most capacity - 1 bytes and a NUL.
void format_printable_name(const char* name, char* out, size_t capacity);
// A C identifier ([A-Za-z0-9_], no leading digit): others bytes become '_', and
// "font_" goes in front of a name that is empty or starts with a digit.
void format_c_identifier(const char* name, char* out, size_t capacity);

// What the writers write through: bytes past the capacity are counted, not stored.
struct FormatSink {
  uint8_t* out;
  size_t capacity;
  size_t size = 0;
};
void sink_put(FormatSink& sink, const void* bytes, size_t count);
void sink_byte(FormatSink& sink, uint8_t byte);
void sink_text(FormatSink& sink, const char* text);
void sink_printf(FormatSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line of a text format, without its line break ("\n" or "\r\n").
struct FormatLine {
  const char* text = nullptr;
  size_t size = 0;
  size_t start = 0;  // offsets of the line and of the byte after its break
  size_t next = 0;
};
// The line at pos, moving pos past it; false at the end of the data.
bool format_next_line(const uint8_t* data, size_t size, size_t& pos, FormatLine& line);
// The line starts with the word, followed by a blank or nothing.
bool line_starts_with(const FormatLine& line, const char* word);
