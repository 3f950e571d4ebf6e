// Plain-text forms of a font: the readable, diffable block form (one block of
// 8 lines of '.' and '#' per glyph, headed by its code) and a C header.
#pragma once
#include "pixorfont/glyphs.h"

bool text_is(const std::vector<uint8_t>& data);
Problem text_read(const std::vector<uint8_t>& data, GlyphSet& out);
std::vector<uint8_t> text_write(const GlyphSet& glyphs);
// A C header with `static const unsigned char NAME[94][8]` and a comment per
// glyph; lsb_left says the glyphs' bit 0 is their leftmost pixel.
std::vector<uint8_t> c_header_write(const GlyphSet& glyphs, const std::string& name, bool lsb_left);
// The glyph as 8 lines of "##" and "  " pairs framed for a terminal.
std::string glyph_picture(const uint8_t rows[8]);
