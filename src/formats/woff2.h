// WOFF2, the compressed form of a TrueType font that browsers load, through
// Debian's WOFF2 encoder (libwoff2enc). The encoder is reached through two
// function pointers so that a program can load the library only when it
// writes a WOFF2: linking it costs every start of a program a third more.
#pragma once
#include <cstddef>
#include <cstdint>

struct Woff2Encoder {
  size_t (*max_size)(const uint8_t* ttf, size_t size) = nullptr;
  bool (*convert)(const uint8_t* ttf, size_t size, uint8_t* out, size_t* out_size) = nullptr;
};
// The encoder's library and its two functions' symbols, for a program that
// loads them at run time.
inline constexpr const char* WOFF2_MAX_SIZE_SYMBOL = "_ZN5woff222MaxWOFF2CompressedSizeEPKhm";
inline constexpr const char* WOFF2_CONVERT_SYMBOL = "_ZN5woff217ConvertTTFToWOFF2EPKhmPhPm";

// The most bytes the WOFF2 of a font of `size` bytes can take.
size_t woff2_max_bytes(const Woff2Encoder& encoder, const uint8_t* ttf, size_t size);
// The font's WOFF2 written into out, Brotli at its best quality (the same font
// always gives the same bytes): its size, or 0 when the font could not be
// compressed or capacity is below woff2_max_bytes. The encoder allocates as it
// works and reports each font's sizes on stderr.
size_t woff2_write(const Woff2Encoder& encoder, const uint8_t* ttf, size_t size, uint8_t* out,
                   size_t capacity);
