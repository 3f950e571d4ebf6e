// PC Screen Font files, versions 1 and 2, as the Linux console uses them.
#pragma once
#include "pixorfont/glyphs.h"

bool psf_is(const std::vector<uint8_t>& data);
// Takes the glyphs of the character codes below 256, by the font's Unicode
// table when it has one, else by glyph position. Refuses glyphs that are not 8 x 8.
Problem psf_read(const std::vector<uint8_t>& data, GlyphSet& out);
// A PSF 2 font of 256 glyphs with a Unicode table naming each code it holds.
std::vector<uint8_t> psf2_write(const GlyphSet& glyphs);
