// Text output: the built-in font's contents, the 9-row cell with its top bar, the
// clip bounds of a cell, byte-straddling rows, transparency, erasing, and the four
// string drawers.
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx_test_helpers.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

// A glyph is eight bytes, top row first, so code 0x41 starts at byte 0x41 x 8 = 520. The code has
// to be below BUILTIN_GLYPHS, as nothing here checks it.
Glyph glyph(int code) {
  Glyph rows{};
  for (int r = 0; r < 8; ++r) rows[r] = builtin_font[code * 8 + r];
  return rows;
}

TEST(builtin_font, holds_the_listed_glyphs) {
  struct Case {
    int code;
    Glyph rows;
  };
  const Case samples[] = {
      {0x01, {0x06, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC0, 0x00}},
      {0x03, {0x10, 0x38, 0x7C, 0xFE, 0x38, 0x38, 0x38, 0x38}},
      {0x0C, {0x00, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02}},
      {0x25, {0x00, 0xE2, 0xA4, 0xE8, 0x10, 0x2E, 0x4A, 0x8E}},
      {0x3B, {0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x08, 0x10}},
      {0x41, {0x00, 0x38, 0x44, 0x82, 0x82, 0xFE, 0x82, 0x82}},
      {0x6C, {0x00, 0x18, 0x24, 0x24, 0x24, 0x28, 0x30, 0xCE}},
      {0x7E, {0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0x7F, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : samples) EXPECT_EQ(glyph(c.code), c.rows) << std::hex << c.code;
  for (int code = 0; code < BUILTIN_GLYPHS; ++code) {
    const Glyph g = glyph(code);
    const bool blank = g == Glyph{};
    // Code 0 and codes 0x0D to 0x20 must be blank, and every other code in the table must have at
    // least one lit pixel.
    if (code == 0 || (code >= 0x0D && code <= 0x20)) {
      EXPECT_TRUE(blank) << std::hex << code;
    } else {
      EXPECT_FALSE(blank) << std::hex << code;
    }
    if (code >= 0x21 && code <= 0x7E) {
      EXPECT_EQ(g[0] != 0, code == 0x3B)
          << "only the semicolon uses glyph row 0: " << std::hex << code;
    }
  }
}

// A cell is 8 columns by 9 rows, and one more of each must lie inside the window. At x 631 it
// covers 631 to 638 and 639 is spare; x 632 is refused although its last column would be 639.
// Likewise y 470 ends at 478, and in the box 92 and 91 are the last good positions. A drawn cell
// makes 9 rows x 2 bytes = 18 writes.
TEST(gr_putc, draws_a_cell_only_where_it_fits_with_a_spare_column_and_row) {
  struct Case {
    Rect window;
    int16_t x, y;
    bool drawn;
  };
  const Rect screen = {0, 0, 639, 479};
  const Rect box = {16, 16, 100, 100};
  const Case cases[] = {
      {screen, 631, 0, true},  {screen, 632, 0, false}, {screen, 0, 470, true},
      {screen, 0, 471, false}, {screen, -1, 0, false},  {screen, 0, -1, false},
      {box, 16, 16, true},     {box, 15, 16, false},    {box, 16, 15, false},
      {box, 92, 91, true},     {box, 93, 16, false},    {box, 16, 92, false},
  };
  for (const Case& c : cases) {
    start_screen();
    display.clip = c.window;
    const auto log = accesses_of([&] { gr_putc(c.x, c.y, 0x7F, GR_REPLACE); });
    EXPECT_EQ(memory_writes(log).size(), c.drawn ? 18u : 0u) << c.x << "," << c.y;
    EXPECT_TRUE(each_write_follows_its_read(log));
  }
}

// At x 3 each glyph byte is shifted right by 3, and the bits that fall out go to the top of the
// next byte. Cell row 0 is the bar, so glyph row 3 is on screen row 5, at offset 400: 0x82 becomes
// 0x10 there and 0x40 in byte 401. Writes come in pairs per row, so that row holds entries 8 and
// 9.
TEST(gr_putc, shifts_rows_across_two_bytes_and_keeps_the_pixels_around) {
  start_screen();
  gr_fill_box(0, 0, 15, 12, 2, 0);
  gr_set_color(15);
  const auto log = accesses_of([] { gr_putc(3, 1, 0x41, GR_REPLACE); });
  EXPECT_EQ(picture(0, 0, 15, 12),
            "2222222222222222\n"
            "2222222222222222\n"
            "2222222222222222\n"
            "22222FFF22222222\n"
            "2222F222F2222222\n"
            "222F22222F222222\n"
            "222F22222F222222\n"
            "222FFFFFFF222222\n"
            "222F22222F222222\n"
            "222F22222F222222\n"
            "2222222222222222\n"
            "2222222222222222\n"
            "2222222222222222\n");
  const auto writes = memory_writes(log);
  ASSERT_EQ(writes.size(), 18u);
  EXPECT_EQ(writes[2], (std::pair<uint16_t, uint8_t>{160, 0x00}));
  EXPECT_EQ(writes[4], (std::pair<uint16_t, uint8_t>{240, 0x07}));
  EXPECT_EQ(writes[5], (std::pair<uint16_t, uint8_t>{241, 0x00}));
  EXPECT_EQ(writes[8], (std::pair<uint16_t, uint8_t>{400, 0x10}));
  EXPECT_EQ(writes[9], (std::pair<uint16_t, uint8_t>{401, 0x40}));
  EXPECT_EQ(port_words(log, VGA_GC_PORT),
            (std::vector<uint16_t>{0x0305, 0x0F01, 0x0F00, 0x0003, 0xFF08}));
}

// 0xC1 is 0x41 with bit 7 set: the glyph is the same and the bit lights all eight pixels of the
// cell's top row. At x 8 nothing spills into byte 2, yet it is still written, so the count stays
// 18 wherever the cell starts.
TEST(gr_putc, draws_a_top_bar_for_codes_with_bit_7_and_writes_the_second_byte_when_aligned) {
  start_screen();
  gr_set_color(14);
  const auto log = accesses_of([] { gr_putc(8, 0, 0xC1, GR_REPLACE); });
  EXPECT_EQ(picture(7, 0, 16, 3),
            ".EEEEEEEE.\n"
            "..........\n"
            "...EEE....\n"
            "..E...E...\n");
  const auto writes = memory_writes(log);
  ASSERT_EQ(writes.size(), 18u);
  EXPECT_EQ(writes[1], (std::pair<uint16_t, uint8_t>{2, 0x00})) << "the byte after gets mask 0";
}

// Clear glyph bits leave the 6s alone instead of painting a background. Row 1 holds the empty
// glyph row 0, and row 2 holds 0x38, which changes the third to fifth columns.
TEST(gr_putc, is_transparent_and_undone_by_a_second_xor) {
  start_screen();
  gr_fill_box(0, 0, 15, 9, 6, 0);
  gr_set_color(3);
  const auto before = screen_snapshot();
  gr_putc(2, 0, 0x41, GR_XOR);
  EXPECT_EQ(picture(2, 1, 9, 2), "66666666\n66555666\n") << "6 xor 3 is 5";
  gr_putc(2, 0, 0x41, GR_XOR);
  EXPECT_EQ(screen_snapshot(), before);
}

// The cell at (9, 10) has its bar row on 10, and that row is not erased; rows 11 to 18 take colour
// 3 in columns 9 to 16. The drawing colour must still be 12 afterwards, so a caller need not set
// it again.
TEST(gr_erase_cell, paints_the_glyph_rows_in_the_background_colour) {
  start_screen();
  gr_fill_box(0, 0, 23, 19, 5, 0);
  gr_set_bkcolor(3);
  gr_set_color(12);
  gr_erase_cell(9, 10);
  EXPECT_EQ(gr_get_color(), 12);
  EXPECT_EQ(picture(8, 9, 17, 19),
            "5555555555\n"
            "5555555555\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5333333335\n"
            "5555555555\n");
}

TEST(gr_puts, draws_each_byte_eight_pixels_further_right) {
  start_screen();
  gr_set_color(15);
  // An empty string must not even set a register.
  const auto empty = accesses_of([] { gr_puts(0, 0, "", GR_REPLACE); });
  EXPECT_TRUE(empty.empty());
  // The cells start at 616, 624 and 632. The last is skipped by the fit rule while the first two
  // stay drawn, so a string is cut by whole cells.
  gr_puts(616, 0, "\x7F\xC1\x7F", GR_REPLACE);  // the third cell, at x 632, does not fit
  EXPECT_EQ(picture(616, 0, 639, 2),
            "........FFFFFFFF........\n"
            "FFFFFFFF................\n"
            "FFFFFFFF..FFF...........\n");
}

// A cell is nine rows high but the step is eight, so the second cell's bar row falls on row 8, the
// last glyph row of the first. Bit 7 of 0xC1 is dropped, and with mask 0 in the bar row the first
// glyph's last row survives.
TEST(gr_puts_vertical, stacks_cells_8_rows_apart_without_top_bars) {
  start_screen();
  gr_set_color(15);
  gr_puts_vertical(0, 0, "\xC1\x41", GR_REPLACE);
  EXPECT_EQ(picture(0, 0, 7, 16),
            "........\n"
            "........\n"
            "..FFF...\n"
            ".F...F..\n"
            "F.....F.\n"
            "F.....F.\n"
            "FFFFFFF.\n"
            "F.....F.\n"
            "F.....F.\n"  // the second cell's empty top row keeps this row
            "........\n"
            "..FFF...\n"
            ".F...F..\n"
            "F.....F.\n"
            "F.....F.\n"
            "FFFFFFF.\n"
            "F.....F.\n"
            "F.....F.\n");
}

TEST(gr_putps, draws_the_counted_bytes_and_the_vertical_form_drops_the_bar) {
  start_screen();
  gr_set_color(15);
  // The count of 0 comes first, so the 0x7F after it must not be drawn.
  const uint8_t none[] = {0, 0x7F};
  const auto empty = accesses_of([&] { gr_putps(0, 0, none, GR_REPLACE); });
  EXPECT_TRUE(empty.empty());
  // The first byte is the count: three cells are drawn and the fourth byte, which would appear at
  // x 24, is not. A 0 inside the data does not end the string, and bit 7 of 0xFF gives the third
  // cell its bar.
  const uint8_t counted[] = {3, 0x7F, 0x00, 0xFF, 0x7F};
  const auto log = accesses_of([&] { gr_putps(0, 0, counted, GR_REPLACE); });
  EXPECT_EQ(memory_writes(log).size(), 3u * 18u) << "the 0 byte is drawn as a blank cell";
  EXPECT_EQ(picture(0, 0, 31, 1),
            "................FFFFFFFF........\n"
            "FFFFFFFF........FFFFFFFF........\n");
  start_screen();
  const uint8_t vertical[] = {2, 0xFF, 0x7F};
  gr_putps_vertical(0, 0, vertical, GR_REPLACE);
  EXPECT_EQ(vga_pixel(0, 0), 0) << "no bar";
  // Both glyphs are solid, so they fill rows 1 to 8 and 9 to 16 without a gap. Row 8 would show a
  // hole if the second cell's top row cleared what it covers.
  for (int y = 1; y <= 16; ++y) EXPECT_EQ(vga_pixel(0, y), 15) << y;
  EXPECT_EQ(vga_pixel(0, 17), 0);
}

}  // namespace
