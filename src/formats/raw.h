// Raw files of 8 x 8 glyphs: 8 bytes a glyph, nothing else.
#pragma once
#include "formats/glyphs.h"

// Sizes taken: 768, 1024, 2048 or 4096 bytes.
bool raw_size_ok(size_t size);
// first is the code of the file's first glyph; -1 picks 0x20 for a 96-glyph
// file and 0 otherwise.
bool raw_read(const uint8_t* data, size_t size, int first, GlyphSet& out, FormatError& error);
// 128 glyphs, codes 0..127; codes without a glyph are blank.
size_t raw1024_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity);
