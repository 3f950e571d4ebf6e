// PNG pictures: the font sheet laid out like Pixor's grid (16 x 6 cells of
// 8 x 8, code 0x20 top left, each pixel scaled), and text set in the font.
#pragma once
#include <string>

#include "formats/glyphs.h"
#include "formats/sheet.h"
#include "pixorfont/files.h"

inline constexpr int SHEET_MAX_SCALE = 64;  // of sheets read and of any picture written
inline constexpr size_t RENDER_MAX_PIXELS = size_t{1} << 26;  // 64 MB of grey

// Loads libpng on the first call; "" once it is loaded, else what to report.
// The readers and writers below load it themselves.
Problem png_load();
bool png_is(const uint8_t* data, size_t size);
// The background is the colour of the sheet's first font pixel (top left);
// a pixel is set when its colour stands out from it, whatever the two colours
// (transparent counts as a colour). The scale, 1 to SHEET_MAX_SCALE, is found
// from the picture's size. A sheet with no pixel set is refused.
bool sheet_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
std::vector<uint8_t> sheet_write(const GlyphSet& glyphs, int scale);
// One line of text per line of the string, characters without a glyph blank;
// refuses a picture above RENDER_MAX_PIXELS.
Problem render_write(const GlyphSet& glyphs, const std::u32string& text, int scale,
                     std::vector<uint8_t>& png);
