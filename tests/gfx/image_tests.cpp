// Screen blocks: the header and plane layout of a saved block, the whole-screen
// checks, the plane passes of a restore with its Map Mask words, and band moves
// with their cleared rows.
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "gfx/draw.h"
#include "gfx/text.h"
#include "gfx_test_helpers.h"

namespace {

// The corners come in reverse and x widens from 3..12 to 0..15, so the header says 16 wide, 10
// high and 4 planes. A plane takes 2 bytes x 10 rows = 20, and the block 6 + 4 x 20 = 86. The
// pixel at (9, 12) is in row 2, byte 1, bit 0x40, so it lands at 6 + 20 + 5 = 31 for plane 1 and
// 20 bytes later for plane 2. The port words set mode 0 once, then select planes 0 to 3 for
// reading.
TEST(gr_get_image, saves_whole_bytes_plane_after_plane_behind_a_header) {
  start_screen();
  gr_pixel(0, 10, 0x1, GR_REPLACE);   // plane 0, first byte of the first row
  gr_pixel(15, 19, 0x8, GR_REPLACE);  // plane 3, last byte of the last row
  gr_pixel(9, 12, 0x6, GR_REPLACE);   // planes 1 and 2
  std::vector<uint8_t> block(100, 0xEE);
  const auto log = accesses_of([&] { gr_get_image(12, 19, 3, 10, block.data()); });
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
            (std::vector<uint8_t>{16, 0, 10, 0, 4, 0}));
  EXPECT_EQ(block[6 + 0], 0x80);
  EXPECT_EQ(block[6 + 20 + 2 * 2 + 1], 0x40);  // plane 1, row 2, byte 1
  EXPECT_EQ(block[6 + 40 + 2 * 2 + 1], 0x40);
  EXPECT_EQ(block[6 + 60 + 19], 0x01);
  EXPECT_EQ(block[86], 0xEE) << "86 bytes in all";
  EXPECT_EQ(port_words(log, VGA_GC_PORT),
            (std::vector<uint16_t>{0x0005, 0x0004, 0x0104, 0x0204, 0x0304}));
  EXPECT_TRUE(memory_writes(log).empty());
}

// A block that is off by one pixel is refused before any port or memory access, so a caller's
// buffer keeps its old bytes and no header is written.
TEST(gr_get_image, leaves_the_destination_alone_when_off_the_screen) {
  start_screen();
  for (const Rect r :
       {Rect{0, 0, 640, 10}, Rect{-1, 0, 10, 10}, Rect{0, -1, 10, 10}, Rect{0, 0, 10, 480}}) {
    std::vector<uint8_t> block(64, 0xEE);
    const auto log = accesses_of([&] { gr_get_image(r.x0, r.y0, r.x1, r.y1, block.data()); });
    EXPECT_EQ(block, std::vector<uint8_t>(64, 0xEE));
    EXPECT_TRUE(log.empty());
  }
}

TEST(gr_put_image, restores_a_saved_rectangle_exactly) {
  start_screen();
  paint_noise();
  const auto before = screen_snapshot();
  // 104 pixels are 13 bytes, and rows 20 to 79 are 60, so the four planes need 3,120 bytes after
  // the header.
  std::vector<uint8_t> block(6 + 4 * 60 * 13);
  gr_get_image(0, 20, 103, 79, block.data());  // the File menu's popup area, 3,126 bytes
  EXPECT_EQ(block[0] | block[1] << 8, 104);
  // The fill and the text damage the saved area first; otherwise a restore that did nothing would
  // pass.
  gr_fill_box(0, 0, 200, 100, 9, 1);
  gr_puts(0, 30, "PIXOR", GR_XOR);
  // X 5 rounds down to 0, the column the block was saved from.
  const auto log = accesses_of([&] { gr_put_image(5, 20, block.data()); });
  std::vector<uint8_t> after = screen_snapshot();
  for (int y = 20; y < 80; ++y) {
    for (int x = 0; x < 104; ++x)
      ASSERT_EQ(after[y * 640 + x], before[y * 640 + x]) << x << "," << y;
  }
  EXPECT_EQ(port_words(log, VGA_GC_PORT),
            (std::vector<uint16_t>{0x0005, 0x0001, 0x0000, 0x0003, 0xFF08}));
  // Pass p writes plane p and the planes above it, and the following passes correct those upper
  // planes: masks 0x0F, 0x0E, 0x0C, 0x08. The last 0x0F opens all planes again; without it, later
  // drawing would reach plane 3 alone.
  EXPECT_EQ(port_words(log, VGA_SEQ_PORT),
            (std::vector<uint16_t>{0x0F02, 0x0E02, 0x0C02, 0x0802, 0x0F02}));
  EXPECT_EQ(memory_writes(log).size(), 4u * 60 * 13);
  EXPECT_TRUE(each_write_follows_its_read(log));
  EXPECT_EQ(vga_map_mask(), VGA_ALL_PLANES);
}

TEST(gr_put_image, rounds_x_down_to_a_byte_and_skips_blocks_that_do_not_fit) {
  struct Case {
    int16_t x, y;
    int drawn_at_x;  // -1: nothing drawn
  };
  // A 16 x 1 one-plane block: 0xFF then 0x01.
  const uint8_t block[] = {16, 0, 1, 0, 1, 0, 0xFF, 0x01};
  // The block is two bytes wide. At x 632 it would need bytes 79 and 80, but a row ends at byte
  // 79; at 624 it just fits. X -1 is refused, not rounded, and row 479 is the last that holds a
  // block one row high.
  for (const Case c : {Case{13, 5, 8}, Case{632, 5, -1}, Case{624, 5, 624}, Case{-1, 5, -1},
                       Case{0, 479, 0}, Case{0, 480, -1}}) {
    start_screen();
    const auto log = accesses_of([&] { gr_put_image(c.x, c.y, block); });
    if (c.drawn_at_x < 0) {
      EXPECT_TRUE(log.empty()) << c.x << "," << c.y;
      continue;
    }
    EXPECT_EQ(picture(c.drawn_at_x, c.y, c.drawn_at_x + 15, c.y), "FFFFFFFF.......F\n")
        << "a one-plane block repeats its plane in the planes above it";
    EXPECT_EQ(vga_pixel(c.drawn_at_x - 1, c.y), 0);
  }
}

// A plane is 2 bytes x 2 rows = 4 bytes, hence 200 x 4 after the header. The picture shows plane 0
// as colour 1 at two opposite corners and plane 3 as colour 8 at the lower left. A fifth pass
// would read 0xFF bytes and add writes beyond the expected 16.
TEST(gr_put_image, makes_four_passes_at_most_whatever_the_plane_count) {
  // A 16 x 2 block that claims 200 planes (and has their bytes, all set past the fourth).
  std::vector<uint8_t> block(6 + 200 * 4, 0xFF);
  const uint8_t head[] = {16,   0,    2,    0,   200, 0, 0x80, 0x00, 0x00, 0x01,  // plane 0
                          0,    0,    0,    0,   0,   0, 0,    0,                 // planes 1 and 2
                          0x00, 0x00, 0x80, 0x00};                                // plane 3
  std::copy(std::begin(head), std::end(head), block.begin());
  start_screen();
  const auto log = accesses_of([&] { gr_put_image(8, 30, block.data()); });
  EXPECT_EQ(port_words(log, VGA_SEQ_PORT),
            (std::vector<uint16_t>{0x0F02, 0x0E02, 0x0C02, 0x0802, 0x0F02}));
  EXPECT_EQ(memory_writes(log).size(), 4u * 2 * 2);
  EXPECT_EQ(picture(8, 30, 23, 31), "1...............\n8..............1\n");
}

// One band move: rows y0 to y1 go to new_y, and the cleared rows are given inclusively. For
// 100..149 moved to 110, the band lands on 110 to 159 and rows 100 to 109 are cleared.
struct ScrollCase {
  int16_t y0, y1, new_y;
  int band_top;                     // where row y0 of the band lands
  int cleared_top, cleared_bottom;  // rows left in colour 0
};

class gr_scroll_cases : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(gr_scroll_cases, moves_the_band_to_new_y_and_clears_the_vacated_rows) {
  const ScrollCase c = GetParam();
  start_screen();
  paint_noise();
  const auto before = screen_snapshot();
  const auto log = accesses_of([&] { gr_scroll(3, c.y0, 20, c.y1, c.new_y); });
  const auto after = screen_snapshot();
  const int band_rows = c.y1 - c.y0 + 1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      int expected = before[y * 640 + x];
      // X 3 to 20 touches bytes 0 to 2, so the move covers columns 0 to 23, and all columns to the
      // right must keep the noise.
      if (x < 24) {
        if (y >= c.cleared_top && y <= c.cleared_bottom) expected = 0;
        if (y >= c.band_top && y < c.band_top + band_rows) {
          // The expected pixel comes from the picture before the move, so an overlapping copy in
          // the wrong row order fails: moving 100..149 down to 110 from the top would overwrite
          // row 110 before it was read.
          expected = before[(y - c.band_top + c.y0) * 640 + x];
        }
      }
      ASSERT_EQ(after[y * 640 + x], expected) << x << "," << y;
    }
  }
  // Each copied byte is read at the source and written at the destination, unread.
  EXPECT_EQ(log[0].value, 0x0105);
  size_t i = 1;
  // Three bytes per row make band_rows x 3 pairs. The checks hold each pair to the same column and
  // to a distance of new_y - y0 rows, without fixing which row goes first.
  for (int r = 0; r < band_rows * 3; ++r, i += 2) {
    ASSERT_EQ(log[i].kind, VgaAccessKind::read);
    ASSERT_EQ(log[i + 1].kind, VgaAccessKind::write);
    ASSERT_EQ(log[i].address % 80, log[i + 1].address % 80);
    ASSERT_EQ(static_cast<int>(log[i + 1].address / 80) - static_cast<int>(log[i].address / 80),
              c.new_y - c.y0);
  }
}

// The first two bands overlap their destination, moving down and up; the last two do not. There
// the rows between the old and new places are cleared too: 100..109 moved to 130 clears 100 to
// 129, not just its own ten rows.
INSTANTIATE_TEST_SUITE_P(bands, gr_scroll_cases,
                         ::testing::Values(ScrollCase{100, 149, 110, 110, 100, 109},
                                           ScrollCase{110, 159, 100, 100, 150, 159},
                                           ScrollCase{100, 109, 130, 130, 100, 129},
                                           ScrollCase{140, 149, 100, 100, 110, 149}));

TEST(gr_scroll, changes_nothing_when_new_y_is_the_top) {
  start_screen();
  paint_noise();
  const auto before = screen_snapshot();
  const auto log = accesses_of([] { gr_scroll(0, 100, 639, 149, 100); });
  EXPECT_TRUE(log.empty());
  // Once ordered, the band is 100..149, and a move to 149 would shift it by 49 rows. It is still
  // skipped, because the first y argument equals new_y.
  const auto reversed = accesses_of([] { gr_scroll(0, 149, 639, 100, 149); });
  EXPECT_TRUE(reversed.empty()) << "the test uses the y0 argument before ordering";
  const auto bottom_first = accesses_of([] { gr_scroll(0, 149, 639, 100, 100); });
  EXPECT_TRUE(bottom_first.empty()) << "ordered, the band's top is new_y: a distance of 0";
  EXPECT_EQ(screen_snapshot(), before);
}

}  // namespace
