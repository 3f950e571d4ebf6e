// Raw files of 8 x 8 glyphs: 8 bytes a glyph, nothing else.
#pragma once
#include "pixorfont/glyphs.h"

// Sizes taken: 768, 1024, 2048 or 4096 bytes. first is the code of the file's
// first glyph; -1 picks 0x20 for a 96-glyph file and 0 otherwise.
Problem raw_read(const std::vector<uint8_t>& data, int first, GlyphSet& out);
bool raw_size_ok(size_t size);
// 128 glyphs, codes 0..127; codes without a glyph are blank.
std::vector<uint8_t> raw1024_write(const GlyphSet& glyphs);
