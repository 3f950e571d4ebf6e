// Tells the fonts that the editor opens apart by their contents. Owns no state.
#include "formats/kind.h"

#include "formats/bdf.h"
#include "formats/psf.h"

// The signature decides, except that 752 bytes whose header is no whole font
// of that kind are a Pixor font that happens to start like one; any other
// size is that kind's, so that its reader can say what is wrong with it.
FontKind font_kind(const uint8_t* data, size_t size) {
  FormatError error;
  const bool pixor_size = size == PIXOR_FONT_BYTES;
  PsfInfo psf;
  if (psf_is(data, size) && (!pixor_size || psf_parse(data, size, psf, error)))
    return psf_version(data, size) == 2 ? FontKind::psf2 : FontKind::psf1;
  BdfFont bdf;
  if (bdf_is(data, size) && (!pixor_size || bdf_parse_font(data, size, bdf, error)))
    return FontKind::bdf;
  return pixor_size ? FontKind::pixor : FontKind::unknown;
}

const char* font_kind_name(FontKind kind) {
  switch (kind) {
    case FontKind::pixor: return "Pixor";
    case FontKind::psf1: return "PSF 1";
    case FontKind::psf2: return "PSF 2";
    case FontKind::bdf: return "BDF";
    case FontKind::unknown: break;
  }
  return "unknown";
}
