// Glyph Bitmap Distribution Format (BDF) fonts, as X11 and many tools use them.
#pragma once
#include "pixorfont/glyphs.h"

bool bdf_is(const std::vector<uint8_t>& data);
// Takes the glyphs of ENCODING 0..255; the font's bounding box must be 8 x 8
// and every glyph must fit inside it.
Problem bdf_read(const std::vector<uint8_t>& data, GlyphSet& out);
std::vector<uint8_t> bdf_write(const GlyphSet& glyphs, const std::string& name);
