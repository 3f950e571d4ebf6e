// Reads PSF 1 and PSF 2 console fonts, maps their glyphs to character codes,
// patches glyph bits in place and writes PSF 2. Owns no state.
#include "formats/psf.h"

#include <cstring>

namespace {

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr size_t PSF1_HEADER_BYTES = 4;
constexpr uint8_t PSF1_MODE512 = 0x01;
constexpr uint8_t PSF1_MODEHASTAB = 0x02;
constexpr uint8_t PSF1_MODESEQ = 0x04;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;
constexpr uint16_t PSF1_STARTSEQ = 0xFFFE;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HEADER_BYTES = 32;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 0x01;
constexpr uint8_t PSF2_SEPARATOR = 0xFF;
constexpr uint8_t PSF2_STARTSEQ = 0xFE;
// Far beyond any real font; keeps the sizes below well inside size_t.
constexpr uint32_t PSF2_MAX_GLYPHS = 1u << 20;
// With both sides at most 1024, a glyph is at most 128 * 1024 = 131072 bytes, so the size computed
// from them in psf_parse fits in 32 bits.
constexpr uint32_t PSF2_MAX_SIDE = 1024;

constexpr uint32_t WRITE_GLYPHS = 256;
constexpr uint32_t SPACE = 0x20;

// Joins the bytes by shifts, so neither the host's byte order nor the alignment of p matters: 20
// 00 00 00 (hex) gives 32.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(FormatSink& sink, uint32_t v) {
  for (int i = 0; i < 4; ++i) sink_byte(sink, uint8_t(v >> (8 * i)));
}

// The size test comes first so that memcmp never reads past a shorter buffer.
bool is_psf2(const uint8_t* data, size_t size) {
  return size >= 4 && std::memcmp(data, PSF2_MAGIC, 4) == 0;
}

// Relies on index_of being filled with PSF_NO_GLYPH beforehand: a slot that already has an index
// is kept, and codes from 256 up are dropped.
void name_code(int32_t index_of[256], uint32_t code, uint32_t index) {
  if (code < 256 && index_of[code] == PSF_NO_GLYPH) index_of[code] = int32_t(index);
}

// The table has no index of its own: the n-th run of values up to a separator belongs to glyph n,
// so each run must be read to its end even when it names nothing.
bool map_psf1(const uint8_t* data, size_t size, const PsfInfo& info, int32_t index_of[256],
              FormatError& error) {
  size_t pos = info.table_at;
  for (uint32_t i = 0; i < info.glyph_count; ++i) {
    // Cleared for each glyph. Once a sequence starts, the rest of the run is combinations of code
    // points, which can't stand for a single code.
    bool in_sequence = false;
    for (;;) {
      // Also reached when the last glyph's separator is absent, so a table has to close every run.
      if (pos + 2 > size) return format_fail(error, "truncated PSF 1 Unicode table");
      const uint16_t value = uint16_t(data[pos] | data[pos + 1] << 8);
      pos += 2;
      if (value == PSF1_SEPARATOR) break;
      if (value == PSF1_STARTSEQ)
        in_sequence = true;
      else if (!in_sequence)
        name_code(index_of, value, i);
    }
  }
  return true;
}

bool map_psf2(const uint8_t* data, size_t size, const PsfInfo& info, int32_t index_of[256],
              FormatError& error) {
  size_t pos = info.table_at;
  for (uint32_t i = 0; i < info.glyph_count; ++i) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= size) return format_fail(error, "truncated PSF 2 Unicode table");
      const uint8_t byte = data[pos];
      // Both markers are tested before decoding because 0xFF and 0xFE never occur in UTF-8 and
      // would be reported as bad text.
      if (byte == PSF2_SEPARATOR) {
        ++pos;
        break;
      }
      if (byte == PSF2_STARTSEQ) {
        ++pos;
        in_sequence = true;
        continue;
      }
      // Kept for the error message, which names where the code point starts.
      const size_t at = pos;
      const uint32_t cp = utf8_next(data, size, pos);
      if (cp == UTF8_BAD) {
        return format_fail(error, "bad UTF-8 in the PSF 2 Unicode table at byte %zu (glyph %u)", at,
                           i);
      }
      if (!in_sequence) name_code(index_of, cp, i);
    }
  }
  return true;
}

}  // namespace

int psf_version(const uint8_t* data, size_t size) {
  if (is_psf2(data, size)) return 2;
  return size >= 2 && data[0] == PSF1_MAGIC[0] && data[1] == PSF1_MAGIC[1] ? 1 : 0;
}

bool psf_is(const uint8_t* data, size_t size) { return psf_version(data, size) != 0; }

// Clears info first; after a failure it may hold some of the header's fields and must not be used.
bool psf_parse(const uint8_t* data, size_t size, PsfInfo& info, FormatError& error) {
  info = PsfInfo{};
  bool has_table = false;
  if (is_psf2(data, size)) {
    // The signature only proves 4 bytes; the reads below go up to byte 31.
    if (size < PSF2_HEADER_BYTES) return format_fail(error, "truncated PSF 2 header");
    const uint32_t header = le32(data + 8);
    has_table = (le32(data + 12) & PSF2_HAS_UNICODE_TABLE) != 0;
    info.version = 2;
    info.glyph_count = le32(data + 16);
    info.glyph_bytes = le32(data + 20);
    info.height = le32(data + 24);
    info.width = le32(data + 28);
    // The limits stand before the product so that it is computed only from bounded sides. A 9 x 16
    // glyph needs 2 bytes a row, so glyph_bytes must be 32.
    if (header < PSF2_HEADER_BYTES || info.glyph_count > PSF2_MAX_GLYPHS ||
        info.width > PSF2_MAX_SIDE || info.height > PSF2_MAX_SIDE ||
        info.glyph_bytes != (info.width + 7) / 8 * info.height) {
      return format_fail(error, "bad PSF 2 header");
    }
    // Glyphs start where the header says it ends, which may be beyond the 32 bytes read here.
    info.glyphs_at = header;
  } else if (psf_is(data, size)) {
    if (size < PSF1_HEADER_BYTES) return format_fail(error, "truncated PSF 1 header");
    const uint8_t mode = data[2];
    // Either bit means that a table follows the glyphs.
    has_table = (mode & (PSF1_MODEHASTAB | PSF1_MODESEQ)) != 0;
    info.version = 1;
    info.glyph_count = (mode & PSF1_MODE512) ? 512 : 256;
    info.width = 8;
    info.height = data[3];
    // A row 8 pixels wide is one byte, so the height is also the glyph's size.
    info.glyph_bytes = info.height;
    info.glyphs_at = PSF1_HEADER_BYTES;
  } else {
    return format_fail(error, "not a PSF font");
  }
  // Widened before multiplying, since the product can exceed 32 bits. For PSF 1, 512 glyphs of 16
  // bytes end at 4 + 8192 = 8196.
  const size_t glyph_end = info.glyphs_at + size_t(info.glyph_count) * info.glyph_bytes;
  if (size < glyph_end) return format_fail(error, "truncated PSF %d glyph data", info.version);
  // Never 0 here, as glyph_end includes the header; that leaves 0 free to mean no table.
  if (has_table) info.table_at = glyph_end;
  return true;
}

bool psf_glyph_map(const uint8_t* data, size_t size, const PsfInfo& info, int32_t index_of[256],
                   FormatError& error) {
  // Must come before the table is read, because name_code fills only empty slots. On failure the
  // map may be partly filled.
  for (int code = 0; code < 256; ++code) index_of[code] = PSF_NO_GLYPH;
  if (info.table_at == 0) {
    for (uint32_t i = 0; i < info.glyph_count && i < 256; ++i) index_of[i] = int32_t(i);
    return true;
  }
  return info.version == 1 ? map_psf1(data, size, info, index_of, error)
                           : map_psf2(data, size, info, index_of, error);
}

// Checks nothing: info must come from psf_parse on this same data, index must be below
// glyph_count, and glyphs must be 8 bytes.
void psf_patch_glyph(uint8_t* data, const PsfInfo& info, uint32_t index, const uint8_t rows[8]) {
  std::memcpy(data + info.glyphs_at + size_t(index) * info.glyph_bytes, rows, 8);
}

bool psf_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  out = GlyphSet{};
  PsfInfo info;
  if (!psf_parse(data, size, info, error)) return false;
  // psf_parse ties glyph_bytes to the sides, so 8 x 8 also guarantees the 8-byte step used below.
  if (info.width != 8 || info.height != 8)
    return format_fail(error, "glyphs are %u x %u, not 8 x 8", info.width, info.height);
  int32_t index_of[256];
  if (!psf_glyph_map(data, size, info, index_of, error)) return false;
  for (int code = 0; code < 256; ++code) {
    if (index_of[code] == PSF_NO_GLYPH) continue;
    // In bounds because mapped indices are below glyph_count and psf_parse has checked that all
    // glyphs lie within size. Several codes may copy the same glyph.
    std::memcpy(out.rows[code], data + info.glyphs_at + size_t(index_of[code]) * 8, 8);
    out.present[code] = true;
  }
  return true;
}

// The largest font is 2720 bytes: 32 of header, 2048 of glyphs and 640 of table (128 one-byte and
// 128 two-byte names, 256 separators).
size_t psf2_write(const GlyphSet& glyphs, uint8_t* out, size_t capacity) {
  FormatSink sink{out, capacity};
  sink_put(sink, PSF2_MAGIC, 4);
  put32(sink, 0);  // version
  put32(sink, PSF2_HEADER_BYTES);
  put32(sink, PSF2_HAS_UNICODE_TABLE);
  put32(sink, WRITE_GLYPHS);
  put32(sink, 8);  // bytes per glyph
  put32(sink, 8);  // height
  put32(sink, 8);  // width
  for (uint32_t i = 0; i < WRITE_GLYPHS; ++i) sink_put(sink, glyphs.rows[i], 8);
  // Each code that holds a glyph is named by the code point of the same number
  // (ASCII, then Latin-1), so the console maps characters to the right glyphs;
  // the space is always named, since a console font without one shows none.
  for (uint32_t i = 0; i < WRITE_GLYPHS; ++i) {
    if (glyphs.present[i] || i == SPACE) {
      uint8_t bytes[4];
      sink_put(sink, bytes, utf8_put(i, bytes));
    }
    // Written for unnamed glyphs too, since readers count separators to know which glyph a run
    // belongs to.
    sink_byte(sink, PSF2_SEPARATOR);
  }
  return sink.size;
}
