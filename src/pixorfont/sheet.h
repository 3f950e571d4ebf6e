// PNG pictures: the font sheet laid out like Pixor's grid (16 x 6 cells of
// 8 x 8, code 0x20 top left, each pixel scaled), and text set in the font.
#pragma once
#include "pixorfont/glyphs.h"

inline constexpr int SHEET_COLUMNS = 16;
inline constexpr int SHEET_ROWS = 6;
inline constexpr int SHEET_FIRST = 0x20;

bool png_is(const std::vector<uint8_t>& data);
// A pixel is set when it is darker than half grey on a light sheet, or lighter
// on a dark one (the sheet's corner pixel gives its background); transparent
// pixels are background. The scale is found from the picture's size.
Problem sheet_read(const std::vector<uint8_t>& data, GlyphSet& out);
std::vector<uint8_t> sheet_write(const GlyphSet& glyphs, int scale);
// One line of text per line of the string, unknown characters blank.
std::vector<uint8_t> render_write(const GlyphSet& glyphs, const std::string& text, int scale);
