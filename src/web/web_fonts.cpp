// The program's side of the page's file list and live preview: the format of
// each file in the drive and its unpacked contents (which the page hands the
// export module), and a TrueType font of the canvas for the preview. Owns the
// buffers these use, all obtained once at start-up.
#include "web/web_fonts.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "font/font.h"
#include "formats/glyphs.h"
#include "formats/gzip.h"
#include "formats/kind.h"
#include "formats/sfnt.h"
#include "formats/truetype.h"

namespace {

// The largest file the page takes in (page.js's MAX_UPLOAD_BYTES), and the
// largest it unpacks.
constexpr size_t FILE_BYTES = 1024 * 1024;
constexpr const char* PREVIEW_NAME = "Pixor preview";

struct WebFonts {
  uint8_t input[FILE_BYTES] = {};  // the file the page put in
  uint8_t plain[FILE_BYTES] = {};  // a gzip-compressed one unpacked
  uint8_t work[GZIP_WORK_BYTES] = {};
  const uint8_t* contents = nullptr;  // the input or its unpacked bytes, after web_file_unpack
  char kind[32] = "";
  FormatError error;
  uint8_t previewed[FONT_BYTES] = {};  // the font the preview was last told of
  bool preview_told = false;
  GlyphSet glyphs;
  uint8_t preview[TTF_MAX_BYTES] = {};
};
WebFonts state;

EM_JS(void, page_font_changed, (), { Module["pixorFontChanged"](); });

}  // namespace

void web_preview_check() {
  if (canvas == nullptr) return;
  uint8_t font[FONT_BYTES];
  canvas_pack(font);
  if (state.preview_told && std::memcmp(font, state.previewed, sizeof font) == 0) return;
  std::memcpy(state.previewed, font, sizeof font);
  state.preview_told = true;
  page_font_changed();
}

// The buffer the page copies a file of size bytes into, or null when it is
// larger than the page takes.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_file_input(size_t size) {
  return size <= sizeof state.input ? state.input : nullptr;
}

// The contents of the file in the input buffer, unpacked when they are
// gzip-compressed, in web_file_contents: their size; web_file_contents is
// null, and web_file_error says why, when they cannot be unpacked.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_file_unpack(size_t size) {
  state.contents = state.input;
  if (!gzip_is(state.input, size)) return size;
  state.contents = state.plain;
  size_t plain_size = 0;
  if (!gzip_inflate(state.input, size, state.plain, sizeof state.plain, plain_size, state.work,
                    sizeof state.work, state.error)) {
    state.contents = nullptr;
    return 0;
  }
  return plain_size;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_file_contents() { return state.contents; }
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_file_error() { return state.error.text; }

// The format of the file in the input buffer ("PSF 1", "BDF, gzip"...), or
// "" when it is no font the editor opens.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_file_kind(size_t size) {
  const size_t plain_size = web_file_unpack(size);
  const FontKind kind =
      state.contents != nullptr ? font_kind(state.contents, plain_size) : FontKind::unknown;
  if (kind == FontKind::unknown) return "";
  std::snprintf(state.kind, sizeof state.kind, "%s%s", font_kind_name(kind),
                state.contents == state.plain ? ", gzip" : "");
  return state.kind;
}

// A TrueType font of the glyphs on the canvas, in web_preview_output: its size.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_preview_font() {
  if (canvas == nullptr) return 0;
  uint8_t font[FONT_BYTES];
  canvas_pack(font);
  state.glyphs = GlyphSet{};
  if (!glyphs_from_pixor(font, sizeof font, state.glyphs, state.error)) return 0;
  SfntOptions options;  // at pixorfont's default baseline, as the exports have it
  options.name = PREVIEW_NAME;
  return ttf_write(state.glyphs, options, state.preview, sizeof state.preview);
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_preview_output() { return state.preview; }
