// The program's side of the page's live preview: the font on the canvas as
// the preview was last told of it, which the page copies into its export
// module for the preview's TrueType font. Owns that copy.
#include "web/web_preview.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "font/font.h"

namespace {

struct WebPreview {
  uint8_t font[FONT_BYTES] = {};
  bool told = false;
};
WebPreview preview;

EM_JS(void, page_font_changed, (), { Module["pixorFontChanged"](); });

}  // namespace

void web_preview_check() {
  if (canvas == nullptr) return;
  uint8_t font[FONT_BYTES];
  canvas_pack(font);
  if (preview.told && std::memcmp(font, preview.font, sizeof font) == 0) return;
  std::memcpy(preview.font, font, sizeof font);
  preview.told = true;
  page_font_changed();
}

// The font the page was last told of (FONT_BYTES), or null before the first.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_canvas_font() {
  return preview.told ? preview.font : nullptr;
}
