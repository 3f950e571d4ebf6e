// PC Screen Font files, versions 1 and 2, as the Linux console uses them.
#pragma once
#include "formats/glyphs.h"

struct PsfInfo {
  int version = 0;  // 1 or 2
  uint32_t glyph_count = 0;
  uint32_t glyph_bytes = 0;  // one glyph's bytes: rows of (width + 7) / 8 bytes
  uint32_t width = 0, height = 0;
  size_t glyphs_at = 0;  // offset of glyph 0
  size_t table_at = 0;   // offset of the Unicode table, or 0 when it has none
};

inline constexpr int32_t PSF_NO_GLYPH = -1;

bool psf_is(const uint8_t* data, size_t size);
// 1 or 2 by the signature, 0 for none.
int psf_version(const uint8_t* data, size_t size);
// The header of a PSF 1 or 2 font of any glyph size, checked against the
// data's size; false with the reason when it is no whole font.
bool psf_parse(const uint8_t* data, size_t size, PsfInfo& info, FormatError& error);
// The glyph index that draws each character code below 256: through the
// Unicode table when the font has one (only single code points name a code;
// the first glyph to name it keeps it), else the index of the same number.
// Codes no glyph draws get PSF_NO_GLYPH. False on a malformed table.
bool psf_glyph_map(const uint8_t* data, size_t size, const PsfInfo& info, int32_t index_of[256],
                   FormatError& error);
// Overwrites glyph `index`'s bits in the font's own bytes (8 x 8 fonts) and
// nothing else: the header, the other glyphs and the table stay as they are.
void psf_patch_glyph(uint8_t* data, const PsfInfo& info, uint32_t index, const uint8_t rows[8]);

// The glyphs of the codes below 256 as psf_glyph_map finds them; refuses
// glyphs that are not 8 x 8.
bool psf_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
// A PSF 2 font of 256 glyphs with a Unicode table naming each code it holds,
// and the space (blank when the set has no glyph for it).
size_t psf2_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity);
