// OpenType bitmap fonts: the glyphs as one strike of 8 px (EBDT and EBLC)
// with the tables that text libraries read for metrics, names and mapping.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/sfnt.h"

inline constexpr size_t OTB_MAX_BYTES = 8 * 1024;

// Writes the font into out; its size, or 0 when it does not fit in capacity
// or the options are not usable (sfnt_check_options says why).
size_t otb_write(const GlyphSet& glyphs, const SfntOptions& options, uint8_t* out, size_t capacity);
