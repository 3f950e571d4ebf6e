// Monochrome bitmaps: row shifting, drawing at and beyond the screen edges and the
// clip window, the width limit, XOR drawing, and the five transforms.
#include "gfx/bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_test_helpers.h"

namespace {

// A bitmap from rows of '#' (set) and '.' (clear).
std::vector<uint8_t> bitmap_of(const std::vector<std::string>& rows) {
  // A bitmap starts with its width and height, each as 16 bits with the low byte first, and the
  // rows follow from the top. The first string sets the width, so the others must be at least as
  // long.
  const int w = static_cast<int>(rows.at(0).size());
  const int h = static_cast<int>(rows.size());
  // Rows are padded to whole bytes: a width of 3 takes 1 byte and a width of 9 takes 2.
  const int n = (w + 7) / 8;
  std::vector<uint8_t> b(4 + h * n, 0);
  b[0] = static_cast<uint8_t>(w);
  b[1] = static_cast<uint8_t>(w >> 8);
  b[2] = static_cast<uint8_t>(h);
  b[3] = static_cast<uint8_t>(h >> 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Bit 7 is the leftmost pixel, so x = 9 sets 0x40 in the row's second byte.
      if (rows[y][x] == '#') b[4 + y * n + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

// A 16 x 16 bitmap whose row y has column c set where c == y or c == 15 - y or c == 0.
std::vector<uint8_t> marked_16x16() {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) {
    std::string row(16, '.');
    // The two diagonals alone would look the same when mirrored; the line in column 0 tells left
    // from right.
    row[0] = row[y] = row[15 - y] = '#';
    rows.push_back(row);
  }
  return bitmap_of(rows);
}

// The row is treated as one long bit string. With s = 1, FF 81 becomes 7F C0 80: the last bit of
// each byte moves to the top of the next, and the extra byte catches what falls out of the row.
TEST(shift_row, moves_the_row_s_pixels_right_into_n_plus_1_bytes) {
  struct Case {
    std::vector<uint8_t> source;
    int16_t s;
    std::vector<uint8_t> work;
  };
  const Case cases[] = {
      {{0xFF, 0x81}, 0, {0xFF, 0x81, 0x00}},
      {{0xFF, 0x81}, 1, {0x7F, 0xC0, 0x80}},
      {{0xFF, 0x81}, 7, {0x01, 0xFF, 0x02}},
      {{0xA5}, 4, {0x0A, 0x50}},
  };
  for (const Case& c : cases) {
    // The buffer starts out as 0xEE, so each of the n + 1 bytes must really be written, even the
    // zero one at s = 0. One more byte at the end shows a write beyond them.
    std::vector<uint8_t> work(c.work.size() + 1, 0xEE);
    shift_row(c.source.data(), work.data(), static_cast<int16_t>(c.source.size()), c.s);
    EXPECT_EQ(std::vector<uint8_t>(work.begin(), work.end() - 1), c.work) << "s " << c.s;
    EXPECT_EQ(work.back(), 0xEE);
  }
}

// At x = 6 the three pixels straddle two bytes, so the top row ### gives 0x03 and 0x80. At x = 5
// they fit in one byte as 0x07, and the empty second byte from the shift must not be written. Row
// y = 1 starts at offset 80.
TEST(gr_put_bitmap, draws_the_set_bits_transparently_with_one_write_per_byte) {
  struct Case {
    int16_t x;
    const char* picture;  // x 4 to 9, y 0 to 4
    std::vector<std::pair<uint16_t, uint8_t>> writes;
  };
  const Case cases[] = {
      {6,
       "444444\n"
       "44EEE4\n"
       "44E4E4\n"
       "44EEE4\n"
       "......\n",
       {{80, 0x03}, {81, 0x80}, {160, 0x02}, {161, 0x80}, {240, 0x03}, {241, 0x80}}},
      // Within one byte column: one byte a row.
      {5,
       "444444\n"
       "4EEE44\n"
       "4E4E44\n"
       "4EEE44\n"
       "......\n",
       {{80, 0x07}, {160, 0x05}, {240, 0x07}}},
  };
  for (const Case& c : cases) {
    start_screen();
    // The coloured background shows that the hole in the dot is left as it was and not painted
    // black.
    gr_fill_box(0, 0, 15, 3, 4, 0);
    const auto dot = bitmap_of({"###", "#.#", "###"});
    const auto log = accesses_of([&] { gr_put_bitmap(c.x, 1, dot.data(), 14, GR_REPLACE); });
    EXPECT_EQ(picture(4, 0, 9, 4), c.picture) << c.x;
    EXPECT_EQ(memory_writes(log), c.writes) << c.x;
    // The read loads the VGA latches, and these supply the pixels that the write does not select.
    // Without it, neighbouring pixels would take stale values.
    EXPECT_TRUE(each_write_follows_its_read(log)) << c.x;
    // The low byte of each word is the register and the high byte its value: write mode 3,
    // set/reset enabled on all planes, colour 14, plain replace, full bit mask. In write mode 3
    // the data byte itself picks the pixels.
    EXPECT_EQ(port_words(log, VGA_GC_PORT),
              (std::vector<uint16_t>{0x0305, 0x0F01, 0x0E00, 0x0003, 0xFF08}))
        << c.x;
  }
}

// Every screen pixel is checked, so a part that wraps to the opposite edge or the next line would
// be noticed too.
TEST(gr_put_bitmap, clips_at_the_screen_edges_exactly) {
  struct Case {
    int16_t x, y;
    int first_col, first_row;  // the bitmap's first column and row on the screen
    int screen_x, screen_y;    // where they land
    int cols, rows;
  };
  for (const Case c : {Case{-7, 0, 7, 0, 0, 0, 9, 16}, Case{0, -7, 0, 7, 0, 0, 16, 9},
                       Case{633, 10, 0, 0, 633, 10, 7, 16}, Case{-7, -7, 7, 7, 0, 0, 9, 9},
                       Case{100, 470, 0, 0, 100, 470, 16, 10}}) {
    start_screen();
    const auto sprite = marked_16x16();
    gr_put_bitmap(c.x, c.y, sprite.data(), 15, GR_REPLACE);
    int lit = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Screen positions are turned back into bitmap columns and rows. With x = -7, screen
        // column 0 shows bitmap column 7.
        const int bx = x - c.x, by = y - c.y;
        const bool inside = bx >= 0 && bx < 16 && by >= 0 && by < 16;
        const bool set = inside && (bx == 0 || bx == by || bx == 15 - by);
        ASSERT_EQ(vga_pixel(x, y), set ? 15 : 0) << c.x << "," << c.y << ": " << x << "," << y;
        lit += set;
      }
    }
    // This guards the test data: a case placed wholly off the screen would otherwise pass without
    // checking a single set pixel.
    EXPECT_GT(lit, 0);
  }
}

TEST(gr_put_bitmap, clips_by_whole_bytes_at_the_clip_window) {
  start_screen();
  // The window covers x 3 to 12 and y 2 to 3. Those columns lie in bytes 0 and 1, so x 0 to 15 is
  // drawn, while the rows are cut exactly.
  display.clip = {3, 2, 12, 3};
  const auto bar = bitmap_of({"################", "################", "################",
                              "################", "################"});
  gr_put_bitmap(0, 0, bar.data(), 15, GR_REPLACE);
  EXPECT_EQ(picture(0, 0, 17, 4),
            "..................\n"
            "..................\n"
            "FFFFFFFFFFFFFFFF..\n"
            "FFFFFFFFFFFFFFFF..\n"
            "..................\n")
      << "rows exactly, columns by the bytes that hold x 3 and x 12";
  // Pixel 13 shares byte 1 with the window's right edge at 12, yet the bitmap is rejected as a
  // whole, before any register is touched.
  const auto log = accesses_of([&] { gr_put_bitmap(13, 0, bar.data(), 15, GR_REPLACE); });
  EXPECT_TRUE(log.empty()) << "a bitmap left of nothing in the window draws nothing";
}

TEST(gr_put_bitmap, draws_widths_up_to_2040) {
  struct Case {
    int width;
    size_t writes;
  };
  // 2040 pixels make 255 bytes a row and are still drawn; 2041 would need 256 and draw nothing.
  // From x = -700 the bitmap reaches past the right edge, so the visible line takes all 80 bytes.
  for (const Case c : {Case{2040, 80}, Case{2041, 0}}) {
    start_screen();
    std::vector<uint8_t> wide(4 + 256, 0xFF);
    wide[0] = static_cast<uint8_t>(c.width);
    wide[1] = static_cast<uint8_t>(c.width >> 8);
    wide[2] = 1;
    wide[3] = 0;
    const auto log = accesses_of([&] { gr_put_bitmap(-700, 0, wide.data(), 15, GR_REPLACE); });
    EXPECT_EQ(memory_writes(log).size(), c.writes) << c.width;
    EXPECT_EQ(vga_pixel(639, 0), c.writes ? 15 : 0);
  }
}

// The position cuts off 7 columns on the left and leaves 9 rows at the bottom, so clipping must be
// identical in both passes. The noise makes sure that arbitrary colours come back, and the check
// in between that something was drawn at all.
TEST(gr_put_bitmap, drawn_twice_in_xor_leaves_the_screen_as_it_was) {
  start_screen();
  paint_noise();
  const auto before = screen_snapshot();
  const auto sprite = marked_16x16();
  gr_put_bitmap(-7, 471, sprite.data(), 15, GR_XOR);
  EXPECT_NE(screen_snapshot(), before);
  gr_put_bitmap(-7, 471, sprite.data(), 15, GR_XOR);
  EXPECT_EQ(screen_snapshot(), before);
}

// The source has no symmetry, so no two transforms give the same result. The quarter turns swap
// the sides from 3 x 4 to 4 x 3: clockwise, the left column read from the bottom up becomes the
// top row ..##.
TEST(bitmap_transforms, turn_the_3x4_example_as_listed) {
  const auto source = bitmap_of({"#..", "##.", "...", ".#."});
  struct Case {
    const char* name;
    void (*transform)(const uint8_t*, uint8_t*);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"copy", bitmap_copy, {"#..", "##.", "...", ".#."}},
      {"mirror", bitmap_mirror_h, {"..#", ".##", "...", ".#."}},
      {"180", bitmap_rotate_180, {".#.", "...", ".##", "..#"}},
      {"cw", bitmap_rotate_cw, {"..##", "#.#.", "...."}},
      {"ccw", bitmap_rotate_ccw, {"....", ".#.#", "##.."}},
  };
  for (const Case& c : cases) {
    const auto expected = bitmap_of(c.expected);
    // The comparison includes the 4-byte header, so width and height must be right as well as the
    // pixels. The extra 0xEE byte must survive.
    std::vector<uint8_t> result(expected.size() + 1, 0xEE);
    c.transform(source.data(), result.data());
    EXPECT_EQ(std::vector<uint8_t>(result.begin(), result.end() - 1), expected) << c.name;
    EXPECT_EQ(result.back(), 0xEE) << c.name << " writes past its result";
  }
}

TEST(bitmap_mirror_h, reverses_rows_whose_width_is_a_multiple_of_8) {
  // Widths 16 and 8 fill their bytes, so reversing needs no shift afterwards. Width 11 leaves 5
  // padding bits, which must end up at the right and be 0, because whole bytes are compared. The
  // solid second row shows whether the row step is right.
  for (const std::string& row :
       {std::string("#......#.##....."), std::string("##.#...."), std::string("#.........#")}) {
    const auto source = bitmap_of({row, std::string(row.size(), '#')});
    const auto expected =
        bitmap_of({std::string(row.rbegin(), row.rend()), std::string(row.size(), '#')});
    std::vector<uint8_t> result(expected.size());
    bitmap_mirror_h(source.data(), result.data());
    EXPECT_EQ(result, expected) << row;
  }
}

}  // namespace
