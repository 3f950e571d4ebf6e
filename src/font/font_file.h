// The font file: font_data's 752 bytes, raw, read whole or not at all and
// written so that a failed save leaves the old file as it was. With the
// extras also the fonts people have (PSF 1 and 2, gzip-compressed or not,
// and BDF), told by their contents, opened into the canvas's cells and saved
// back with only the edited glyphs changed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "font/font.h"
#include "formats/bdf.h"
#include "formats/kind.h"
#include "formats/psf.h"

enum class FontFileResult : int16_t {
  ok,
  not_opened,   // reading: no such file, or it cannot be opened
  short_read,   // reading: fewer than 752 bytes arrived
  not_created,  // writing: the new file could not be created
  not_written,  // writing: the bytes or the close failed; the old file stays
  too_large,    // reading: more than FONT_FILE_MAX_BYTES, decompressed or not
  not_a_font,   // reading: no font of a known kind, and not 752 bytes
  not_8x8,      // reading: a font whose glyphs are of another size
  damaged,      // reading: a known kind whose contents do not hold together
};

// Reads the file into font, only when all 752 bytes arrived; anything else
// leaves font as it was.
FontFileResult font_file_read(const char* name, uint8_t font[FONT_BYTES]);
// Packs the canvas into font_data, once the new file exists, and writes it.
FontFileResult font_file_write(const char* name);
int16_t font_file_exists(const char* name);  // 1 when the file can be opened for reading

// The largest font file the extras open, decompressed.
inline constexpr size_t FONT_FILE_MAX_BYTES = size_t{1} << 20;

// Which file a font came from, as the history keeps it: serial tells files
// apart (0: none, the built-in font), kind and compressed name its format.
struct FontOrigin {
  uint32_t serial = 0;
  FontKind kind = FontKind::pixor;
  bool compressed = false;
  char name[FONT_NAME_BYTES] = {};  // the file's, as it was opened or written
};

// A font file as the extras hold it: its decompressed bytes (every byte the
// editor does not show is kept from there), its format and where each canvas
// cell's glyph lies in it. The buffers come from font_file_alloc.
struct FontFile {
  uint8_t* bytes = nullptr;   // the file, decompressed
  uint8_t* spare = nullptr;   // the next file being read or written; trades places with bytes
  uint8_t* packed = nullptr;  // the file as on the disk, compressed or not
  uint8_t* work = nullptr;    // zlib's memory
  bool held = false;          // bytes hold the file of origin
  FontOrigin origin;
  size_t size = 0;
  PsfInfo psf;
  int32_t glyph_of[CANVAS_CELLS] = {};  // a PSF's glyph index of each cell's code
  bool has[CANVAS_CELLS] = {};          // the font has a glyph for the cell's code
  uint8_t twin[CANVAS_CELLS] = {};      // the next cell drawn by the same glyph (itself: none)
};

// What an open found besides its result.
struct FontFileReport {
  uint32_t width = 0, height = 0;  // not_8x8: the font's glyphs
  int missing = 0;                 // ok: codes of 0x21 to 0x7E without a glyph
};

int16_t font_file_alloc(FontFile& file);  // the buffers, from the DOS heap; 1 when given
// Reads name whole and opens it by its contents: on ok, file describes it
// (origin.serial is the caller's) and cells hold its glyphs (blank where it
// has none). Anything else leaves file and cells as they were.
FontFileResult font_file_open(const char* name, FontFile& file, uint8_t cells[CELLS_BYTES],
                              FontFileReport& report);
// The bytes a save of cells under name writes, in file's buffers: onto the
// file held (same name) in its own format, with only the bits of the cells
// marked saved that differ; else by name's ending (.PSF, .PSF.GZ, .BDF new, with
// the held font's other glyphs, anything else the 752 bytes). False when
// they do not fit.
bool font_file_encode(const char* name, FontFile& file, const uint8_t cells[CELLS_BYTES],
                      const bool saved[CANVAS_CELLS], const uint8_t*& bytes, size_t& size);
// Encodes and writes through dos_create; on ok the file written is the one held.
FontFileResult font_file_save(const char* name, FontFile& file, const uint8_t cells[CELLS_BYTES],
                              const bool saved[CANVAS_CELLS]);
