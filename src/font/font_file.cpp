// The 752-byte font file: reading it aside and taking it only whole, and
// writing it through dos_create, whose new file replaces the old one only once
// it was written and closed whole; with the extras the other fonts through the
// format library, in the caller's FontFile. Keeps no state; reports, never
// shows, errors.
#include "font/font_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "font/font.h"
#include "formats/gzip.h"
#include "platform/dos_file.h"

FontFileResult font_file_read(const char* name, uint8_t font[FONT_BYTES]) {
  const DosHandle file = dos_open(name, DosOpenMode::read_binary);
  if (file == DOS_NO_HANDLE) return FontFileResult::not_opened;
  // The bytes are read aside first, so a short file leaves font as it was.
  uint8_t incoming[FONT_BYTES];
  int32_t total = 0;
  while (total < FONT_BYTES) {
    const int32_t got = dos_read(file, incoming + total, static_cast<uint16_t>(FONT_BYTES - total));
    if (got <= 0) break;
    total += got;
  }
  dos_close(file);
  if (total != FONT_BYTES) return FontFileResult::short_read;
  std::memcpy(font, incoming, FONT_BYTES);
  return FontFileResult::ok;
}

FontFileResult font_file_write(const char* name) {
  const DosHandle file = dos_create(name);
  if (file == DOS_NO_HANDLE) return FontFileResult::not_created;
  canvas_to_font();
  // The new file replaces the old one only when it was written and closed
  // whole; otherwise it is removed and the old file stays as it was.
  if (dos_write(file, font_data, FONT_BYTES) != FONT_BYTES) {
    dos_discard(file);
    return FontFileResult::not_written;
  }
  if (dos_close(file) != 0) return FontFileResult::not_written;
  return FontFileResult::ok;
}

int16_t font_file_exists(const char* name) {
  const DosHandle file = dos_open(name, DosOpenMode::read_binary);
  if (file == DOS_NO_HANDLE) return 0;
  dos_close(file);
  return 1;
}

// The decompressed buffers hold a whole file and what a rewrite adds to it
// (a BBX line and its rows for each saved cell); the packed one a file read
// one byte past the largest, or any of them compressed.
static constexpr size_t REWRITE_SLACK = 64 * 1024;
static constexpr size_t PLAIN_BYTES = FONT_FILE_MAX_BYTES + REWRITE_SLACK;
static constexpr size_t PACKED_BYTES = PLAIN_BYTES + PLAIN_BYTES / 1000 + 1024;
static constexpr uint16_t READ_CHUNK = 0x8000;

int16_t font_file_alloc(FontFile& file) {
  file.bytes = static_cast<uint8_t*>(dos_alloc(PLAIN_BYTES));
  file.spare = static_cast<uint8_t*>(dos_alloc(PLAIN_BYTES));
  file.packed = static_cast<uint8_t*>(dos_alloc(PACKED_BYTES));
  file.work = static_cast<uint8_t*>(dos_alloc(GZIP_WORK_BYTES));
  return file.bytes && file.spare && file.packed && file.work ? 1 : 0;
}

// The whole file into out, up to capacity; -1 when it did not open, and
// capacity when there was at least that much.
static int64_t read_whole(const char* name, uint8_t* out, size_t capacity) {
  const DosHandle h = dos_open(name, DosOpenMode::read_binary);
  if (h == DOS_NO_HANDLE) return -1;
  size_t total = 0;
  while (total < capacity) {
    const auto want = static_cast<uint16_t>(std::min<size_t>(READ_CHUNK, capacity - total));
    const int32_t got = dos_read(h, out + total, want);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  dos_close(h);
  return static_cast<int64_t>(total);
}

static int code_of_cell(int cell) { return CANVAS_FIRST_CODE + cell; }

// The cells that share a glyph form a ring through twin.
static void link_twins(FontFile& f) {
  for (int c = 0; c < CANVAS_CELLS; ++c) {
    f.twin[c] = static_cast<uint8_t>(c);
    if (f.origin.kind != FontKind::psf1 && f.origin.kind != FontKind::psf2) continue;
    if (!f.has[c]) continue;
    for (int step = 1; step < CANVAS_CELLS; ++step) {
      const int d = (c + step) % CANVAS_CELLS;
      if (f.has[d] && f.glyph_of[d] == f.glyph_of[c]) {
        f.twin[c] = static_cast<uint8_t>(d);
        break;
      }
    }
  }
}

// Fills f's description from its bytes, of the given kind, and cells from
// its glyphs.
static FontFileResult describe(FontFile& f, uint8_t cells[CELLS_BYTES], FontFileReport& report) {
  std::memset(cells, 0, CELLS_BYTES);
  std::fill(std::begin(f.has), std::end(f.has), false);
  std::fill(std::begin(f.glyph_of), std::end(f.glyph_of), PSF_NO_GLYPH);
  FormatError error;
  switch (f.origin.kind) {
    case FontKind::pixor:
      for (int c = 0; c < CANVAS_CELLS; ++c) {
        const int code = code_of_cell(c);
        f.has[c] = code >= FONT_FIRST_CODE && code < FONT_FIRST_CODE + FONT_GLYPHS;
      }
      std::memcpy(cells + CELLS_FONT_OFFSET, f.bytes, FONT_BYTES);
      break;
    case FontKind::psf1:
    case FontKind::psf2: {
      if (!psf_parse(f.bytes, f.size, f.psf, error)) return FontFileResult::damaged;
      if (f.psf.width != GLYPH_WIDTH || f.psf.height != GLYPH_HEIGHT) {
        report.width = f.psf.width;
        report.height = f.psf.height;
        return FontFileResult::not_8x8;
      }
      int32_t index_of[256];
      if (!psf_glyph_map(f.bytes, f.size, f.psf, index_of, error)) return FontFileResult::damaged;
      for (int c = 0; c < CANVAS_CELLS; ++c) {
        f.glyph_of[c] = index_of[code_of_cell(c)];
        f.has[c] = f.glyph_of[c] != PSF_NO_GLYPH;
        if (f.has[c]) {
          std::memcpy(cells + GLYPH_HEIGHT * c,
                      f.bytes + f.psf.glyphs_at + size_t(f.glyph_of[c]) * GLYPH_HEIGHT,
                      GLYPH_HEIGHT);
        }
      }
      break;
    }
    case FontKind::bdf: {
      BdfFont font;
      if (!bdf_parse_font(f.bytes, f.size, font, error)) {
        if (font.box_w <= GLYPH_WIDTH && font.box_h <= GLYPH_HEIGHT) return FontFileResult::damaged;
        report.width = static_cast<uint32_t>(font.box_w);
        report.height = static_cast<uint32_t>(font.box_h);
        return FontFileResult::not_8x8;
      }
      GlyphSet glyphs;
      if (!bdf_read(f.bytes, f.size, glyphs, error)) return FontFileResult::damaged;
      for (int c = 0; c < CANVAS_CELLS; ++c) {
        f.has[c] = glyphs.present[code_of_cell(c)];
        std::memcpy(cells + GLYPH_HEIGHT * c, glyphs.rows[code_of_cell(c)], GLYPH_HEIGHT);
      }
      break;
    }
    case FontKind::unknown: return FontFileResult::not_a_font;
  }
  report.missing = 0;
  for (int code = FONT_FIRST_CODE; code < FONT_FIRST_CODE + FONT_GLYPHS; ++code)
    report.missing += f.has[code - CANVAS_FIRST_CODE] ? 0 : 1;
  link_twins(f);
  return FontFileResult::ok;
}

FontFileResult font_file_open(const char* name, FontFile& file, uint8_t cells[CELLS_BYTES],
                              FontFileReport& report) {
  const int64_t read = read_whole(name, file.packed, FONT_FILE_MAX_BYTES + 1);
  if (read < 0) return FontFileResult::not_opened;
  if (static_cast<size_t>(read) > FONT_FILE_MAX_BYTES) return FontFileResult::too_large;
  // The new file is read into the spare buffer and described in a copy, so
  // that one that does not open leaves the font held as it was.
  FontFile next = file;
  std::swap(next.bytes, next.spare);
  const auto packed_size = static_cast<size_t>(read);
  next.origin.compressed = gzip_is(file.packed, packed_size);
  if (next.origin.compressed) {
    FormatError error;
    if (!gzip_inflate(file.packed, packed_size, next.bytes, FONT_FILE_MAX_BYTES, next.size,
                      file.work, GZIP_WORK_BYTES, error)) {
      return next.size == FONT_FILE_MAX_BYTES ? FontFileResult::too_large : FontFileResult::damaged;
    }
  } else {
    std::memcpy(next.bytes, file.packed, packed_size);
    next.size = packed_size;
  }
  next.origin.kind = font_kind(next.bytes, next.size);
  if (next.origin.kind == FontKind::unknown) return FontFileResult::not_a_font;
  uint8_t opened[CELLS_BYTES];
  const FontFileResult result = describe(next, opened, report);
  if (result != FontFileResult::ok) return result;
  next.held = true;
  std::snprintf(next.origin.name, sizeof next.origin.name, "%s", name);
  file = next;
  std::memcpy(cells, opened, CELLS_BYTES);
  return FontFileResult::ok;
}

// name ends with suffix, which is in upper case, in either case.
static bool ends_with(const char* name, const char* suffix) {
  const size_t n = std::strlen(name), s = std::strlen(suffix);
  if (n < s) return false;
  for (size_t i = 0; i < s; ++i) {
    const char c = name[n - s + i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != suffix[i]) return false;
  }
  return true;
}

// The glyphs to write anew: the held font's, then the saved cells over them.
static void new_glyphs(const FontFile& f, const uint8_t cells[CELLS_BYTES],
                       const bool saved[CANVAS_CELLS], GlyphSet& glyphs) {
  FormatError error;
  glyphs = GlyphSet{};
  if (f.held && (f.origin.kind == FontKind::psf1 || f.origin.kind == FontKind::psf2)) {
    psf_read(f.bytes, f.size, glyphs, error);
  } else if (f.held && f.origin.kind == FontKind::bdf) {
    bdf_read(f.bytes, f.size, glyphs, error);
  }
  for (int c = 0; c < CANVAS_CELLS; ++c) {
    if (!saved[c]) continue;
    std::memcpy(glyphs.rows[code_of_cell(c)], cells + GLYPH_HEIGHT * c, GLYPH_HEIGHT);
    glyphs.present[code_of_cell(c)] = true;
  }
}

// The file held, written again with the saved cells' glyphs; only those that
// differ from the file's own change.
static size_t rewrite(const FontFile& f, const uint8_t cells[CELLS_BYTES],
                      const bool saved[CANVAS_CELLS], uint8_t* out) {
  if (f.origin.kind == FontKind::bdf) {
    FormatError error;
    GlyphSet before, after;
    if (!bdf_read(f.bytes, f.size, before, error)) return 0;
    after = before;
    bool changed[256] = {};
    for (int c = 0; c < CANVAS_CELLS; ++c) {
      const int code = code_of_cell(c);
      if (!saved[c] || !before.present[code]) continue;
      std::memcpy(after.rows[code], cells + GLYPH_HEIGHT * c, GLYPH_HEIGHT);
      changed[code] = std::memcmp(before.rows[code], after.rows[code], GLYPH_HEIGHT) != 0;
    }
    const size_t size = bdf_rewrite(f.bytes, f.size, after, changed, out, PLAIN_BYTES);
    return size <= PLAIN_BYTES ? size : 0;
  }
  std::memcpy(out, f.bytes, f.size);
  for (int c = 0; c < CANVAS_CELLS; ++c) {
    if (!saved[c] || !f.has[c]) continue;
    if (f.origin.kind == FontKind::pixor) {
      std::memcpy(out + GLYPH_HEIGHT * c - CELLS_FONT_OFFSET, cells + GLYPH_HEIGHT * c,
                  GLYPH_HEIGHT);
    } else {
      psf_patch_glyph(out, f.psf, static_cast<uint32_t>(f.glyph_of[c]), cells + GLYPH_HEIGHT * c);
    }
  }
  return f.size;
}

// Where a save under name goes: onto the file held, or a new file of the
// format its ending names.
static FontOrigin target_of(const char* name, const FontFile& f, bool& own) {
  own = f.held && std::strcmp(name, f.origin.name) == 0;
  if (own) return f.origin;
  FontOrigin target;
  if (ends_with(name, ".PSF.GZ")) {
    target = {0, FontKind::psf2, true};
  } else if (ends_with(name, ".PSF")) {
    target = {0, FontKind::psf2, false};
  } else if (ends_with(name, ".BDF")) {
    target.kind = FontKind::bdf;
  }
  return target;
}

// Encodes into the spare buffer (and packed, when compressed); plain_size is
// the decompressed size.
static bool encode(const char* name, FontFile& file, const uint8_t cells[CELLS_BYTES],
                   const bool saved[CANVAS_CELLS], const uint8_t*& bytes, size_t& size,
                   size_t& plain_size) {
  bool own = false;
  const FontOrigin target = target_of(name, file, own);
  uint8_t* plain = file.spare;
  plain_size = 0;
  if (own) {
    plain_size = rewrite(file, cells, saved, plain);
  } else if (target.kind == FontKind::pixor) {
    // Pixor's own file holds every cell from ! to ~, whether the font had
    // a glyph there or not.
    std::memcpy(plain, cells + CELLS_FONT_OFFSET, FONT_BYTES);
    plain_size = FONT_BYTES;
  } else {
    GlyphSet glyphs;
    new_glyphs(file, cells, saved, glyphs);
    plain_size = target.kind == FontKind::bdf ? bdf_write(glyphs, name, plain, PLAIN_BYTES)
                                              : psf2_write(glyphs, plain, PLAIN_BYTES);
    if (plain_size > PLAIN_BYTES) plain_size = 0;
  }
  if (plain_size == 0) return false;
  if (!target.compressed) {
    bytes = plain;
    size = plain_size;
    return true;
  }
  FormatError error;
  if (!gzip_deflate(plain, plain_size, file.packed, PACKED_BYTES, size, file.work, GZIP_WORK_BYTES,
                    error)) {
    return false;
  }
  bytes = file.packed;
  return true;
}

bool font_file_encode(const char* name, FontFile& file, const uint8_t cells[CELLS_BYTES],
                      const bool saved[CANVAS_CELLS], const uint8_t*& bytes, size_t& size) {
  size_t plain_size = 0;
  return encode(name, file, cells, saved, bytes, size, plain_size);
}

FontFileResult font_file_save(const char* name, FontFile& file, const uint8_t cells[CELLS_BYTES],
                              const bool saved[CANVAS_CELLS]) {
  bool own = false;
  const FontOrigin target = target_of(name, file, own);
  const uint8_t* bytes = nullptr;
  size_t size = 0, plain_size = 0;
  if (!encode(name, file, cells, saved, bytes, size, plain_size))
    return FontFileResult::not_written;
  const DosHandle h = dos_create(name);
  if (h == DOS_NO_HANDLE) return FontFileResult::not_created;
  for (size_t at = 0; at < size;) {
    const auto count = static_cast<uint16_t>(std::min<size_t>(READ_CHUNK, size - at));
    if (dos_write(h, bytes + at, count) != count) {
      dos_discard(h);
      return FontFileResult::not_written;
    }
    at += count;
  }
  if (dos_close(h) != 0) return FontFileResult::not_written;
  // The file written is the one held from now on: the spare buffer holds its
  // decompressed bytes.
  FontFile next = file;
  std::swap(next.bytes, next.spare);
  next.size = plain_size;
  next.origin.kind = target.kind;
  next.origin.compressed = target.compressed;
  next.held = true;
  std::snprintf(next.origin.name, sizeof next.origin.name, "%s", name);
  uint8_t written[CELLS_BYTES];
  FontFileReport report;
  if (describe(next, written, report) != FontFileResult::ok) {
    file.held = false;
    return FontFileResult::ok;
  }
  next.origin.serial = file.origin.serial;
  file = next;
  return FontFileResult::ok;
}
