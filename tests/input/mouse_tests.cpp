// The mouse driver calls and set-up, the speed limits, and the pointer sprite's
// pixels and XOR pairs as they appear in video memory.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include "gfx/display.h"
#include "gfx/draw.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"

namespace {

// The host, the driver and the global mouse state outlive a single test, so each test starts here,
// directly or through fresh_screen. Without it a range, ratio or held button set by one test could
// reach the next.
void fresh_mouse() {
  host_install(nullptr);
  mouse_driver_reset();
  mouse_reset_state();
}

void fresh_screen() {
  fresh_mouse();
  vga_reset();
  display_reset_state();
  gr_init();
}

// Asks the driver itself, not the mouse state, so the tests see what a call really did to the
// driver. The y value is read because the call fills both, and is then dropped.
int16_t driver_x() {
  int16_t x = 0, y = 0;
  mouse_driver_position(x, y);
  return x;
}

int16_t driver_y() {
  int16_t x = 0, y = 0;
  mouse_driver_position(x, y);
  return y;
}

// At -1000 the arms would cover -1007 to -993, which is outside the compared area, so on_cross is
// false for every pixel.
constexpr int NO_POINTER = -1000;

// Compares the area x 0..79, y 120..199 with a crosshair centred on (px, py)
// over the given background; NO_POINTER expects the background alone.
testing::AssertionResult shows_crosshair(int px, int py, int background = 0) {
  for (int y = 120; y < 200; ++y) {
    for (int x = 0; x < 80; ++x) {
      // Two arms of 15 pixels share their centre, which makes 29 pixels in all. The centre must be
      // inverted once: a second XOR there would bring the background back.
      const bool on_cross =
          (x == px && y >= py - 7 && y <= py + 7) || (y == py && x >= px - 7 && x <= px + 7);
      // XOR with 15 flips all four colour bits: 0 becomes 15, and 9 (1001) becomes 6 (0110).
      const int expected = on_cross ? background ^ 15 : background;
      if (vga_pixel(x, y) != expected)
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                           << vga_pixel(x, y) << ", expected " << expected;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace

TEST(pointer_move, draws_a_15_pixel_cross_centred_on_the_position) {
  fresh_screen();
  pointer_move(22, 152);
  EXPECT_TRUE(shows_crosshair(22, 152));
  EXPECT_EQ(vga_pixel(22, 145), 15);
  EXPECT_EQ(vga_pixel(22, 159), 15);
  EXPECT_EQ(vga_pixel(15, 152), 15);
  EXPECT_EQ(vga_pixel(29, 152), 15);
  // pointer_get gives the top left corner of the 15 by 15 box, not the centre: 22 - 7 = 15 and 152
  // - 7 = 145.
  int16_t x = 0, y = 0;
  pointer_get(x, y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 145);
}

// The steps form one sequence, each starting from the screen and flag the step before left, so
// they can't be reordered alone. HIDE and SHOW ignore x and y; a SHOW brings the cross back at the
// last place it was moved to.
TEST(pointer_move, xor_pairs_keep_the_screen_and_the_shown_flag_in_step) {
  enum Action { MOVE, HIDE, SHOW };
  const struct {
    const char* name;
    Action action;
    int16_t x, y;
    int expect_x, expect_y;
    uint16_t shown;
    // An erase followed by a redraw at the same place leaves the same picture, so comparing pixels
    // can't reveal it; the write count can.
    bool writes;  // whether video memory is touched at all
  } steps[] = {
      {"move", MOVE, 22, 152, 22, 152, 1, true},
      {"move to the same place draws nothing", MOVE, 22, 152, 22, 152, 1, false},
      {"hide", HIDE, 0, 0, NO_POINTER, NO_POINTER, 0, true},
      {"hide again removes nothing", HIDE, 0, 0, NO_POINTER, NO_POINTER, 0, false},
      {"move to the same place while hidden draws", MOVE, 22, 152, 22, 152, 1, true},
      {"show while shown draws nothing", SHOW, 0, 0, 22, 152, 1, false},
      {"move elsewhere erases the old cross", MOVE, 40, 160, 40, 160, 1, true},
      {"hide", HIDE, 0, 0, NO_POINTER, NO_POINTER, 0, true},
      {"show", SHOW, 0, 0, 40, 160, 1, true},
      {"show again", SHOW, 0, 0, 40, 160, 1, false},
  };
  fresh_screen();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const uint64_t writes_before = vga_write_count();
    if (s.action == MOVE) pointer_move(s.x, s.y);
    if (s.action == HIDE) pointer_hide();
    if (s.action == SHOW) pointer_show();
    EXPECT_EQ(vga_write_count() != writes_before, s.writes);
    EXPECT_TRUE(shows_crosshair(s.expect_x, s.expect_y));
    EXPECT_EQ(mouse.pointer_shown, s.shown);
  }
}

TEST(pointer_move, inverts_what_lies_under_it_and_hide_puts_it_back) {
  fresh_screen();
  gr_fill_box(0, 120, 79, 199, 9, 0);
  // Checks the fill before the pointer is drawn, so a later mismatch points to the pointer and not
  // to the background.
  ASSERT_TRUE(shows_crosshair(NO_POINTER, NO_POINTER, 9));
  pointer_move(30, 170);
  EXPECT_TRUE(shows_crosshair(30, 170, 9));
  pointer_hide();
  EXPECT_TRUE(shows_crosshair(NO_POINTER, NO_POINTER, 9));
}

TEST(set_mouse_speed, limits_the_speed_to_4_through_32) {
  // Takes both sides of each limit, a value between them and the ends of int16_t.
  const struct {
    int16_t given, stored;
  } cases[] = {{3, 4}, {4, 4}, {33, 32}, {32, 32}, {-5, 4}, {20, 20}, {-32768, 4}, {32767, 32}};
  for (const auto& c : cases) {
    // Resets for each case, because {4, 4} would otherwise pass on the 4 left by {3, 4} even if
    // nothing were stored.
    fresh_mouse();
    set_mouse_speed(c.given);
    EXPECT_EQ(mouse.mouse_speed, c.stored) << c.given;
  }
}

TEST(mouse_init, centres_the_mouse_in_its_range_at_one_unit_per_mickey) {
  fresh_mouse();
  // Set beforehand so that the 0 expected below has to come from mouse_init.
  mouse.pointer_shown = 1;
  EXPECT_EQ(mouse_init(), 1);
  EXPECT_EQ(mouse.mouse_present, 1);
  EXPECT_EQ(mouse.pointer_shown, 0);
  EXPECT_EQ(driver_x(), 296);
  EXPECT_EQ(driver_y(), 96);

  // Different amounts on the two axes: 296 + 8 = 304 and 96 + 16 = 112.
  mouse_driver_motion(8, 16);
  EXPECT_EQ(driver_x(), 304);
  EXPECT_EQ(driver_y(), 112);
  // Both motions overshoot, so the position stops at the ends of the range, 0 to 639 across and 0
  // to 399 down, ends included.
  mouse_driver_motion(1000, 1000);
  EXPECT_EQ(driver_x(), 639);
  EXPECT_EQ(driver_y(), 399);
  mouse_driver_motion(-2000, -2000);
  EXPECT_EQ(driver_x(), 0);
  EXPECT_EQ(driver_y(), 0);
}

TEST(mouse_init, without_a_driver_reports_0_and_leaves_the_mouse_absent) {
  fresh_mouse();
  mouse.mouse_present = 1;
  mouse_driver_install(false);
  EXPECT_EQ(mouse_init(), 0);
  EXPECT_EQ(mouse.mouse_present, 0);
  EXPECT_EQ(mouse_reset(), 0);
}

TEST(mouse_status, reports_both_buttons_and_the_position) {
  fresh_mouse();
  ASSERT_EQ(mouse_init(), 1);
  const struct {
    bool left, right;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    mouse_driver_button(0, c.left);
    mouse_driver_button(1, c.right);
    // 9 is neither answer, so a mouse_status that left an output untouched would fail.
    uint16_t left = 9, right = 9;
    int16_t x = 0, y = 0;
    mouse_status(left, right, x, y);
    EXPECT_EQ(left, c.left ? 1 : 0);
    EXPECT_EQ(right, c.right ? 1 : 0);
    EXPECT_EQ(x, 296);
    EXPECT_EQ(y, 96);
  }
}

TEST(mouse_set_range, bounds_each_axis_with_its_own_pair) {
  fresh_mouse();
  ASSERT_EQ(mouse_init(), 1);
  // The order is least x, least y, greatest x, greatest y. All four numbers differ, so a swapped
  // pair would show.
  mouse_set_range(100, 50, 200, 150);
  mouse_driver_motion(-1000, -1000);
  EXPECT_EQ(driver_x(), 100);
  EXPECT_EQ(driver_y(), 50);
  mouse_driver_motion(1000, 1000);
  EXPECT_EQ(driver_x(), 200);
  EXPECT_EQ(driver_y(), 150);
  mouse_set_pos(150, 60);
  EXPECT_EQ(driver_x(), 150);
  EXPECT_EQ(driver_y(), 60);
}

TEST(mouse_set_ratio, sets_mickeys_per_8_units_on_each_axis) {
  fresh_mouse();
  ASSERT_EQ(mouse_init(), 1);
  // Units moved are mickeys * 8 / ratio: 32 * 8 / 16 = 16 across and 4 * 8 / 4 = 8 down.
  mouse_set_ratio(16, 4);
  mouse_driver_motion(32, 4);
  EXPECT_EQ(driver_x(), 296 + 16);
  EXPECT_EQ(driver_y(), 96 + 8);
}
