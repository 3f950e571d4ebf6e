// Which kind of font a file's contents are, for the fonts that the editor
// opens; the other formats are told apart by pixorfont's own table.
#pragma once
#include "formats/glyphs.h"

enum class FontKind : uint8_t { unknown, pixor, psf1, psf2, bdf };

// Of the decompressed contents (gzip_is tells a compressed file). A Pixor
// font is bare glyph rows with no signature: 752 bytes that are not another
// font's are one.
FontKind font_kind(const uint8_t* data, size_t size);
// "PSF 1", "PSF 2", "BDF", "Pixor" or "unknown".
const char* font_kind_name(FontKind kind);
