// Compresses a TrueType font into WOFF2 through the encoder's two functions;
// their types are checked here against the library's own header.
#include "formats/woff2.h"

#include <cstring>

#include <woff2/encode.h>

// Each compiles only when the library declares a function of the pointer's type.
static_assert(
    sizeof(static_cast<decltype(Woff2Encoder::max_size)>(&woff2::MaxWOFF2CompressedSize)));
static_assert(sizeof(static_cast<decltype(Woff2Encoder::convert)>(&woff2::ConvertTTFToWOFF2)));

size_t woff2_max_bytes(const Woff2Encoder& encoder, const uint8_t* ttf, size_t size) {
  return encoder.max_size(ttf, size);
}

size_t woff2_write(const Woff2Encoder& encoder, const uint8_t* ttf, size_t size, uint8_t* out,
                   size_t capacity) {
  // The encoder would report a short buffer on stderr, so it never gets one.
  if (capacity < woff2_max_bytes(encoder, ttf, size)) return 0;
  // The encoder leaves the padding after its last table as the buffer held
  // it; a cleared buffer makes the same font give the same bytes every time.
  std::memset(out, 0, capacity);
  size_t written = capacity;
  return encoder.convert(ttf, size, out, &written) ? written : 0;
}
