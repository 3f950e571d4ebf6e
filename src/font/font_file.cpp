// The 752-byte font file: reading it aside and taking it only whole, and
// writing it through dos_create, whose new file replaces the old one only once
// it was written and closed whole. Keeps no state; reports, never shows, errors.
#include "font/font_file.h"

#include <cstring>

#include "font/font.h"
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
