// TrueType fonts whose outlines are the boundaries of the glyphs' pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/sfnt.h"

// Enough room for any glyph set: every glyph at its most complex outline.
inline constexpr size_t TTF_MAX_BYTES = 160 * 1024;

// Writes the font into out; its size, or 0 when it does not fit in capacity
// or the options are not usable (sfnt_check_options says why).
size_t ttf_write(const GlyphSet& glyphs, const SfntOptions& options, uint8_t* out, size_t capacity);
