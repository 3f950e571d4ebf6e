// Commodore 64 character sets: 256 glyphs of 8 bytes in screen code order, the
// last 128 the reverse of the first; one set or both, with or without the
// two-byte load address that .64c files put in front.
#pragma once
#include "formats/glyphs.h"

inline constexpr int C64_SET_UPPER_GRAPHICS = 1;  // the first set of the ROM
inline constexpr int C64_SET_LOWER_UPPER = 2;     // the second, the default
inline constexpr long C64_NO_LOAD_ADDRESS = -1;

// A size only a character set with a load address has (2050 or 4098 bytes).
bool c64_is(const uint8_t* data, size_t size);
// Reads the set given (the second half of a two-set file holds set 2); the
// reversed glyphs are ignored and codes the set lacks are left out.
bool c64_read(const uint8_t* data, size_t size, int set, GlyphSet& out, FormatError& error);
// Writes set 2, codes it has no place for blank, the reversed glyphs as the
// inverse of the others, behind load_address (0..0xFFFF) unless it is
// C64_NO_LOAD_ADDRESS.
size_t c64_write(const GlyphSet& glyphs, long load_address, uint8_t* out, size_t capacity);
// A load address as people write one: an optional "0x" or "$", then one to
// four hex digits.
bool c64_parse_load_address(const char* text, long& out);
