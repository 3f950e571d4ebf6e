// The editor's commands driven in-process by the headless host on the default
// font, as the user's own mouse and keys reach them: Dot mode's keys and
// drags, and every command of the Edit menu from the mouse and the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/block.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "host/headless.h"
#include "input/mouse.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace {

TEST(dot_mode, edits_the_default_font_through_a_headless_script) {
  reset_program_state();
  const char* script =
      "move 64 0\n"  // (8, 0): the clear top row of '!'
      "key z\n"
      "move 16 8\n"  // (10, 1): set in '!'
      "key X\n"
      "move 48 -8\n"  // (16, 0): the clear top row of the double quote
      "down left\n"
      "move 8 0\n"
      "idle 1\n"
      "move 8 0\n"
      "idle 1\n"
      "up left\n"
      "idle 1\n"
      "key Shift+Enter\n"  // clears (18, 0) again
      "key Esc\n";
  char error[200] = "";
  ASSERT_TRUE(headless_start(script, error, sizeof error)) << error;
  start_editor_on_default_font();
  uint8_t want[CANVAS_STRIDE * CANVAS_HEIGHT];
  std::memcpy(want, canvas, sizeof want);
  ASSERT_EQ(want[8], 0);
  ASSERT_EQ(want[CANVAS_STRIDE + 10], 1);
  want[8] = 1;
  want[CANVAS_STRIDE + 10] = 0;
  want[16] = 1;
  want[17] = 1;
  pointer_hide();
  redraw_editor();
  pointer_show();

  EXPECT_EQ(dot_mode(), 0);
  EXPECT_TRUE(headless_script_done());
  EXPECT_EQ(std::memcmp(canvas, want, sizeof want), 0);
  EXPECT_EQ(grid.cursor_x, 18);
  EXPECT_EQ(grid.cursor_y, 0);
  EXPECT_TRUE(editor_area_matches_redraw());
  headless_stop();
}

// A model of the canvas for the scripted run: dot (x, y) of a 128-dot-wide grid.
struct Dots {
  std::vector<uint8_t> d;
  uint8_t& at(int x, int y) { return d[y * CANVAS_STRIDE + x]; }
};

// The user's own input through the headless host, on the default font: the
// mouse selects and places, keys and the popup start the commands, and the
// right button cancels.
TEST(edit_menu, runs_every_command_from_the_mouse_and_keys_on_the_default_font) {
  reset_program_state();
  const char script[] =
      "# Move the glyph of A (cell 1, 2) one cell to the right, onto B\n"
      "move 64 128\n"
      "key m\n"
      "move 56 56\n"
      "click left\n"
      "move 64 0\n"
      "click left\n"
      "# Copy it from cell 2, 2 to cell 1, 3, selected from its bottom right corner\n"
      "key C\n"
      "move -56 -56\n"
      "key Enter\n"
      "move -64 64\n"
      "key p\n"
      "# H mirror of that cell from the popup's third item\n"
      "key Enter\n"
      "key Down\n"
      "key Down\n"
      "key Enter\n"
      "move 56 56\n"
      "key e\n"
      "# V mirror of it back from the bottom right corner\n"
      "key v\n"
      "move -56 -56\n"
      "key Enter\n"
      "# A Copy cancelled by the right button\n"
      "key c\n"
      "move 8 8\n"
      "click right\n"
      "# Fill over four cells from where the cancelled Copy began, then Delete part of it\n"
      "key f\n"
      "move 88 56\n"
      "key Enter\n"
      "key D\n"
      "move -40 -8\n"
      "click left\n"
      "key Esc\n";
  char error[200] = "";
  ASSERT_TRUE(headless_start(script, error, sizeof error)) << error;
  start_editor_on_default_font();

  Dots want{std::vector<uint8_t>(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE)};
  const auto cell = [&](int left, int top, int x, int y) -> uint8_t& {
    return want.at(left + x, top + y);
  };
  uint8_t glyph_a[8][8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      glyph_a[y][x] = cell(8, 16, x, y);
      cell(8, 16, x, y) = 0;
    }
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      cell(16, 16, x, y) = glyph_a[y][x];
      // Mirrored across and then down: turned half round.
      cell(8, 24, x, y) = glyph_a[7 - y][7 - x];
    }
  }
  for (int y = 25; y <= 32; ++y) {
    for (int x = 9; x <= 20; ++x) want.at(x, y) = x >= 15 && y >= 31 ? 0 : 1;
  }

  EXPECT_EQ(edit_menu(), 0);
  EXPECT_TRUE(headless_script_done());
  EXPECT_EQ(std::vector<uint8_t>(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE), want.d);
  expect_clean_end(15, 31);
  headless_stop();
}

}  // namespace
