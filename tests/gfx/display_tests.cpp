// The display module: entering and leaving the graphics mode, the whole-screen
// clear with its access order, the clip window setters and the text colours.
#include "gfx/display.h"

#include <gtest/gtest.h>

#include "gfx/text.h"
#include "gfx_test_helpers.h"

namespace {

TEST(gr_clear_screen, zeroes_the_visible_planes_one_write_per_byte) {
  struct Case {
    bool in_800x600;
    uint64_t bytes;
  };
  // The visible size is bytes per line times rows: 80 * 480 = 38400 and 100 * 600 = 60000.
  for (const Case c : {Case{false, 38400}, Case{true, 60000}}) {
    start_screen(c.in_800x600);
    paint_noise();
    // Offsets past the visible area keep their contents.
    vga_outw(VGA_SEQ_PORT, vga_register_word(SEQ_MAP_MASK, VGA_ALL_PLANES));
    // This marks the first byte after the visible area in all four planes.
    vga_write(static_cast<uint16_t>(c.bytes), 0x5A);
    // Painting and marking have used the counters too, so they start again from zero just before
    // the clear.
    vga_counters_reset();
    const auto log = accesses_of(gr_clear_screen);
    EXPECT_EQ(vga_write_count(), c.bytes);
    EXPECT_EQ(vga_read_count(), 2u);
    ASSERT_GE(log.size(), 11u);
    // These words select write mode 3, enable set/reset on all planes, and set colour 0, plain
    // replace and a full bit mask.
    const uint16_t setup[] = {0x0305, 0x0F01, 0x0000, 0x0003, 0xFF08};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(log[i].kind, VgaAccessKind::port_write);
      EXPECT_EQ(log[i].value, setup[i]) << i;
    }
    // The write of 0xFF in mode 3 turns the first 8 pixels to colour 0 in all planes at once.
    // 0x0105 then switches to write mode 1, and the second read loads the latches with those
    // zeros.
    EXPECT_EQ(log[5].kind, VgaAccessKind::read);
    EXPECT_EQ(log[5].address, 0);
    EXPECT_EQ(log[6].kind, VgaAccessKind::write);
    EXPECT_EQ(log[6].address, 0);
    EXPECT_EQ(log[6].value, 0xFF);
    EXPECT_EQ(log[7].value, 0x0105);
    EXPECT_EQ(log[8].kind, VgaAccessKind::read);
    EXPECT_EQ(log[8].address, 0);
    // In write mode 1 each write copies the latches to all planes and ignores the data byte. Entry
    // 9 goes to address 1, since address 0 is already clear, so the writes add up to one per byte.
    for (size_t i = 9; i < log.size(); ++i) {
      ASSERT_EQ(log[i].kind, VgaAccessKind::write);
      ASSERT_EQ(log[i].address, i - 8);
    }
    for (int p = 0; p < VGA_PLANES; ++p) {
      for (uint64_t o = 0; o < c.bytes; ++o) ASSERT_EQ(vga_plane(p)[o], 0) << p << " " << o;
      EXPECT_EQ(vga_plane(p)[c.bytes], 0x5A);
    }
    // The clear returns with write mode 1 still set, so code that draws next cannot count on
    // another mode.
    EXPECT_EQ(vga_gc_register(GC_GRAPHICS_MODE), VGA_WRITE_MODE_1);
  }
}

// The flag use_800x600 is both request and result: a refused request ends in mode 0x12 with the
// flag back at 0 and the limits of 640 x 480.
TEST(gr_init, sets_mode_12h_and_falls_back_from_a_refused_800x600) {
  struct Case {
    bool want_800x600;
    bool refused;
    uint8_t mode;
    int16_t max_x, max_y, bytes;
  };
  for (const Case c :
       {Case{false, false, 0x12, 639, 479, 80}, Case{true, false, 0x6A, 799, 599, 100},
        Case{true, true, 0x12, 639, 479, 80}}) {
    host_install(nullptr);
    vga_reset();
    display_reset_state();
    vga_refuse_800x600(c.refused);
    display.use_800x600 = c.want_800x600;
    // Both windows get unusual values, so it shows which edges gr_init replaces and which it
    // leaves alone.
    display.clip = {3, 4, 100, 200};
    display.saved_clip = {5, 6, 300, 400};
    gr_init();
    EXPECT_EQ(display.saved_video_mode, VGA_MODE_TEXT);
    EXPECT_EQ(bios_get_mode(), c.mode);
    EXPECT_EQ(gr_max_x(), c.max_x);
    EXPECT_EQ(gr_max_y(), c.max_y);
    EXPECT_EQ(display.bytes_per_line, c.bytes);
    EXPECT_EQ(display.use_800x600, c.mode == 0x6A ? 1 : 0);
    // 800 x 600 moves only the right and bottom edges of both windows.
    const bool wide = c.mode == 0x6A;
    EXPECT_EQ(display.clip.x0, 3);
    EXPECT_EQ(display.clip.y0, 4);
    EXPECT_EQ(display.clip.x1, wide ? 799 : 100);
    EXPECT_EQ(display.clip.y1, wide ? 599 : 200);
    EXPECT_EQ(display.saved_clip.x0, 5);
    EXPECT_EQ(display.saved_clip.x1, wide ? 799 : 300);
    EXPECT_EQ(display.saved_clip.y1, wide ? 599 : 400);
  }
  // The full window must follow the current mode instead of a fixed 640 x 480.
  start_screen(true);
  gr_clip_full();
  EXPECT_EQ(display.clip.x1, 799);
  EXPECT_EQ(display.clip.y1, 599);
}

TEST(gr_close, clears_the_screen_and_puts_back_the_saved_mode) {
  start_screen();
  gr_fill_box(0, 0, 639, 479, 14, 0);
  gr_close();
  EXPECT_EQ(bios_get_mode(), VGA_MODE_TEXT);
  // The machine is now in a graphics mode before gr_init runs. The saved mode must be this one and
  // not the text mode left from the first start.
  bios_video_set_mode(VGA_MODE_640X480);
  gr_init();
  EXPECT_EQ(display.saved_video_mode, VGA_MODE_640X480)
      << "a second gr_init saves the mode it finds";
}

// A bad edge is not moved to the nearest valid one: left and top fall back to 0, right and bottom
// to the last column or row. So 700 for the left edge gives 0, not 639.
TEST(gr_set_clip_left, replaces_bad_edges_by_fixed_values) {
  struct Case {
    void (*set)(int16_t);
    int16_t (*get)();
    int16_t value, expected;
  };
  // Right and bottom may equal the opposite edge but not lie before it: with x0 = 10, a right edge
  // of 10 is kept and 9 becomes 639.
  const Case cases[] = {
      {gr_set_clip_left, gr_get_clip_left, 700, 0},
      {gr_set_clip_left, gr_get_clip_left, -1, 0},
      {gr_set_clip_left, gr_get_clip_left, 639, 639},
      {gr_set_clip_top, gr_get_clip_top, 480, 0},
      {gr_set_clip_top, gr_get_clip_top, 479, 479},
      {gr_set_clip_right, gr_get_clip_right, -5, 639},
      {gr_set_clip_right, gr_get_clip_right, 9, 639},
      {gr_set_clip_right, gr_get_clip_right, 10, 10},
      {gr_set_clip_right, gr_get_clip_right, 640, 639},
      {gr_set_clip_bottom, gr_get_clip_bottom, 19, 479},
      {gr_set_clip_bottom, gr_get_clip_bottom, 20, 20},
      {gr_set_clip_bottom, gr_get_clip_bottom, 480, 479},
  };
  for (const Case& c : cases) {
    start_screen();
    display.clip = {0, 0, 639, 479};
    // The right and bottom cases run with x0 = 10 and y0 = 20, so x0 - 1 is a bad value.
    if (c.set == gr_set_clip_right || c.set == gr_set_clip_bottom)
      display.clip = {10, 20, 639, 479};
    c.set(c.value);
    EXPECT_EQ(c.get(), c.expected) << "value " << c.value;
  }
}

// There is a single place for the saved window, not a stack, so each gr_clip_full needs its own
// restore before the next one.
TEST(gr_clip_full, saves_one_window_only) {
  start_screen();
  display.clip = {10, 20, 30, 40};
  gr_clip_full();
  EXPECT_EQ(display.clip.x0, 0);
  EXPECT_EQ(display.clip.x1, 639);
  EXPECT_EQ(display.clip.y1, 479);
  gr_clip_restore();
  EXPECT_EQ(display.clip.x0, 10);
  EXPECT_EQ(display.clip.y1, 40);
  gr_clip_full();
  // The second call saves the window as it is now, already the full screen, and overwrites 10, 20,
  // 30, 40. The restore can then only bring back the full screen.
  gr_clip_full();
  gr_clip_restore();
  EXPECT_EQ(display.clip.x0, 0);
  EXPECT_EQ(display.clip.y0, 0);
  EXPECT_EQ(display.clip.x1, 639);
  EXPECT_EQ(display.clip.y1, 479);
}

TEST(gr_set_color, keeps_the_low_byte_and_the_adapter_the_low_nibble) {
  start_screen();
  gr_set_color(0x10F);
  EXPECT_EQ(gr_get_color(), 0x0F);
  gr_set_color(0x1F);
  // The stored colour keeps its upper nibble, although a pixel has only four planes and so shows
  // colour 15 for 0x1F.
  EXPECT_EQ(gr_get_color(), 0x1F);
  gr_putc(0, 0, 0x7F, GR_REPLACE);
  EXPECT_EQ(vga_pixel(0, 1), 15);
  // The setter returns the value it has stored, 0x23, and not the argument.
  EXPECT_EQ(gr_set_bkcolor(0x123), 0x23);
  EXPECT_EQ(gr_get_bkcolor(), 0x23);
}

}  // namespace
