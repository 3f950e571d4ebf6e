// gzip compression of whole buffers, as console fonts are kept, through zlib.
// zlib's own memory comes from the caller's work area, so nothing is allocated.
#pragma once
#include "formats/glyphs.h"

// Enough for inflate and for deflate at its defaults (zlib.h gives the sums).
inline constexpr size_t GZIP_WORK_BYTES = 320 * 1024;

bool gzip_is(const uint8_t* data, size_t size);
// Decompresses every member of a gzip file into out; false when the data is
// damaged, or larger than capacity decompressed ("too large").
bool gzip_inflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error);
// One gzip member of data at the best compression, with no name and no time
// in its header, so the same bytes always give the same file; false when it
// does not fit capacity.
bool gzip_deflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t& out_size,
                  uint8_t* work, size_t work_bytes, FormatError& error);
