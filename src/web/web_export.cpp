// The page's export module: the fonts the file list offers for download, the
// bytes pixorfont's export writes for the same file. A program of its own
// (pixor_export.js), which the page loads at the first download, so that
// libpng and the font writers are not fetched and compiled before Pixor's
// screen. Owns the buffers it uses, all obtained once at start-up.
#include <emscripten.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "formats/bdf.h"
#include "formats/glyphs.h"
#include "formats/kind.h"
#include "formats/otb.h"
#include "formats/psf.h"
#include "formats/sfnt.h"
#include "formats/sheet.h"
#include "formats/text_forms.h"
#include "formats/truetype.h"

namespace {

// The largest file the page unpacks (web_fonts.cpp's).
constexpr size_t FILE_BYTES = 1024 * 1024;
// Above the largest export: a TrueType font of TTF_MAX_BYTES.
constexpr size_t EXPORT_BYTES = 256 * 1024;
static_assert(TTF_MAX_BYTES <= EXPORT_BYTES && OTB_MAX_BYTES <= EXPORT_BYTES);

// The PNG font sheet as pixorfont writes it, at one pixel per font pixel.
constexpr int SHEET_WIDTH = SHEET_COLUMNS * 8;
constexpr int SHEET_HEIGHT = SHEET_ROWS * 8;

// TrueType and OTB fonts named as pixorfont names them: the printable ASCII of
// the file name's stem, or this.
constexpr const char* UNNAMED = "Untitled";
constexpr int STEM_BYTES = 64;  // a drive file's name is at most 63 characters

struct WebExport {
  uint8_t input[FILE_BYTES] = {};  // the file's contents the page put in, unpacked
  uint8_t output[EXPORT_BYTES] = {};
  uint8_t sheet[SHEET_WIDTH * SHEET_HEIGHT] = {};
  GlyphSet glyphs;
  FormatError error;
};
WebExport state;

// The glyphs of the fonts the editor opens, read as pixorfont reads them.
bool read_glyphs(size_t size) {
  state.glyphs = GlyphSet{};
  switch (font_kind(state.input, size)) {
    case FontKind::pixor: return glyphs_from_pixor(state.input, size, state.glyphs, state.error);
    case FontKind::psf1:
    case FontKind::psf2: return psf_read(state.input, size, state.glyphs, state.error);
    case FontKind::bdf: return bdf_read(state.input, size, state.glyphs, state.error);
    case FontKind::unknown: break;
  }
  return format_fail(state.error, "not a font the page exports (Pixor, PSF or BDF)");
}

// The file name without its extensions, as pixorfont names fonts after it.
void file_stem(const char* file_name, char stem[STEM_BYTES]) {
  std::snprintf(stem, STEM_BYTES, "%s", file_name);
  char* dot = std::strchr(stem, '.');
  if (dot != nullptr && dot != stem) *dot = '\0';
}

SfntOptions sfnt_options(const char* stem, char family[SFNT_NAME_MAX + 1]) {
  int length = 0;
  for (const char* c = stem; *c != '\0' && length < SFNT_NAME_MAX; ++c) {
    if (*c >= ' ' && *c <= '~') family[length++] = *c;
  }
  family[length] = '\0';
  SfntOptions options;  // at pixorfont's default baseline
  options.name = length > 0 ? family : UNNAMED;
  return options;
}

size_t write_ttf(const char* stem, uint8_t* out, size_t capacity) {
  char family[SFNT_NAME_MAX + 1];
  return ttf_write(state.glyphs, sfnt_options(stem, family), out, capacity);
}

size_t write_otb(const char* stem, uint8_t* out, size_t capacity) {
  char family[SFNT_NAME_MAX + 1];
  return otb_write(state.glyphs, sfnt_options(stem, family), out, capacity);
}

size_t write_psf2(const char*, uint8_t* out, size_t capacity) {
  return psf2_write(state.glyphs, out, capacity);
}

size_t write_bdf(const char* stem, uint8_t* out, size_t capacity) {
  return bdf_write(state.glyphs, stem, out, capacity);
}

size_t write_c(const char* stem, uint8_t* out, size_t capacity) {
  return c_header_write(state.glyphs, stem, false, out, capacity);
}

// The sheet through libpng's simplified writer, as pixorfont writes it (the
// writer keeps its own state while it runs).
size_t write_png(const char*, uint8_t* out, size_t capacity) {
  std::memset(state.sheet, 0, sizeof state.sheet);
  sheet_draw(state.glyphs, 1, state.sheet);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = SHEET_WIDTH;
  image.height = SHEET_HEIGHT;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = capacity;
  if (!png_image_write_to_memory(&image, out, &size, 0, state.sheet, 0, nullptr)) return 0;
  return size;
}

// The exports, by the names pixorfont's --format gives them.
struct WebFormat {
  const char* name;
  size_t (*write)(const char* stem, uint8_t* out, size_t capacity);
};
const WebFormat FORMATS[] = {
    {"ttf", write_ttf}, {"otb", write_otb}, {"psf2", write_psf2},
    {"bdf", write_bdf}, {"png", write_png}, {"c", write_c},
};

}  // namespace

// The buffer the page copies a file's unpacked contents of size bytes into,
// or null when they are larger than the page unpacks.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_export_input(size_t size) {
  return size <= sizeof state.input ? state.input : nullptr;
}

// The file in the input buffer, named file_name, exported as format: the export's size in
// web_export_output, or 0 with the reason in web_export_error.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_export(size_t size, const char* format,
                                                  const char* file_name) {
  const WebFormat* chosen = nullptr;
  for (const WebFormat& f : FORMATS) {
    if (std::strcmp(f.name, format) == 0) chosen = &f;
  }
  if (chosen == nullptr) {
    format_fail(state.error, "no export named %s", format);
    return 0;
  }
  if (!read_glyphs(size)) return 0;
  char stem[STEM_BYTES];
  file_stem(file_name, stem);
  const size_t written = chosen->write(stem, state.output, sizeof state.output);
  if (written == 0 || written > sizeof state.output) {
    format_fail(state.error, "could not be encoded");
    return 0;
  }
  return written;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_export_output() { return state.output; }
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_export_error() { return state.error.text; }
