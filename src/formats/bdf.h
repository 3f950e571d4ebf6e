// Glyph Bitmap Distribution Format (BDF) fonts, as X11 and many tools use
// them. A font's glyphs up to 8 x 8 sit in Pixor's 8 x 8 cell with the font's
// bounding box in its bottom left corner, so that every glyph keeps its place
// on the font's baseline.
#pragma once
#include "formats/glyphs.h"

// The font as its header gives it: FONTBOUNDINGBOX, and where the glyphs start.
struct BdfFont {
  int box_w = 0, box_h = 0, box_x = 0, box_y = 0;
  size_t glyphs_at = 0;
};

// One glyph of the file: its ENCODING and BBX, and where its lines are, so
// that a glyph can be rewritten with every other byte of the file left as it is.
struct BdfGlyph {
  int encoding = -1;
  int w = 0, h = 0, x = 0, y = 0;       // BBX, the font's box when the glyph has none
  size_t start = 0;                     // the STARTCHAR line
  size_t bbx_start = 0, bbx_next = 0;   // the BBX line and the byte after it; 0, 0: none
  size_t bitmap_start = 0;              // the BITMAP line
  size_t rows_start = 0, rows_end = 0;  // the bitmap's rows, up to the ENDCHAR line
  size_t next = 0;                      // the byte after the ENDCHAR line
  const char* line_break = "\n";        // the one its BITMAP line ends with
};

enum class BdfStep : uint8_t { glyph, end, failed };

bool bdf_is(const uint8_t* data, size_t size);
// Reads the header; refuses a font box larger than 8 x 8.
bool bdf_parse_font(const uint8_t* data, size_t size, BdfFont& font, FormatError& error);
// The glyph at or after pos (start at font.glyphs_at), moving pos past it.
BdfStep bdf_next_glyph(const uint8_t* data, size_t size, const BdfFont& font, size_t& pos,
                       BdfGlyph& glyph, FormatError& error);
// The glyph's dots in the 8 x 8 cell; false when its box leaves the cell or
// its rows are malformed.
bool bdf_glyph_rows(const uint8_t* data, const BdfFont& font, const BdfGlyph& glyph,
                    uint8_t rows[8], FormatError& error);

// Takes the glyphs of ENCODING 0..255.
bool bdf_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error);
// The file again with the glyphs of the codes marked in `changed` drawn as in
// `glyphs`: only their BBX and bitmap lines change, and the BBX only where the
// dots leave it (it grows to hold them). 0 when data is no font bdf_read takes.
size_t bdf_rewrite(const uint8_t* data, size_t size, const GlyphSet& glyphs,
                   const bool changed[256], uint8_t* out, size_t capacity);
// A new font of the glyphs the set has and a blank space; `name` goes on its
// FONT line with every byte that is not printable ASCII as '_'.
size_t bdf_write(const GlyphSet& glyphs, const char* name, uint8_t* out, size_t capacity);
