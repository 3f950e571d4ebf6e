// TrueType fonts whose outlines are the boundaries of the glyphs' pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/sfnt.h"

// Enough room for any glyph set. A glyph's outline has at most a corner per
// pixel edge (4 x 64), each taking a flag and two 2-byte coordinates at most,
// and a contour per 4 corners; its header is 12 bytes and its padding at most
// 3. The other tables take well under 4 KiB.
inline constexpr size_t TTF_MAX_CORNERS = 4 * SFNT_CELL_PIXELS * SFNT_CELL_PIXELS;
inline constexpr size_t TTF_MAX_GLYPH_BYTES =
    12 + 2 * (TTF_MAX_CORNERS / 4) + 5 * TTF_MAX_CORNERS + 3;
inline constexpr size_t TTF_MAX_BYTES = SFNT_GLYPHS * TTF_MAX_GLYPH_BYTES + 4096;

// Writes the font into out; its size, or 0 when it does not fit in capacity
// or the options are not usable (sfnt_check_options says why).
size_t ttf_write(const GlyphSet& glyphs, const SfntOptions& options, uint8_t* out, size_t capacity);
