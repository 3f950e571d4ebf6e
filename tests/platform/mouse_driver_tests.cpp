// The mouse driver as the program calls it: reset and status, the position
// kept in its range, motion scaled by the mickey ratio, the two buttons.
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

namespace {

// Takes bx last because few calls need it, while MouseRegs is filled in the order ax, bx, cx, dx.
// The driver changes r in place, so the result holds what the program would find in its registers
// after the interrupt.
MouseRegs int33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t bx = 0) {
  MouseRegs r{ax, bx, cx, dx};
  mouse_driver_int33(r);
  return r;
}

// Passes a signed number through a 16-bit register: -5 becomes 0xFFFB, which the driver has to
// read as -5 again.
uint16_t u(int v) { return static_cast<uint16_t>(v); }

// The set-up that the program makes: range 0..639 by 0..399, one unit per
// mickey, the position at (296, 96).
struct ProgramSetUp {
  // The ranges are set before the position, because function 0004h clamps the position to the
  // range that holds at that moment.
  ProgramSetUp() {
    mouse_driver_reset();
    int33(0x0000);
    int33(0x0007, 0, 639);
    int33(0x0008, 0, 399);
    int33(0x000F, 8, 8);
    int33(0x0004, 296, 96);
  }
  // The driver's state is global, so a test that holds a button or changes the mode must not leave
  // it to the next one.
  ~ProgramSetUp() { mouse_driver_reset(); }
};

TEST(mouse_driver_int33, reset_reports_an_installed_driver_with_two_buttons) {
  const ProgramSetUp fixture;
  const MouseRegs r = int33(0x0000);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
}

TEST(mouse_driver_int33, without_a_driver_reset_gives_zero_and_calls_change_nothing) {
  const ProgramSetUp fixture;
  mouse_driver_install(false);
  EXPECT_EQ(int33(0x0000).ax, 0);
  mouse_driver_button(0, true);
  // Each register goes in with a value of its own, so a call that wrote even one of them would
  // show. With a driver, bx, cx and dx would come back as buttons and position.
  const MouseRegs status = int33(0x0003, 0x1111, 0x2222, 0x3333);
  EXPECT_EQ(status.ax, 0x0003);
  EXPECT_EQ(status.bx, 0x3333);
  EXPECT_EQ(status.cx, 0x1111);
  EXPECT_EQ(status.dx, 0x2222);
  mouse_driver_install(true);
  EXPECT_EQ(int33(0x0000).ax, 0xFFFF);
}

TEST(mouse_driver_int33, status_gives_buttons_in_bx_and_the_position) {
  const ProgramSetUp fixture;
  struct Case {
    bool left, right;
    uint16_t bx;
  };
  for (const Case c :
       {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    mouse_driver_button(0, c.left);
    mouse_driver_button(1, c.right);
    const MouseRegs r = int33(0x0003);
    EXPECT_EQ(r.bx, c.bx);
    EXPECT_EQ(r.cx, 296);
    EXPECT_EQ(r.dx, 96);
  }
  // Both buttons are still down from the last case, so bx must stay 3.
  mouse_driver_button(2, true);  // a third button does not exist
  EXPECT_EQ(int33(0x0003).bx, 3);
}

TEST(mouse_driver_int33, set_position_is_clamped_to_the_range) {
  const ProgramSetUp fixture;
  struct Case {
    int x, y, want_x, want_y;
  };
  // The negative inputs show that the registers are read as signed: 0xFFFB taken as 65531 would be
  // clamped to 639, not to 0.
  for (const Case c : {Case{10, 20, 10, 20}, Case{-5, -1, 0, 0}, Case{640, 400, 639, 399},
                       Case{30000, -30000, 639, 0}}) {
    int33(0x0004, u(c.x), u(c.y));
    const MouseRegs r = int33(0x0003);
    EXPECT_EQ(static_cast<int16_t>(r.cx), c.want_x) << c.x;
    EXPECT_EQ(static_cast<int16_t>(r.dx), c.want_y) << c.y;
  }
}

TEST(mouse_driver_int33, ranges_swap_reversed_ends_and_pull_the_position_in) {
  const ProgramSetUp fixture;
  // The ends become 100..200 and -50..-10. The position (296, 96) lies above both ranges, so it is
  // pulled to the upper ends at once, without any motion.
  int33(0x0007, 200, 100);  // min above max
  int33(0x0008, u(-50), u(-10));
  int16_t x = 0;
  int16_t y = 0;
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, -10);
  // A move far past the lower ends shows that these were kept too, as 100 and -50.
  mouse_driver_motion(-1000, -1000);
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -50);
}

TEST(mouse_driver_motion, moves_by_mickeys_times_eight_over_the_ratio_and_carries_the_rest) {
  struct Case {
    int ratio;
    int mickeys_per_move;
    int moves;
    int want_units;  // from the centre, after all the moves
  };
  // Units are the total of mickeys * 8 / ratio, cut towards zero. Ratio 16 with three moves of 1
  // gives 1.5, so 1, and a fourth makes 2; three moves of -1 give -1. Ratio 3 with three moves
  // gives 8; without the carried rest it would be 2 + 2 + 2 = 6.
  const Case cases[] = {
      {8, 1, 5, 5}, {8, -3, 2, -6}, {16, 1, 3, 1}, {16, 1, 4, 2}, {16, -1, 3, -1},
      {4, 1, 3, 6}, {3, 1, 3, 8},   {5, 2, 5, 16}, {32, 1, 8, 2}, {1, 1, 2, 16},
  };
  for (const Case& c : cases) {
    // A fixture for each case, so that every one starts again from (296, 96).
    const ProgramSetUp fixture;
    int33(0x000F, u(c.ratio), u(c.ratio));
    for (int i = 0; i < c.moves; ++i) mouse_driver_motion(c.mickeys_per_move, c.mickeys_per_move);
    int16_t x = 0;
    int16_t y = 0;
    mouse_driver_position(x, y);
    EXPECT_EQ(x - 296, c.want_units) << "ratio " << c.ratio;
    EXPECT_EQ(y - 96, c.want_units) << "ratio " << c.ratio;
  }
}

TEST(mouse_driver_motion, stops_at_the_range_edges) {
  const ProgramSetUp fixture;
  mouse_driver_motion(100000, 100000);
  int16_t x = 0;
  int16_t y = 0;
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 399);
  mouse_driver_motion(-2, -2);
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 637) << "the edge does not swallow later motion";
  EXPECT_EQ(y, 397);
}

TEST(mouse_driver_int33, a_ratio_below_one_keeps_the_old_ratio) {
  const ProgramSetUp fixture;
  // Neither 0 nor -4 is taken, so the ratio stays 8 on both axes and 3 mickeys still move 3 units.
  int33(0x000F, 0, u(-4));
  mouse_driver_motion(3, 3);
  int16_t x = 0;
  int16_t y = 0;
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 299);
  EXPECT_EQ(y, 99);
}

TEST(mouse_driver_absolute, status_reports_the_pointer_the_host_gave_and_ignores_motion) {
  const ProgramSetUp fixture;
  EXPECT_FALSE(mouse_driver_absolute()) << "classic mode at start";
  mouse_driver_point(600, 450);
  EXPECT_EQ(int33(0x0003).cx, 296) << "the pointer moves nothing in relative mode";
  mouse_driver_set_absolute(true);
  EXPECT_TRUE(mouse_driver_absolute());
  struct Case {
    int point_x, point_y;  // as the host gives them
    int want_x, want_y;    // function 0003h, in the program's range 0..639 by 0..399
  };
  // The pointer is clamped to the program's range, not to the screen: y 450 and 479 both give 399.
  // The last case leaves the pointer at (123, 234), which the checks after the loop build on.
  for (const Case c : {Case{600, 450, 600, 399}, Case{0, 0, 0, 0}, Case{639, 479, 639, 399},
                       Case{-7, 9000, 0, 399}, Case{123, 234, 123, 234}}) {
    mouse_driver_point(static_cast<int16_t>(c.point_x), static_cast<int16_t>(c.point_y));
    const MouseRegs r = int33(0x0003);
    EXPECT_EQ(r.cx, c.want_x) << c.point_x;
    EXPECT_EQ(r.dx, c.want_y) << c.point_y;
  }
  mouse_driver_motion(50, 50);
  int33(0x0004, 10, 10);
  int33(0x0000);
  EXPECT_EQ(int33(0x0003).cx, 123) << "motion, 0004h and 0000h leave the pointer's place";
  int33(0x0008, 0, 479);
  mouse_driver_point(5, 470);
  EXPECT_EQ(int33(0x0003).dx, 470) << "the whole screen once the range is";
  mouse_driver_set_absolute(false);
  // The pointer was last put at x 5, so 8 mickeys at ratio 8 lead to 13.
  mouse_driver_motion(8, 0);
  EXPECT_EQ(int33(0x0003).cx, 13) << "relative motion goes on from the pointer's place";
  mouse_driver_reset();
  EXPECT_FALSE(mouse_driver_absolute());
}

// A click quicker than the polls: in absolute mode the press still shows at
// the next status, and the release at the one after; relative mode reports
// the buttons as they are.
TEST(mouse_driver_absolute, a_click_between_two_status_calls_is_reported_down_once) {
  const ProgramSetUp fixture;
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute" : "relative");
    mouse_driver_set_absolute(absolute);
    // Press and release both come before the first status call. Absolute mode must remember the
    // press for one report, as bx 2 for the right button.
    mouse_driver_button(1, true);
    mouse_driver_button(1, false);
    EXPECT_EQ(int33(0x0003).bx, absolute ? 2 : 0);
    EXPECT_EQ(int33(0x0003).bx, 0);
    // A button that stays down must be reported at every status call, so the remembered press may
    // not turn a hold into a single report.
    mouse_driver_button(0, true);
    EXPECT_EQ(int33(0x0003).bx, 1);
    EXPECT_EQ(int33(0x0003).bx, 1) << "held";
    mouse_driver_button(0, false);
    EXPECT_EQ(int33(0x0003).bx, 0);
  }
}

}  // namespace
