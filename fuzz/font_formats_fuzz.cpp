// The format library as the editor uses it: any bytes, gzip-compressed or not,
// into buffers of fixed size, told apart by their contents, and a glyph of a
// PSF or BDF font that opens changed in place. What opens must save back with
// only that glyph changed, and compressed data must come back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/bdf.h"
#include "formats/glyphs.h"
#include "formats/gzip.h"
#include "formats/kind.h"
#include "formats/psf.h"

namespace {

constexpr size_t FONT_BYTES = 1 << 20;
constexpr int EDITED = 'A';

uint8_t plain[FONT_BYTES];
uint8_t packed[FONT_BYTES + FONT_BYTES / 1000 + 64];
uint8_t again[FONT_BYTES];
uint8_t saved[2 * FONT_BYTES];
uint8_t work[GZIP_WORK_BYTES];

// The edit: a dot that depends on the font, so that every dot gets its turn.
void edit(uint8_t rows[8], const uint8_t* data, size_t size) {
  const uint8_t seed = size > 0 ? data[size / 2] : 0;
  rows[seed & 7] ^= uint8_t(0x80 >> (seed >> 3 & 7));
}

void edit_psf(const uint8_t* data, size_t size) {
  FormatError error;
  PsfInfo info;
  int32_t index_of[256];
  if (!psf_parse(data, size, info, error) || info.width != 8 || info.height != 8 ||
      !psf_glyph_map(data, size, info, index_of, error) || index_of[EDITED] == PSF_NO_GLYPH) {
    return;
  }
  GlyphSet before;
  if (!psf_read(data, size, before, error)) std::abort();
  std::memcpy(saved, data, size);
  uint8_t rows[8];
  std::memcpy(rows, before.rows[EDITED], 8);
  edit(rows, data, size);
  psf_patch_glyph(saved, info, uint32_t(index_of[EDITED]), rows);
  GlyphSet after;
  if (!psf_read(saved, size, after, error)) std::abort();
  const size_t at = info.glyphs_at + size_t(index_of[EDITED]) * 8;
  for (size_t i = 0; i < size; ++i) {
    if ((i < at || i >= at + 8) && saved[i] != data[i]) std::abort();
  }
  if (std::memcmp(after.rows[EDITED], rows, 8) != 0) std::abort();
}

void edit_bdf(const uint8_t* data, size_t size) {
  FormatError error;
  GlyphSet glyphs;
  if (!bdf_read(data, size, glyphs, error) || !glyphs.present[EDITED]) return;
  edit(glyphs.rows[EDITED], data, size);
  bool changed[256] = {};
  changed[EDITED] = true;
  const size_t n = bdf_rewrite(data, size, glyphs, changed, saved, sizeof saved);
  if (n == 0 || n > sizeof saved) std::abort();
  GlyphSet after;
  if (!bdf_read(saved, n, after, error)) std::abort();
  for (int code = 0; code < 256; ++code) {
    if (after.present[code] != glyphs.present[code]) std::abort();
    if (glyphs.present[code] && std::memcmp(after.rows[code], glyphs.rows[code], 8) != 0)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FormatError error;
  if (gzip_is(data, size)) {
    size_t n = 0;
    if (!gzip_inflate(data, size, plain, sizeof plain, n, work, sizeof work, error)) return 0;
    size_t packed_size = 0, again_size = 0;
    if (!gzip_deflate(plain, n, packed, sizeof packed, packed_size, work, sizeof work, error) ||
        !gzip_inflate(packed, packed_size, again, sizeof again, again_size, work, sizeof work,
                      error) ||
        again_size != n || std::memcmp(again, plain, n) != 0) {
      std::abort();
    }
    data = plain;
    size = n;
  }
  switch (font_kind(data, size)) {
    case FontKind::psf1:
    case FontKind::psf2: edit_psf(data, size); break;
    case FontKind::bdf: edit_bdf(data, size); break;
    case FontKind::pixor:
    case FontKind::unknown: break;
  }
  return 0;
}
