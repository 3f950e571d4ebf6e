// Plain-text forms of a font: the readable, diffable block form (one block of
// 8 lines of '.' and '#' per glyph, headed by its code), a C header, and the
// picture of one glyph for a terminal.
#pragma once
#include "formats/glyphs.h"

bool text_is(const uint8_t* data, size_t size);
bool text_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
size_t text_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity);
// A C header with `static const unsigned char NAME[94][8]` and a comment per
// glyph, NAME made a C identifier; lsb_left says the glyphs' bit 0 is their
// leftmost pixel.
size_t c_header_write(const GlyphSet& glyphs, const char* name, bool lsb_left, uint8_t* out,
                      size_t capacity);
// The glyph as 8 lines of "##" and "  " pairs in a frame.
size_t glyph_picture(const uint8_t rows[8], uint8_t* out, size_t capacity);
