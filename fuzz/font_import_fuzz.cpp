// pixorfont's readers: any bytes as an input file (gzip-compressed or not),
// offered to every format it imports. What a reader accepts must come back
// the same through that format's own writer and reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/atari.h"
#include "formats/bdf.h"
#include "formats/c64.h"
#include "formats/c_source.h"
#include "formats/glyphs.h"
#include "formats/psf.h"
#include "formats/raw.h"
#include "formats/text_forms.h"
#include "fuzz_support.h"
#include "pixorfont/files.h"
#include "pixorfont/sheet.h"

namespace {

using Reader = bool (*)(const Bytes&, GlyphSet&);
using Writer = Bytes (*)(const GlyphSet&);

// Relative name, so it lands in the directory entered by LLVMFuzzerInitialize; each input
// overwrites the one before.
constexpr char INPUT_FILE[] = "input";

// A library writer run for its size, then into a buffer of that size.
template <typename Write>
Bytes written(Write write) {
  // With a null buffer and no capacity the writer returns the number of bytes it needs, which
  // sizes the vector for the real call.
  Bytes out(write(nullptr, 0));
  // The second pass must report the same length as the first, or the measuring and writing paths
  // of the writer disagree.
  if (write(out.data(), out.size()) != out.size()) std::abort();
  return out;
}

// The glyphs of codes first to last agree; where a is missing one, b has it
// blank or missing too.
bool same_glyphs(const GlyphSet& a, const GlyphSet& b, int first, int last) {
  static const uint8_t blank[8] = {};
  for (int code = first; code <= last; ++code) {
    const uint8_t* want = a.present[code] ? a.rows[code] : blank;
    // If b has the glyph, its 8 rows must equal a's, or be all zero where a has none. If b lacks
    // it, a must lack it too: a glyph present in a but blank still fails when b drops it.
    if (b.present[code] ? std::memcmp(want, b.rows[code], 8) != 0 : a.present[code]) return false;
  }
  return true;
}

// Takes glyphs a reader has already accepted, so a refusal on the way back is a failure. The range
// is inclusive and limits the comparison to the codes passed by the caller; differences outside it
// are ignored.
void round_trip(const GlyphSet& glyphs, Writer write, Reader read, int first, int last) {
  GlyphSet again;
  if (!read(write(glyphs), again)) std::abort();
  if (!same_glyphs(glyphs, again, first, last)) std::abort();
}

// Shared by all the readers below, which must pass one; its contents are never examined, only the
// bool results count.
FormatError error;

bool read_psf(const Bytes& d, GlyphSet& g) { return psf_read(d.data(), d.size(), g, error); }
Bytes write_psf(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return psf2_write(g, o, c); });
}
bool read_bdf(const Bytes& d, GlyphSet& g) { return bdf_read(d.data(), d.size(), g, error); }
Bytes write_bdf(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return bdf_write(g, "fuzz\n", o, c); });
}
bool read_sheet(const Bytes& d, GlyphSet& g) { return sheet_read(d.data(), d.size(), g, error); }
// sheet_write returns Bytes itself, so it needs no measuring pass through written.
Bytes write_sheet(const GlyphSet& g) { return sheet_write(g, 1); }
bool read_text(const Bytes& d, GlyphSet& g) { return text_read(d.data(), d.size(), g, error); }
Bytes write_text(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return text_write(g, o, c); });
}
// Used only for reading back what write_raw produced, with 0 as the fourth argument; the fuzz
// input itself is read with -1 instead.
bool read_raw(const Bytes& d, GlyphSet& g) { return raw_read(d.data(), d.size(), 0, g, error); }
Bytes write_raw(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return raw1024_write(g, o, c); });
}
bool read_c_source(const Bytes& d, GlyphSet& g) {
  return c_source_read(d.data(), d.size(), -1, g, error);
}
Bytes write_c_source(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return c_header_write(g, "9 fuzz", false, o, c); });
}
bool read_atari(const Bytes& d, GlyphSet& g) { return atari_read(d.data(), d.size(), g, error); }
Bytes write_atari(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return atari_write(g, o, c); });
}
bool read_c64(const Bytes& d, GlyphSet& g) {
  return c64_read(d.data(), d.size(), C64_SET_LOWER_UPPER, g, error);
}
Bytes write_c64(const GlyphSet& g) {
  return written([&](uint8_t* o, size_t c) { return c64_write(g, C64_NO_LOAD_ADDRESS, o, c); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file(INPUT_FILE, data, size);
  Bytes bytes;
  // An empty result means the file was read; anything else ends the run as a refused input, not a
  // failure.
  if (!file_read_all(INPUT_FILE, bytes).empty()) return 0;

  // One set is reused by every reader, so each round trip must finish before the next reader is
  // called.
  GlyphSet g;
  if (read_psf(bytes, g)) round_trip(g, write_psf, read_psf, 0, 255);
  if (read_bdf(bytes, g)) round_trip(g, write_bdf, read_bdf, 0, 255);
  // Both ends count, so this compares 96 codes.
  if (read_sheet(bytes, g)) round_trip(g, write_sheet, read_sheet, SHEET_FIRST, SHEET_FIRST + 95);
  if (read_text(bytes, g)) round_trip(g, write_text, read_text, 0, 255);
  if (raw_size_ok(bytes.size()) && raw_read(bytes.data(), bytes.size(), -1, g, error))
    round_trip(g, write_raw, read_raw, 0, 127);
  if (read_c_source(bytes, g))
    round_trip(g, write_c_source, read_c_source, PIXOR_FIRST, PIXOR_LAST);
  if (read_atari(bytes, g)) round_trip(g, write_atari, read_atari, 0, 127);
  if (read_c64(bytes, g)) round_trip(g, write_c64, read_c64, 0, 255);
  // Checked on bytes instead of glyphs: the first PIXOR_FONT_BYTES of the input must be reproduced
  // exactly, and anything after them is not compared.
  if (glyphs_from_pixor(bytes.data(), bytes.size(), g, error)) {
    uint8_t again[PIXOR_FONT_BYTES];
    if (glyphs_to_pixor(g, again, sizeof again) != PIXOR_FONT_BYTES ||
        std::memcmp(again, bytes.data(), PIXOR_FONT_BYTES) != 0) {
      std::abort();
    }
  }
  return 0;
}
