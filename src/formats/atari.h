// Atari 8-bit fonts: 128 glyphs of 8 bytes in the machine's internal order
// (ATASCII 0x20 to 0x5F, then 0x00 to 0x1F, then 0x60 to 0x7F).
#pragma once
#include "formats/glyphs.h"

inline constexpr size_t ATARI_FONT_BYTES = 1024;

// Glyphs land at their ATASCII codes, which Pixor takes as its own.
bool atari_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
// Codes without a glyph are blank.
size_t atari_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity);
