// The drawing primitives: the shared set-up's port words, the bytes and masks each
// primitive writes (every write after a read of its byte), clipping, the functions,
// XOR rectangles, whole-byte boxes, Cohen-Sutherland clipping and dashed lines.
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "gfx_test_helpers.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
using Pixels = std::set<std::pair<int, int>>;

// The lit pixels of the screen's top left 64 x 64 corner.
Pixels lit_pixels() {
  Pixels lit;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Any colour but 0 counts as lit, and nothing past x or y 63 is looked at, so a case
      // compared with this set has to keep its pixels inside the corner.
      if (vga_pixel(x, y)) lit.emplace(x, y);
    }
  }
  return lit;
}

// Each word carries the register index in its low byte and the data in its high byte: 0x0C00 puts
// colour 0x0C in register 0, and 0x1803 puts the XOR function in register 3. The count of 5 shows
// that the set-up touches no display memory.
TEST(gr_draw_setup, writes_mode_3_set_reset_colour_function_and_bit_mask_in_order) {
  start_screen();
  const auto log = accesses_of([] { gr_draw_setup(0x0C, GR_XOR); });
  EXPECT_EQ(port_words(log, VGA_GC_PORT),
            (std::vector<uint16_t>{0x0305, 0x0F01, 0x0C00, 0x1803, 0xFF08}));
  EXPECT_EQ(log.size(), 5u);
}

TEST(gr_hline, writes_end_masks_and_whole_bytes_and_clips) {
  struct Case {
    int16_t x0, x1, y;
    int16_t result;
    Writes writes;
  };
  Writes full_row;
  // Row 10 begins at byte 10 x 80 = 800.
  for (uint16_t b = 0; b < 80; ++b) full_row.emplace_back(800 + b, 0xFF);
  // The bytes written are pixel masks with bit 7 leftmost, so colour 9 does not show in them. For
  // 3..10, pixels 3 to 7 give 0x1F in byte 0 and pixels 8 to 10 give 0xE0 in byte 1; the same ends
  // in reverse give the same writes. For -20..20 on row 2 the left end is cut to 0, which leaves
  // two whole bytes from 160 and 0xF8 for pixels 16 to 20.
  const Case cases[] = {
      {5, 6, 0, 1, {{0, 0x06}}},
      {3, 10, 0, 1, {{0, 0x1F}, {1, 0xE0}}},
      {10, 3, 0, 1, {{0, 0x1F}, {1, 0xE0}}},
      {7, 24, 1, 1, {{80, 0x01}, {81, 0xFF}, {82, 0xFF}, {83, 0x80}}},
      {-20, 20, 2, 1, {{160, 0xFF}, {161, 0xFF}, {162, 0xF8}}},
      {0, 639, 10, 1, full_row},
      {630, 700, 0, 1, {{78, 0x03}, {79, 0xFF}}},
      {-20, -1, 0, 0, {}},
      {640, 700, 0, 0, {}},
      {0, 10, -1, 0, {}},
      {0, 10, 480, 0, {}},
  };
  for (const Case& c : cases) {
    start_screen();
    int16_t result = 0;
    const auto log = accesses_of([&] { result = gr_hline(c.x0, c.x1, c.y, 9, GR_REPLACE); });
    EXPECT_EQ(result, c.result) << c.x0 << ".." << c.x1;
    EXPECT_EQ(memory_writes(log), c.writes) << c.x0 << ".." << c.x1;
    EXPECT_TRUE(each_write_follows_its_read(log));
    // The log holds port writes too, so a rejection has to come before any register is set.
    if (c.result == 0) {
      EXPECT_TRUE(log.empty()) << "a rejected line touches nothing";
    }
  }
}

// The window's edges are inclusive: columns 12 to 20 give nine lit pixels, and row 7 is the first
// one below it. Colour 0x1A has a bit above the four planes, and masking leaves 0xA.
TEST(gr_hline, honours_the_clip_window_and_masks_the_colour) {
  start_screen();
  display.clip = {12, 5, 20, 6};
  EXPECT_EQ(gr_hline(0, 30, 5, 0x1A, GR_REPLACE), 1);
  EXPECT_EQ(gr_hline(0, 30, 7, 10, GR_REPLACE), 0);
  EXPECT_EQ(picture(10, 5, 22, 5), "..AAAAAAAAA..\n");
}

// The ends come bottom first, 10 then 0, yet the rows are written downwards and cut to 2..4.
// Column 9 is bit 0x40 of byte 1, so the offsets are 2 x 80 + 1 = 161 and then 80 more per row. Of
// the rejected calls, one has rows 5 to 9 below the window and the other has column 640 past its
// right edge.
TEST(gr_vline, writes_one_mask_per_row_top_to_bottom_within_the_clip_window) {
  start_screen();
  display.clip = {0, 2, 639, 4};
  const auto log = accesses_of([] { EXPECT_EQ(gr_vline(9, 10, 0, 3, GR_REPLACE), 1); });
  EXPECT_EQ(memory_writes(log), (Writes{{161, 0x40}, {241, 0x40}, {321, 0x40}}));
  EXPECT_TRUE(each_write_follows_its_read(log));
  EXPECT_EQ(gr_vline(9, 5, 9, 3, GR_REPLACE), 0);
  EXPECT_EQ(gr_vline(640, 0, 4, 3, GR_REPLACE), 0);
}

TEST(gr_pixel, combines_with_the_screen_by_each_function) {
  struct Case {
    DrawFunction function;
    int expected;  // drawing colour 0b1010 over 0b0110
  };
  // Bit by bit, 1010 over 0110 gives 0010 for AND, 1110 for OR and 1100 for XOR. Columns 8, 10 and
  // 11 share a byte with the drawn column 9 and must stay 6, which checks the bit mask as well.
  for (const Case c :
       {Case{GR_REPLACE, 0xA}, Case{GR_AND, 0x2}, Case{GR_OR, 0xE}, Case{GR_XOR, 0xC}}) {
    start_screen();
    gr_fill_box(0, 0, 15, 0, 6, 0);
    EXPECT_EQ(gr_pixel(9, 0, 0xA, c.function), 1);
    EXPECT_EQ(picture(7, 0, 11, 0), std::string("66") + "0123456789ABCDEF"[c.expected] + "66\n");
  }
  start_screen();
  // The edges belong to the window, so (10, 10) is drawn, while x 4 and y 11 are one pixel
  // outside.
  display.clip = {5, 5, 10, 10};
  EXPECT_EQ(gr_pixel(4, 5, 1, GR_REPLACE), 0);
  EXPECT_EQ(gr_pixel(5, 11, 1, GR_REPLACE), 0);
  EXPECT_EQ(gr_pixel(10, 10, 1, GR_REPLACE), 1);
  EXPECT_EQ(vga_pixel(10, 10), 1);
}

// Colour 3 over 5 gives 6 along the sides, and drawing again gives 6 xor 3 = 5, the old colour.
// The corners stay 5, as they would if both sides hit them and the second hit cancelled the first.
TEST(gr_rectangle, in_xor_keeps_corners_and_undoes_itself) {
  start_screen();
  gr_fill_box(0, 0, 31, 15, 5, 0);
  const auto before = screen_snapshot();
  EXPECT_EQ(gr_rectangle(10, 8, 2, 2, 3, GR_XOR), 1);
  EXPECT_EQ(picture(1, 1, 11, 9),
            "55555555555\n"
            "55666666655\n"
            "56555555565\n"
            "56555555565\n"
            "56555555565\n"
            "56555555565\n"
            "56555555565\n"
            "55666666655\n"
            "55555555555\n");
  gr_rectangle(10, 8, 2, 2, 3, GR_XOR);
  EXPECT_EQ(screen_snapshot(), before);
  gr_rectangle(4, 4, 4, 4, 3, GR_XOR);
  EXPECT_EQ(screen_snapshot(), before) << "a 1 x 1 XOR rectangle changes nothing";
  // Columns 4 and 8 are the ends and keep 5; columns 5 to 7 turn to 6.
  gr_rectangle(4, 4, 8, 4, 3, GR_XOR);
  EXPECT_EQ(picture(3, 4, 9, 4), "5566655\n") << "one pixel high keeps its ends";
  EXPECT_EQ(gr_rectangle(700, 500, 800, 600, 3, GR_XOR), 0);
}

TEST(gr_fill_box, fills_whole_bytes_and_draws_nothing_partly_off_screen) {
  start_screen();
  // The window is set far from the box, so a fill that obeyed it would leave row 0 blank.
  display.clip = {100, 100, 110, 110};
  gr_fill_box(12, 0, 3, 0, 7, 0);
  EXPECT_EQ(picture(0, 0, 17, 1), "7777777777777777..\n..................\n")
      << "the clip window is ignored, x widens to 0..15";
  const auto before = screen_snapshot();
  // Each box passes one screen edge by a single pixel, and it is dropped whole instead of being
  // cut to fit.
  for (const Rect r :
       {Rect{0, 0, 640, 10}, Rect{0, -1, 10, 10}, Rect{-1, 0, 10, 10}, Rect{0, 0, 10, 480}}) {
    const auto log = accesses_of([&] { gr_fill_box(r.x0, r.y0, r.x1, r.y1, 7, 0); });
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(screen_snapshot(), before);
  // Both 1 and GR_XOR select XOR in the last argument. 7 xor 0xF is 8 across byte 0, while column
  // 8 keeps 7. The second fill brings the 7s back, so the next mode starts from the same row.
  for (uint16_t xor_mode : {uint16_t{1}, GR_XOR}) {
    gr_fill_box(0, 0, 7, 0, 0xF, xor_mode);
    EXPECT_EQ(picture(0, 0, 8, 0), "888888887\n");
    gr_fill_box(0, 0, 7, 0, 0xF, xor_mode);
  }
  // 80 bytes x 480 rows make 38400 writes, one for each byte of the screen.
  const auto log = accesses_of([] { gr_fill_box(0, 0, 639, 479, 1, 0); });
  EXPECT_EQ(memory_writes(log).size(), 38400u);
  EXPECT_TRUE(each_write_follows_its_read(log));
}

// A point on the window's edge is inside, so (10, 40) and (30, 20) give 0, while x 9, x 31, y 19
// and y 41 are the first values outside. A point past two edges carries both bits.
TEST(clip_outcode, names_left_or_right_and_above_or_below) {
  const Rect window = {10, 20, 30, 40};
  struct Case {
    int16_t x, y;
    uint16_t code;
  };
  for (const Case c :
       {Case{20, 30, 0}, Case{9, 30, OUT_LEFT}, Case{31, 30, OUT_RIGHT}, Case{20, 19, OUT_ABOVE},
        Case{20, 41, OUT_BELOW}, Case{0, 0, OUT_LEFT | OUT_ABOVE},
        Case{99, 99, OUT_RIGHT | OUT_BELOW}, Case{10, 40, 0}, Case{30, 20, 0}}) {
    EXPECT_EQ(clip_outcode(c.x, c.y, window), c.code) << c.x << "," << c.y;
  }
}

TEST(clip_line, cuts_segments_to_the_window) {
  const Rect screen = {0, 0, 639, 479};
  struct Case {
    Rect in;
    int16_t result;
    Rect out;
  };
  // Ends that are both past the same edge are rejected, as with x -10 and -1, both left of 0. From
  // (-1000, 0) to (1000, 400) the line gains one row in five columns, so it meets column 0 at row
  // 200 and column 639 at 327.8, expected as 328. The full-range diagonal spans 65535 columns,
  // more than an int16_t difference can hold.
  const Case cases[] = {
      {{5, 5, 20, 20}, 1, {5, 5, 20, 20}},
      {{-10, 5, 10, 5}, 1, {0, 5, 10, 5}},
      {{10, 5, -10, 5}, 1, {0, 5, 10, 5}},  // the outside point becomes P0
      {{-10, -10, -1, 100}, 0, {}},
      {{-10, -10, 700, -1}, 0, {}},
      // Both ends outside: the far end is cut last, so it ends up as P0.
      {{-1000, 0, 1000, 400}, 1, {639, 328, 0, 200}},
      {{100, -100, 300, 100}, 1, {200, 0, 300, 100}},
      {{-32768, -32768, 32767, 32767}, 1, {479, 479, 0, 0}},
  };
  for (const Case& c : cases) {
    // clip_line changes its arguments in place, so each case works on copies.
    int16_t x0 = c.in.x0, y0 = c.in.y0, x1 = c.in.x1, y1 = c.in.y1;
    EXPECT_EQ(clip_line(x0, y0, x1, y1, screen), c.result);
    // The coordinates of a rejected line are not compared; the blank out of such a case is only a
    // filler.
    if (c.result == 0) continue;
    EXPECT_EQ(x0, c.out.x0) << c.in.x0 << "," << c.in.y0;
    EXPECT_EQ(y0, c.out.y0) << c.in.x0 << "," << c.in.y0;
    EXPECT_EQ(x1, c.out.x1) << c.in.x0 << "," << c.in.y0;
    EXPECT_EQ(y1, c.out.y1) << c.in.x0 << "," << c.in.y0;
  }
}

TEST(clip_line, forms_products_that_overflow_32_bits_exactly) {
  // The line y = x - 300 from far off the screen: (600 + 32468) x 65235 exceeds 2^31.
  int16_t x0 = -32468, y0 = -32768, x1 = 32767, y1 = 32467;
  // The width is 32767 + 32468 = 65235, so the product is 2,157,190,980, while a signed 32-bit
  // value ends at 2,147,483,647. A wrapped product would turn negative and move the cut to a wrong
  // row. The expected ends lie on the line: 600 - 300 = 300 and 639 - 300 = 339.
  EXPECT_EQ(clip_line(x0, y0, x1, y1, Rect{600, 0, 639, 479}), 1);
  EXPECT_EQ((std::vector<int16_t>{x0, y0, x1, y1}), (std::vector<int16_t>{639, 339, 600, 300}));
}

TEST(gr_line, draws_bresenham_pixels_with_the_dash_pattern) {
  struct Case {
    int16_t x0, y0, x1, y1, dashed;
    Pixels expected;
  };
  // Along a row or column the dashes run three pixels on and three off, with the first run
  // shortened to two: 0 and 1, then 5 to 7. On the diagonal they run two on and two off after a
  // single first pixel. The case from x -10 lights the same columns as the one from 0, so the
  // pattern starts at the clipped end, not at the caller's point.
  const Case cases[] = {
      {0,
       0,
       10,
       0,
       0,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
      {0, 0, 10, 0, 1, {{0, 0}, {1, 0}, {5, 0}, {6, 0}, {7, 0}}},
      {10, 10, 0, 0, 1, {{0, 0}, {3, 3}, {4, 4}, {7, 7}, {8, 8}}},
      {3, 3, 3, 3, 0, {{3, 3}}},
      {-10, 5, 10, 5, 1, {{0, 5}, {1, 5}, {5, 5}, {6, 5}, {7, 5}}},
      {8, 0, 5, 3, 0, {{8, 0}, {7, 1}, {6, 2}, {5, 3}}},  // y-major leftwards over a byte edge
      {6, 0, 9, 6, 0, {{6, 0}, {6, 1}, {7, 2}, {7, 3}, {8, 4}, {8, 5}, {9, 6}}},
      {0, 3, 6, 0, 0, {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 0}}},  // x-major rising
      {0, 0, 0, 9, 1, {{0, 0}, {0, 1}, {0, 5}, {0, 6}, {0, 7}}},
  };
  for (const Case& c : cases) {
    start_screen();
    int16_t result = 0;
    const auto log =
        accesses_of([&] { result = gr_line(c.x0, c.y0, c.x1, c.y1, 14, GR_REPLACE, c.dashed); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lit_pixels(), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_TRUE(each_write_follows_its_read(log));
  }
}

TEST(gr_line, writes_every_pixel_even_in_the_gaps_and_rejects_lines_outside) {
  start_screen();
  const auto log = accesses_of([] { gr_line(0, 0, 10, 0, 14, GR_REPLACE, 1); });
  // Eleven pixels take eleven writes although they share two bytes. The third, at x 2, falls in
  // the first gap: its mask of 0x00 lets the latches put byte 0 back unchanged.
  EXPECT_EQ(memory_writes(log).size(), 11u);
  EXPECT_EQ(memory_writes(log)[2], (std::pair<uint16_t, uint8_t>{0, 0x00}));
  display.clip = {100, 100, 200, 200};
  const auto outside = accesses_of([] { EXPECT_EQ(gr_line(0, 0, 50, 99, 14, GR_REPLACE, 0), 0); });
  EXPECT_TRUE(outside.empty());
}

// The planes, latches and access counts a drawing leaves.
struct DrawnState {
  std::vector<uint8_t> planes;
  uint32_t latches;
  uint64_t reads, writes, port_writes;
  // Equality takes in the access counts, so a span that leaves the right picture but is counted
  // differently still fails.
  bool operator==(const DrawnState&) const = default;
};

DrawnState drawn_state() {
  DrawnState s{{}, vga_latches(), vga_read_count(), vga_write_count(), vga_port_write_count()};
  for (int p = 0; p < VGA_PLANES; ++p) {
    s.planes.insert(s.planes.end(), vga_plane(p), vga_plane(p) + VGA_PLANE_BYTES);
  }
  return s;
}

// A striped screen in several colours, so every function has pixels to combine with.
DrawnState draw_on_stripes(const std::function<void()>& draw, bool recorded) {
  start_screen();
  // Each stripe is four rows deep with two blank rows below it. The last one covers 474 to 477; a
  // box running past row 479 would not be drawn at all.
  for (int16_t y = 0; y < 480; y += 6) {
    gr_fill_box(static_cast<int16_t>(y % 40), y, 639, static_cast<int16_t>(y + 3), y % 16, 0);
  }
  // From here the counts cover draw alone, not the stripes.
  vga_counters_reset();
  // The returned log is thrown away: what matters is that recording is on while draw runs.
  if (recorded) {
    accesses_of(draw);
  } else {
    draw();
  }
  return drawn_state();
}

// A record takes the accesses one by one; without one the library's spans go to the
// adapter whole. Both must leave the same planes, latches and counts after each call.
TEST(drawing_spans, leave_the_planes_and_latches_of_their_accesses_one_by_one) {
  // The tables and the block are static because the lambdas below capture nothing.
  static const uint8_t pointer[4 + 32] = {
      16,   0,    16,   0,    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFE, 0x01, 0x00, 0x01, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
  };
  static const uint8_t dot[] = {3, 0, 3, 0, 0xE0, 0xE0, 0xE0};
  // The size must follow the gr_get_image call below: rows 40 to 52 are 13, and x 20 to 259
  // touches bytes 2 to 32, which is 31. With four planes and the 6-byte header there is no room to
  // spare.
  static uint8_t block[6 + 4 * 13 * 31];  // 13 rows of bytes 2 to 32
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"hlines",
       [] {
         // The four calls cover a line over many bytes, one within a single byte, one cut at the
         // left edge and one with partial bytes at both ends.
         gr_hline(3, 630, 10, 12, GR_REPLACE);
         gr_hline(5, 6, 11, 9, GR_XOR);
         gr_hline(-20, 300, 12, 3, GR_AND);
         gr_hline(17, 200, 13, 5, GR_OR);
       }},
      {"vlines and pixels",
       [] {
         gr_vline(77, 2, 400, 10, GR_REPLACE);
         gr_vline(78, 470, 30, 15, GR_XOR);
         gr_pixel(639, 479, 6, GR_OR);
       }},
      {"boxes",
       [] {
         gr_fill_box(3, 50, 612, 300, 9, 0);
         gr_fill_box(100, 20, 107, 479, 15, GR_XOR);
       }},
      {"rectangles and lines",
       [] {
         gr_rectangle(10, 10, 300, 200, 12, GR_XOR);
         gr_line(0, 0, 639, 479, 14, GR_REPLACE, 1);
         gr_line(600, 5, 20, 30, 7, GR_XOR, 0);
       }},
      {"text",
       [] {
         gr_set_color(11);
         gr_puts(3, 100, "Spans \xC1 of text", GR_XOR);
         gr_puts(8, 120, "and cells", GR_REPLACE);
         gr_erase_cell(41, 120);
       }},
      {"bitmaps",
       [] {
         // The first two positions reach over the screen's edges. Columns 45 and 46 start at bits
         // 5 and 6 of a byte, so the same shape is shifted differently.
         gr_put_bitmap(-7, -7, pointer, 15, GR_XOR);
         gr_put_bitmap(633, 300, pointer, 15, GR_XOR);
         gr_put_bitmap(45, 61, dot, 14, GR_REPLACE);
         gr_put_bitmap(46, 65, dot, 0, GR_REPLACE);
       }},
      {"screen blocks",
       [] {
         // The scroll moves rows 30 to 79 down by 10, so the band overlaps its own destination.
         gr_get_image(20, 40, 259, 52, block);
         gr_put_image(300, 200, block);
         gr_scroll(0, 30, 103, 79, 40);
       }},
      {"a narrow clip window",
       [] {
         // The window is set inside the drawing because draw_on_stripes calls start_screen first,
         // which resets the display state.
         display.clip = {3, 5, 100, 90};
         gr_put_bitmap(0, 0, pointer, 13, GR_XOR);
         gr_hline(0, 639, 50, 2, GR_REPLACE);
         gr_puts(0, 60, "clipped cells", GR_OR);
       }},
  };
  for (const auto& [what, draw] : cases) {
    // Both runs rebuild the screen from the start, so no case depends on the one before it.
    const DrawnState one_by_one = draw_on_stripes(draw, true);
    EXPECT_TRUE(draw_on_stripes(draw, false) == one_by_one) << what;
  }
}

}  // namespace
