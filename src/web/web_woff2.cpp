// The page's WOFF2 module: the TrueType fonts of web_export.cpp compressed
// through Debian's WOFF2 encoder, as pixorfont's WOFF2 export compresses them.
// A program of its own, loaded only when the page writes a WOFF2, since the
// encoder and Brotli's dictionary are larger than the rest of the page.
#include <emscripten.h>
#include <woff2/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/truetype.h"
#include "formats/woff2.h"

namespace {

// Above the encoder's bound for a TrueType font of TTF_MAX_BYTES: its size
// and 1 KiB. The encoder allocates its own work as it goes.
constexpr size_t OUTPUT_BYTES = TTF_MAX_BYTES + 4 * 1024;

struct WebWoff2 {
  uint8_t input[TTF_MAX_BYTES] = {};
  uint8_t output[OUTPUT_BYTES] = {};
};
WebWoff2 state;

const Woff2Encoder ENCODER = {woff2::MaxWOFF2CompressedSize, woff2::ConvertTTFToWOFF2};

}  // namespace

// The buffer the page copies a TrueType font of size bytes into, or null when
// it is larger than any the page makes.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_woff2_input(size_t size) {
  return size <= sizeof state.input ? state.input : nullptr;
}

// The font in the input buffer as a WOFF2 in web_woff2_output: its size, or 0.
// The encoder leaves the padding after the last table as the buffer had it,
// so the buffer starts clear, as a new one does in pixorfont.
extern "C" EMSCRIPTEN_KEEPALIVE size_t web_woff2(size_t size) {
  std::memset(state.output, 0, sizeof state.output);
  return woff2_write(ENCODER, state.input, size, state.output, sizeof state.output);
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_woff2_output() { return state.output; }
