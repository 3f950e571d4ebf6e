// Commodore 64 character sets: 256 glyphs of 8 bytes in screen code order, the
// last 128 the reverse of the first; one set or both, with or without the
// two-byte load address that .64c files put in front.
#pragma once
#include "pixorfont/glyphs.h"

inline constexpr int C64_SET_UPPER_GRAPHICS = 1;  // the first set of the ROM
inline constexpr int C64_SET_LOWER_UPPER = 2;     // the second, the default
inline constexpr int C64_NO_LOAD_ADDRESS = -1;

// A size only a character set with a load address has (2050 or 4098 bytes).
bool c64_is(const std::vector<uint8_t>& data);
// Reads the set given (the second half of a two-set file holds set 2); the
// reversed glyphs are ignored and codes the set lacks are left out.
Problem c64_read(const std::vector<uint8_t>& data, int set, GlyphSet& out);
// Writes set 2, codes it has no place for blank, the reversed glyphs as the
// inverse of the others, behind load_address (0..0xFFFF) unless it is
// C64_NO_LOAD_ADDRESS.
std::vector<uint8_t> c64_write(const GlyphSet& glyphs, long load_address);
