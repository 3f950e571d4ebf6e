// Packing and unpacking between font_data and the dot canvas, the default font
// and the clearing of the canvas buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "font/font.h"
#include "gfx/text.h"
#include "support/state.h"

namespace {

constexpr int FONT_AREA_BYTES = CANVAS_STRIDE * CANVAS_HEIGHT;  // 6144

// Canvas offset of dot (i, r) of the cell that holds character code n.
int dot_offset(int code, int i, int r) {
  const int j = code - 0x20;
  return (j / 16) * 1024 + (j % 16) * 8 + r * CANVAS_STRIDE + i;
}

// Whether canvas offset lies in one of the 94 cells that hold a glyph.
bool in_glyph_cell(int offset) {
  if (offset >= FONT_AREA_BYTES) return false;
  const int cell = (offset / 1024) * 16 + (offset % CANVAS_STRIDE) / 8;
  return cell != 0 && cell != 95;
}

TEST(font_to_canvas, writes_only_the_94_glyph_cells) {
  reset_font_state();
  // The canvas starts out holding 7 everywhere, so both a stray write and a
  // missing write show.
  for (const uint8_t font_byte : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(font_byte));
    std::memset(canvas, 7, CANVAS_BYTES);
    std::memset(font_data, font_byte, FONT_BYTES);
    font_to_canvas();
    int glyph_dots = 0;
    for (int offset = 0; offset < CANVAS_BYTES; ++offset) {
      if (in_glyph_cell(offset)) {
        ++glyph_dots;
        ASSERT_EQ(canvas[offset], font_byte ? 1 : 0) << "offset " << offset;
      } else {
        ASSERT_EQ(canvas[offset], 7) << "offset " << offset;
      }
    }
    EXPECT_EQ(glyph_dots, 94 * 64);
  }
}

TEST(font_to_canvas, puts_bit_7_leftmost_in_the_cell_of_the_code) {
  reset_font_state();
  font_data[0] = 0x80;                      // code 0x21, row 0, leftmost pixel
  font_data[8 * (0x30 - 0x21) + 3] = 0x01;  // code 0x30, row 3, rightmost pixel
  font_data[8 * (0x7E - 0x21) + 7] = 0x41;  // code 0x7E, row 7, pixels 1 and 7
  canvas_clear();
  font_to_canvas();
  int set = 0;
  for (int offset = 0; offset < CANVAS_BYTES; ++offset) set += canvas[offset];
  EXPECT_EQ(set, 4);
  EXPECT_EQ(canvas[8], 1);  // cell (1, 0), dot (8, 0)
  EXPECT_EQ(canvas[1024 + 3 * CANVAS_STRIDE + 7], 1);
  EXPECT_EQ(canvas[dot_offset(0x7E, 1, 7)], 1);
  EXPECT_EQ(canvas[dot_offset(0x7E, 7, 7)], 1);
  EXPECT_EQ(dot_offset(0x7E, 0, 0), 5 * 1024 + 14 * 8);
}

TEST(canvas_to_font, packs_any_nonzero_byte_as_a_set_pixel) {
  reset_font_state();
  // The row 0 of code 0x30 comes from canvas bytes 1024..1031, row 7 of code
  // 0x7E from 6128..6135.
  const uint8_t row_0x30[8] = {2, 0, 0xFF, 0, 0, 0, 0, 1};
  const uint8_t row_0x7e[8] = {0, 0x80, 0, 0, 0, 0, 3, 0};
  canvas_clear();
  std::memcpy(canvas + 1024, row_0x30, 8);
  std::memcpy(canvas + 6128, row_0x7e, 8);
  std::memset(font_data, 0x5A, FONT_BYTES);
  canvas_to_font();
  for (int k = 0; k < FONT_BYTES; ++k) {
    uint8_t expected = 0;
    if (k == 8 * (0x30 - 0x21)) expected = 0xA1;
    if (k == 8 * (0x7E - 0x21) + 7) expected = 0x42;
    EXPECT_EQ(font_data[k], expected) << "byte " << k;
  }
}

TEST(canvas_to_font, ignores_the_two_free_cells_and_the_rest_of_the_buffer) {
  reset_font_state();
  canvas_clear();
  for (int offset = 0; offset < CANVAS_BYTES; ++offset) {
    if (!in_glyph_cell(offset)) canvas[offset] = 1;
  }
  std::memset(font_data, 0xFF, FONT_BYTES);
  canvas_to_font();
  for (int k = 0; k < FONT_BYTES; ++k) EXPECT_EQ(font_data[k], 0) << "byte " << k;
}

TEST(canvas_to_font, gives_back_the_bytes_that_font_to_canvas_unpacked) {
  reset_font_state();
  for (int k = 0; k < FONT_BYTES; ++k) font_data[k] = static_cast<uint8_t>(k * 37 + 11);
  uint8_t original[FONT_BYTES];
  std::memcpy(original, font_data, FONT_BYTES);
  canvas_clear();
  font_to_canvas();
  std::memset(font_data, 0, FONT_BYTES);
  canvas_to_font();
  EXPECT_EQ(std::memcmp(font_data, original, FONT_BYTES), 0);
}

TEST(font_load_default, takes_the_builtin_glyphs_21_to_7e) {
  reset_font_state();
  font_load_default();
  EXPECT_EQ(std::memcmp(font_data, builtin_font + 264, FONT_BYTES), 0);
}

TEST(canvas_clear, clears_the_whole_buffer) {
  reset_font_state();
  std::memset(canvas, 0xFF, CANVAS_BYTES);
  canvas_clear();
  for (int offset = 0; offset < CANVAS_BYTES; ++offset) {
    ASSERT_EQ(canvas[offset], 0) << "offset " << offset;
  }
}

}  // namespace
