// pixorfont's readers: any bytes as an input file (gzip-compressed or not),
// offered to every format it imports. What a reader accepts must come back
// the same through that format's own writer and reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "pixorfont/atari.h"
#include "pixorfont/bdf.h"
#include "pixorfont/c64.h"
#include "pixorfont/c_source.h"
#include "pixorfont/files.h"
#include "pixorfont/glyphs.h"
#include "pixorfont/psf.h"
#include "pixorfont/raw.h"
#include "pixorfont/sheet.h"
#include "pixorfont/text_forms.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Reader = Problem (*)(const Bytes&, GlyphSet&);
using Writer = Bytes (*)(const GlyphSet&);

constexpr char INPUT_FILE[] = "input";

// The glyphs of codes first to last agree; where a is missing one, b has it
// blank or missing too.
bool same_glyphs(const GlyphSet& a, const GlyphSet& b, int first, int last) {
  static const uint8_t blank[8] = {};
  for (int code = first; code <= last; ++code) {
    const uint8_t* want = a.present[code] ? a.rows[code] : blank;
    if (b.present[code] ? std::memcmp(want, b.rows[code], 8) != 0 : a.present[code]) return false;
  }
  return true;
}

void round_trip(const GlyphSet& glyphs, Writer write, Reader read, int first, int last) {
  GlyphSet again;
  if (!read(write(glyphs), again).empty()) std::abort();
  if (!same_glyphs(glyphs, again, first, last)) std::abort();
}

Problem read_raw(const Bytes& data, GlyphSet& out) { return raw_read(data, 0, out); }
Bytes write_bdf(const GlyphSet& g) { return bdf_write(g, "fuzz"); }
Bytes write_sheet(const GlyphSet& g) { return sheet_write(g, 1); }
Problem read_c_source(const Bytes& data, GlyphSet& out) { return c_source_read(data, -1, out); }
Bytes write_c_source(const GlyphSet& g) { return c_header_write(g, "fuzz", false); }
Problem read_c64(const Bytes& data, GlyphSet& out) {
  return c64_read(data, C64_SET_LOWER_UPPER, out);
}
Bytes write_c64(const GlyphSet& g) { return c64_write(g, C64_NO_LOAD_ADDRESS); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file(INPUT_FILE, data, size);
  Bytes bytes;
  if (!file_read_all(INPUT_FILE, bytes).empty()) return 0;

  GlyphSet g;
  if (psf_read(bytes, g).empty()) round_trip(g, psf2_write, psf_read, 0, 255);
  if (bdf_read(bytes, g).empty()) round_trip(g, write_bdf, bdf_read, 0, 255);
  if (sheet_read(bytes, g).empty())
    round_trip(g, write_sheet, sheet_read, SHEET_FIRST, SHEET_FIRST + 95);
  if (text_read(bytes, g).empty()) round_trip(g, text_write, text_read, 0, 255);
  if (raw_size_ok(bytes.size()) && raw_read(bytes, -1, g).empty()) {
    round_trip(g, raw1024_write, read_raw, 0, 127);
  }
  if (c_source_read(bytes, -1, g).empty())
    round_trip(g, write_c_source, read_c_source, PIXOR_FIRST, PIXOR_LAST);
  if (atari_read(bytes, g).empty()) round_trip(g, atari_write, atari_read, 0, 127);
  if (c64_read(bytes, C64_SET_LOWER_UPPER, g).empty()) round_trip(g, write_c64, read_c64, 0, 255);
  if (glyphs_from_pixor(bytes, g).empty() && glyphs_to_pixor(g) != bytes) std::abort();
  return 0;
}
