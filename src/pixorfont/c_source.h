// C sources that hold a font as an array of integer literals, as firmware and
// small-display libraries keep their fonts.
#pragma once
#include "pixorfont/glyphs.h"

// Text (no control bytes but line breaks and tabs) with a brace in it.
bool c_source_is(const std::vector<uint8_t>& data);
// Reads the first array of integer literals in the source, nested arrays taken
// row by row. Its length is 752 (a Pixor font, from 0x21) or a raw size, and
// its glyphs start at first as a raw file's do (-1 for the usual code).
Problem c_source_read(const std::vector<uint8_t>& data, int first, GlyphSet& out);
