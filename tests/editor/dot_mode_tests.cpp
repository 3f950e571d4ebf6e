// Dot mode by keys and by mouse drags, fed poll by poll through a small host
// whose poll hook applies one step of input at every get_input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/settings.h"
#include "platform/vga.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace {

// Key words: scan code high, character low.
constexpr uint16_t KEY_Z = 0x2C5A;
constexpr uint16_t KEY_LOWER_Z = 0x2C7A;
constexpr uint16_t KEY_X = 0x2D58;
constexpr uint16_t KEY_LOWER_X = 0x2D78;
constexpr uint16_t KEY_ENTER_WORD = 0x1C0D;
constexpr uint16_t KEY_ESC_WORD = 0x011B;
constexpr uint16_t KEY_RIGHT_WORD = 0x4D00;
constexpr uint16_t KEY_DOWN_WORD = 0x5000;
constexpr int MICKEYS_PER_DOT = 8;  // at the start speed of 8 and the 8:8 ratio
constexpr size_t POLLS_AFTER_STEPS = 100;

// The input of one poll. -1 leaves a button or Shift as it is; check compares
// the editor area with a fresh redraw before the poll's input is applied.
struct Poll {
  uint16_t key = 0;
  int8_t shift = -1;
  int8_t left = -1;
  int8_t right = -1;
  int16_t dx = 0;  // in dots
  int16_t dy = 0;
  int16_t px = -1;  // with the extras' absolute pointing: the pointer to pixel (px, py)
  int16_t py = -1;
  bool check = false;
};

std::vector<Poll> polls;
size_t next_poll = 0;

void apply_next_poll() {
  if (next_poll >= polls.size()) {
    // Out of steps: let go of everything and press Esc, so a run that does not
    // leave fails instead of hanging.
    if (++next_poll > polls.size() + POLLS_AFTER_STEPS) {
      std::fprintf(stderr, "Dot mode did not leave on Esc\n");
      std::abort();
    }
    bios_kbd_set_shift(0);
    mouse_driver_button(0, false);
    mouse_driver_button(1, false);
    bios_kbd_push(KEY_ESC_WORD);
    return;
  }
  const Poll& p = polls[next_poll++];
  if (p.check) {
    EXPECT_TRUE(editor_area_matches_redraw()) << "before poll " << next_poll - 1;
  }
  if (p.left >= 0) mouse_driver_button(0, p.left != 0);
  if (p.right >= 0) mouse_driver_button(1, p.right != 0);
  if (p.shift >= 0) bios_kbd_set_shift(p.shift ? KBD_LEFT_SHIFT : 0);
  if (p.dx != 0 || p.dy != 0) mouse_driver_motion(p.dx * MICKEYS_PER_DOT, p.dy * MICKEYS_PER_DOT);
  if (p.px >= 0) mouse_driver_point(p.px, p.py);
  if (p.key != 0) bios_kbd_push(p.key);
}

const HostOps step_host = [] {
  HostOps ops = host_silent;
  ops.poll = apply_next_poll;
  return ops;
}();

int16_t set_dot_count() {
  int16_t n = 0;
  for (int i = 0; i < CANVAS_STRIDE * CANVAS_HEIGHT; ++i) n += canvas[i] != 0;
  return n;
}

bool dot(int x, int y) { return canvas[y * CANVAS_STRIDE + x] != 0; }

// An editor on the screen with the given dots set and the cursor on (x, y),
// with the extras when asked.
void start_editor(int16_t x, int16_t y, std::initializer_list<std::pair<int, int>> set = {},
                  bool extras = false) {
  reset_editor_state();
  settings.extras = extras ? 1 : 0;
  gr_init();
  mouse_init();
  cursor_home();
  for (const auto& [dx, dy] : set) canvas[dy * CANVAS_STRIDE + dx] = 1;
  pointer_hide();
  redraw_editor();
  pointer_show();
  cursor_move_to(x, y);
}

// Runs Dot mode over the polls; returns how many of them it took.
size_t run_dot_mode(std::vector<Poll> input) {
  polls = std::move(input);
  next_poll = 0;
  host_install(&step_host);
  EXPECT_EQ(dot_mode(), 0);
  host_install(nullptr);
  EXPECT_TRUE(editor_area_matches_redraw());
  return next_poll;
}

TEST(dot_mode, sets_and_clears_the_cursor_dot_by_keys) {
  struct Case {
    const char* what;
    std::vector<Poll> input;
    bool set_after;
  };
  const std::vector<Case> cases = {
      {"Z", {{.key = KEY_Z}}, true},
      {"z", {{.key = KEY_LOWER_Z}}, true},
      {"Z then X", {{.key = KEY_Z}, {.key = KEY_X}}, false},
      {"Z then x", {{.key = KEY_Z}, {.key = KEY_LOWER_X}}, false},
      {"Enter", {{.key = KEY_ENTER_WORD}}, true},
      {"Enter then Shift+Enter",
       {{.key = KEY_ENTER_WORD}, {.key = KEY_ENTER_WORD, .shift = 1}},
       false},
      {"Z then Shift+Z", {{.key = KEY_Z}, {.key = KEY_Z, .shift = 1}}, true},
      {"Shift+Z", {{.key = KEY_Z, .shift = 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_editor(40, 20);
    std::vector<Poll> input = c.input;
    input.push_back({.key = KEY_ESC_WORD, .shift = 0});
    EXPECT_EQ(run_dot_mode(input), input.size());
    EXPECT_EQ(dot(40, 20), c.set_after);
    EXPECT_EQ(set_dot_count(), c.set_after ? 1 : 0);
  }
}

TEST(dot_mode, keyboard_enter_starts_no_drag) {
  start_editor(10, 10);
  run_dot_mode({{.key = KEY_ENTER_WORD}, {}, {.key = KEY_RIGHT_WORD}, {}, {.dx = 1}, {}, {}});
  EXPECT_TRUE(dot(10, 10));
  EXPECT_EQ(set_dot_count(), 1);
  EXPECT_EQ(grid.cursor_x, 12);
}

TEST(dot_mode, moves_the_cursor_with_arrow_keys_and_the_mouse) {
  start_editor(0, 0);
  run_dot_mode({{.key = KEY_RIGHT_WORD, .check = true},
                {.key = KEY_DOWN_WORD, .check = true},
                {.dx = 2, .dy = 1, .check = true},
                {.key = KEY_Z, .check = true},
                {.check = true}});
  EXPECT_EQ(grid.cursor_x, 3);
  EXPECT_EQ(grid.cursor_y, 2);
  EXPECT_TRUE(dot(3, 2));
  EXPECT_EQ(set_dot_count(), 1);
}

TEST(dot_mode, left_drag_draws_at_idle_polls_and_leaves_gaps_on_fast_motion) {
  start_editor(10, 10);
  run_dot_mode({
      {.left = 1},                // Enter with the left button: (10, 10) and the drag
      {.dx = 1},                  // a motion moves the cursor only...
      {.check = true},            // ...the idle poll draws (11, 10)
      {.dx = 3, .check = true},   // three dots at once
      {.check = true},            // draws (14, 10) only
      {.dx = 1},                  // two motions with no idle poll between them:
      {.dx = 1},                  // (15, 10) is skipped
      {.check = true},            // draws (16, 10)
      {.left = 0},                // released: this idle poll ends the drag
      {.check = true},            //
      {.dx = 1, .check = true},   //
      {.check = true},            // nothing drawn at (17, 10)
      {.left = 1, .check = true}  // a new press draws again
  });
  const int expected[] = {10, 11, 14, 16, 17};
  for (int x : expected) EXPECT_TRUE(dot(x, 10)) << x;
  EXPECT_EQ(set_dot_count(), 5);
}

TEST(dot_mode, shift_switches_a_drawing_drag_to_erasing_and_back) {
  start_editor(10, 10, {{12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10}, {17, 10}, {18, 10}});
  run_dot_mode({
      {.left = 1},  // sets (10, 10)
      {.dx = 1},
      {},                     // sets (11, 10)
      {.shift = 1},           // Shift without moving: nothing drawn
      {},                     //
      {.dx = 1},              //
      {},                     // clears (12, 10)
      {.dx = 1},              //
      {},                     // clears (13, 10)
      {.dx = -2},             // back onto (11, 10), drawn earlier in this drag
      {},                     // clears it again
      {.shift = 0, .dx = 3},  //
      {},                     // sets (14, 10), which was set already
      {.dx = 6},              //
      {},                     // sets (20, 10)
      {.left = 0},
      {},
  });
  const bool expected[] = {true, false, false, false, true, true,
                           true, true,  true,  false, true};  // x = 10 .. 20
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(dot(x, 10), expected[x - 10]) << x;
  EXPECT_EQ(set_dot_count(), 7);
}

TEST(dot_mode, holding_the_left_button_still_changes_nothing_after_the_first_dot) {
  start_editor(10, 10);
  run_dot_mode({{.left = 1}, {}, {.shift = 1}, {}, {}, {.left = 0}, {}});
  EXPECT_TRUE(dot(10, 10));
  EXPECT_EQ(set_dot_count(), 1);
}

TEST(dot_mode, right_button_leaves_unless_rb_dot_off) {
  start_editor(10, 10, {{10, 10}});
  const size_t taken = run_dot_mode({{}, {.right = 1}, {.right = 0}, {.key = KEY_X}});
  EXPECT_EQ(taken, 2u) << "Dot mode ends at the press";
  EXPECT_TRUE(dot(10, 10));
}

TEST(dot_mode, right_drag_erases_with_rb_dot_off) {
  start_editor(10, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}});
  settings.rb_dot_off = 1;
  const size_t taken = run_dot_mode({
      {.right = 1, .check = true},  // clears (10, 10) and starts the drag
      {.dx = 1},
      {.check = true},  // clears (11, 10)
      {.dx = 3},
      {.check = true},  // clears (14, 10): (12, 10) and (13, 10) stay
      {.right = 0},
      {},  // ends the drag
      {.dx = 1},
      {},  // nothing erased at (15, 10)
      {.key = KEY_ESC_WORD},
      {.key = KEY_Z},
  });
  EXPECT_EQ(taken, 10u) << "Esc from the keyboard leaves";
  const bool expected[] = {false, false, true, true, false, true};  // x = 10 .. 15
  for (int x = 10; x <= 15; ++x) EXPECT_EQ(dot(x, 10), expected[x - 10]) << x;
}

TEST(dot_mode, shift_with_the_right_button_always_leaves) {
  start_editor(10, 10, {{10, 10}});
  settings.rb_dot_off = 1;
  // The press with Shift queues Esc codes, which arrive with no modifier set.
  const size_t taken = run_dot_mode({{.shift = 1}, {.right = 1}, {.key = KEY_X}, {.key = KEY_X}});
  EXPECT_EQ(taken, 2u) << "the first queued Esc leaves";
  EXPECT_TRUE(dot(10, 10));
}

TEST(dot_mode, a_drawing_drag_released_into_a_right_press_ends_before_the_erasing_drag) {
  start_editor(10, 10, {{13, 10}, {14, 10}});
  settings.rb_dot_off = 1;
  run_dot_mode({
      {.left = 1},              // sets (10, 10)
      {.dx = 3},                //
      {.left = 0, .right = 1},  // Esc with the right button: clears (13, 10)
      {},                       // ends the drawing drag
      {},                       // the erasing drag: still on (13, 10)
      {.dx = 1},                //
      {},                       // clears (14, 10)
      {.right = 0},
      {},
  });
  EXPECT_TRUE(dot(10, 10));
  EXPECT_FALSE(dot(13, 10));
  EXPECT_FALSE(dot(14, 10));
  EXPECT_EQ(set_dot_count(), 1);
}

TEST(dot_mode, shows_its_prompt_in_the_command_bar) {
  start_editor(0, 0);
  run_dot_mode({});
  // The first glyph rows of "Dot" at (0, 0) and of "on:[Enter]..." at (0, 10).
  struct Case {
    char c;
    int x, y;
  };
  const Case cases[] = {{'D', 0, 0}, {'o', 8, 0}, {'t', 16, 0}, {'o', 0, 10}, {':', 16, 10}};
  for (const Case& c : cases) {
    for (int r = 0; r < 8; ++r) {
      for (int i = 0; i < 8; ++i) {
        const bool set = builtin_font[8 * c.c + r] & (0x80 >> i);
        EXPECT_EQ(vga_pixel(c.x + i, c.y + 1 + r), set ? 15 : 0) << c.c << " row " << r;
      }
    }
  }
}

// With the extras the pen draws: a quick drag whose last motion comes in
// the same poll as its release still draws the line to there, and the
// right button erases along its drag.
TEST(dot_mode, with_the_extras_the_pen_draws_a_drag_to_its_last_motion) {
  start_editor(0, 0, {{15, 12}, {16, 12}}, true);
  auto px = [](int x) { return static_cast<int16_t>(22 + 4 * x); };
  auto py = [](int y) { return static_cast<int16_t>(152 + 4 * y); };
  run_dot_mode({{.px = px(10), .py = py(10)},
                {.left = 1},
                {.left = 0, .px = px(20), .py = py(10)},
                {.px = px(14), .py = py(12)},
                {.right = 1},
                {.right = 0, .px = px(17), .py = py(12)},
                {.key = KEY_ESC_WORD}});
  for (int x = 10; x <= 20; ++x) EXPECT_TRUE(dot(x, 10)) << x;
  EXPECT_EQ(set_dot_count(), 11) << "the right drag erased (15, 12) and (16, 12)";
  EXPECT_EQ(grid.cursor_x, 17);
  EXPECT_EQ(grid.cursor_y, 12);
  reset_editor_state();
}

}  // namespace
