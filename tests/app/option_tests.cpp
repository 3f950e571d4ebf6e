// The Option menu and the mouse speed dialog, driven by a host whose poll feeds
// one scripted step whenever the BIOS keyboard is empty; pictures of the bar
// are compared with the same texts drawn by hand.
#include "app/option.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "editor/grid.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"
#include "support/state.h"

namespace {

// Runs option_menu and mouse_speed_dialog to their end on scripted input, then checks the stored
// speed and the pixels left behind. start resets the program, sets the speed and loads feed; while
// the code under test waits for input, the host calls feed_poll, which hands over the next Step.
// The feed, the counters and at_poll are shared by all tests, so each run begins with start, and a
// hook is set only after it.
constexpr uint16_t K_M_LOWER = 0x326D;
constexpr uint16_t K_M_UPPER = 0x324D;
constexpr uint16_t K_X_LOWER = 0x2D78;
constexpr uint16_t K_ENTER = 0x1C0D;
constexpr uint16_t K_ESC = 0x011B;
constexpr uint16_t K_UP = 0x4800;
constexpr uint16_t K_DOWN = 0x5000;
constexpr uint16_t K_RIGHT = 0x4D00;

// A key word, or (key 0) a mouse movement in mickeys.
struct Step {
  // BIOS key words hold the scan code in the high byte and the character in the low one, 0x326D
  // for m, so 0 is free to mark a movement.
  uint16_t key;
  int16_t mx = 0, my = 0;
};
Step motion(int16_t mx, int16_t my) { return {0, mx, my}; }

// A loop that never ends gets Esc codes after this many polls, and the test fails.
constexpr int POLL_LIMIT = 5000;

std::vector<Step> feed;
size_t feed_next = 0;
int polls = 0;
bool runaway = false;
std::function<void(int)> at_poll;

// The hook runs before the step of the same poll is fed: poll 1 shows it the state before any
// input, poll 2 what the first step led to. A key still waiting holds the feed back.
void feed_poll() {
  ++polls;
  if (at_poll) at_poll(polls);
  if (bios_kbd_available()) return;
  if (polls > POLL_LIMIT) {
    runaway = true;
    bios_kbd_push(K_ESC);
    return;
  }
  if (feed_next == feed.size()) return;
  const Step& s = feed[feed_next++];
  if (s.key)
    bios_kbd_push(s.key);
  else
    mouse_driver_motion(s.mx, s.my);
}

const HostOps feeding_host = [] {
  HostOps ops = host_silent;
  ops.poll = feed_poll;
  return ops;
}();

void start(int16_t speed, std::vector<Step> steps) {
  reset_program_state();
  gr_init();
  ASSERT_EQ(mouse_init(), 1);
  mouse.mouse_speed = speed;
  feed = std::move(steps);
  feed_next = 0;
  polls = 0;
  runaway = false;
  at_poll = nullptr;
  // Installed last, so that its first poll finds the new feed at step 0.
  host_install(&feeding_host);
}

std::vector<int> bar_picture() {
  std::vector<int> picture;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 640; ++x) picture.push_back(vga_pixel(x, y));
  return picture;
}

// The bar as it should look: cleared, then each text drawn in colour 15.
struct Text {
  int16_t x, y;
  const char* text;
};
// Draws over the bar on the live screen, so the picture under test must be taken before this is
// called.
std::vector<int> expected_bar(std::initializer_list<Text> texts) {
  gr_fill_box(0, 0, 639, 19, 0, 0);
  gr_set_color(15);
  for (const Text& t : texts) gr_puts(t.x, t.y, t.text, GR_REPLACE);
  return bar_picture();
}

// The colon ends each hex escape; a hex digit in its place would be read as part of the number.
const char arrow_line[] = "\x03:fast  \x04:slow";

}  // namespace

// Down adds 1 and Up takes 1 off, within 4 to 32. A movement is first divided by the speed in
// force: 24 mickeys at 8 are three Downs, giving 11, while -80 would be ten Ups and stops at 4.
TEST(mouse_speed_dialog, changes_a_copy_of_the_speed_and_stores_it_on_enter_only) {
  const struct {
    const char* name;
    int16_t speed;
    std::vector<Step> steps;
    int16_t stored;
    const char* shown;
  } cases[] = {
      {"three Downs and Enter", 8, {{K_DOWN}, {K_DOWN}, {K_DOWN}, {K_ENTER}}, 11, "11"},
      {"three Downs and Esc", 8, {{K_DOWN}, {K_DOWN}, {K_DOWN}, {K_ESC}}, 8, "11"},
      {"Up at 4", 4, {{K_UP}, {K_ENTER}}, 4, "4"},
      {"Down at 32", 32, {{K_DOWN}, {K_ENTER}}, 32, "32"},
      {"back from 10 to 9 clears the second digit",
       8,
       {{K_DOWN}, {K_DOWN}, {K_UP}, {K_ENTER}},
       9,
       "9"},
      {"mouse down three steps", 8, {motion(0, 24), {K_ENTER}}, 11, "11"},
      {"mouse up far stops at 4", 8, {motion(0, -80), {K_ENTER}}, 4, "4"},
      {"sideways and letters change nothing",
       8,
       {motion(40, 0), {K_RIGHT}, {K_X_LOWER}, {K_ENTER}},
       8,
       "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.speed, c.steps);
    EXPECT_EQ(mouse_speed_dialog(), 1);
    EXPECT_FALSE(runaway);
    EXPECT_EQ(mouse.mouse_speed, c.stored);
    const std::vector<int> shown = bar_picture();
    EXPECT_EQ(shown,
              expected_bar({{0, 0, "Mouse speed :"}, {105, 0, c.shown}, {0, 10, arrow_line}}));
  }
}

TEST(mouse_speed_dialog, the_next_motion_is_divided_by_the_new_speed) {
  start(8, {{K_DOWN}, {K_DOWN}, {K_DOWN}, {K_DOWN}, {K_ENTER}});
  mouse_speed_dialog();
  ASSERT_EQ(mouse.mouse_speed, 12);
  host_install(nullptr);
  mouse_driver_motion(24, -12);
  // At speed 12 the movement 24, -12 becomes 2 across and -1 down, seen as 0x82 and 0xFF; the old
  // speed 8 would give 3 across.
  EXPECT_EQ(get_input(), 0x82FF);
}

TEST(option_menu, opens_the_dialog_by_hotkey_or_popup_and_leaves_on_esc) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    int16_t stored;
  } cases[] = {
      {"m", {{K_M_LOWER}, {K_DOWN}, {K_ENTER}, {K_ESC}}, 9},
      {"M", {{K_M_UPPER}, {K_DOWN}, {K_DOWN}, {K_ENTER}, {K_ESC}}, 10},
      {"Enter, then Enter in the popup", {{K_ENTER}, {K_ENTER}, {K_UP}, {K_ENTER}, {K_ESC}}, 7},
      {"Enter, then m in the popup", {{K_ENTER}, {K_M_LOWER}, {K_DOWN}, {K_ENTER}, {K_ESC}}, 9},
      {"Enter, then M in the popup", {{K_ENTER}, {K_M_UPPER}, {K_UP}, {K_ENTER}, {K_ESC}}, 7},
      {"Enter, then Esc in the popup", {{K_ENTER}, {K_ESC}, {K_DOWN}, {K_ESC}}, 8},
      {"Esc in the dialog", {{K_M_LOWER}, {K_DOWN}, {K_ESC}, {K_ESC}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(8, c.steps);
    EXPECT_EQ(option_menu(), 1);
    EXPECT_FALSE(runaway);
    // With the runaway check this pins the number of Esc keys: leaving too early would strand
    // steps, and staying too long would need the Esc codes of the poll limit.
    EXPECT_EQ(feed_next, c.steps.size());
    EXPECT_EQ(mouse.mouse_speed, c.stored);
    const std::vector<int> shown = bar_picture();
    EXPECT_EQ(shown, expected_bar({{0, 0, "Option"}, {0, 10, "Mouse_speed"}}));
  }
}

// The popup holds the one item "Mouse speed" (11 characters) in one row below
// the bar: its outer frame runs from (3, 21) to (108, 38).
TEST(option_menu, popup_has_one_row_below_the_bar_and_cancelling_leaves_the_bar_alone) {
  start(8, {{K_ENTER}, {K_ESC}, {K_X_LOWER}, {K_ESC}});
  static VgaAccess accesses[200000];
  // Stays -1 if the second poll never comes, and becomes 0 if the frame is misplaced.
  int frame_corners = -1;
  at_poll = [&](int poll) {
    if (poll != 2) return;
    frame_corners = vga_pixel(3, 21) == 9 && vga_pixel(108, 38) == 9 && vga_pixel(109, 38) != 9 &&
                    vga_pixel(3, 40) != 9;
    // Recording starts with the popup already drawn and its Esc not yet fed, so it covers only
    // what cancelling and leaving write.
    vga_record_start(accesses, std::size(accesses));
  };
  EXPECT_EQ(option_menu(), 1);
  const size_t n = vga_record_stop();
  EXPECT_EQ(frame_corners, 1);
  // 640 pixels at 8 to a byte make 80 bytes a row, so the bar's 20 rows end at offset 1600.
  constexpr uint16_t BAR_END_OFFSET = 20 * 80;
  for (size_t i = 0; i < n; ++i) {
    if (accesses[i].kind == VgaAccessKind::write) {
      ASSERT_GE(accesses[i].address, BAR_END_OFFSET) << "the bar was drawn again";
    }
  }
}

TEST(option_menu, ignores_arrows_and_mouse_movement) {
  start(8, {{K_DOWN}, {K_RIGHT}, motion(40, 40), {K_X_LOWER}, {K_ESC}});
  const int16_t x = grid.cursor_x, y = grid.cursor_y;
  uint64_t writes_at_first_poll = 0;
  at_poll = [&](int poll) {
    // The menu is drawn by now and no step has been fed, so a later write would come from an
    // ignored input or from leaving.
    if (poll == 1) writes_at_first_poll = vga_write_count();
  };
  EXPECT_EQ(option_menu(), 1);
  EXPECT_EQ(vga_write_count(), writes_at_first_poll);
  EXPECT_EQ(grid.cursor_x, x);
  EXPECT_EQ(grid.cursor_y, y);
  EXPECT_EQ(mouse.mouse_speed, 8);
}
