// C sources that hold a font as an array of integer literals, as firmware and
// small-display libraries keep their fonts.
#pragma once
#include "formats/glyphs.h"

// Text (no control bytes but line breaks and tabs) with a brace in it.
bool c_source_is(const uint8_t* data, size_t size);
// Reads the first array of integer literals in the source, nested arrays taken
// row by row. Its length is 752 (a Pixor font, from 0x21) or a raw size, and
// its glyphs start at first as a raw file's do (-1 for the usual code).
bool c_source_read(const uint8_t* data, size_t size, int first, GlyphSet& out, FormatError& error);
