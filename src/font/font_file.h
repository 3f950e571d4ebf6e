// The font file: font_data's 752 bytes, raw, read whole or not at all and
// written so that a failed save leaves the old file as it was.
#pragma once
#include <cstdint>

#include "font/font.h"

enum class FontFileResult : int16_t {
  ok,
  not_opened,   // reading: no such file, or it cannot be opened
  short_read,   // reading: fewer than 752 bytes arrived
  not_created,  // writing: the new file could not be created
  not_written,  // writing: the bytes or the close failed; the old file stays
};

// Reads the file into font, only when all 752 bytes arrived; anything else
// leaves font as it was.
FontFileResult font_file_read(const char* name, uint8_t font[FONT_BYTES]);
// Packs the canvas into font_data, once the new file exists, and writes it.
FontFileResult font_file_write(const char* name);
int16_t font_file_exists(const char* name);  // 1 when the file can be opened for reading
