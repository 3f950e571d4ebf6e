// Sessions in Dot mode: dots set and cleared by keys, trails drawn and erased by
// dragging the mouse, and the right button leaving the mode or, with
// RB_DOT_OFF, erasing.
#include <gtest/gtest.h>

#include <string>

#include "app/main.h"
#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

const char DOT_ROW[] = "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]";
const char MAIN_ROW[] = "File  Dot  Edit  Option";

TEST(dot_mode, keys_set_and_clear_the_dot_under_the_cursor) {
  Session s(PIXOR_BINARY);
  s.put("blank.fnt", Bytes(752, 0));
  // Esc in the main menu first turns the key macros on; their table is empty.
  const std::string script = R"(key Esc
key D
move 64 0
key Z
key Right
key z
key Right
key Enter
key Down
idle 3
key Up
key Right
key shift+Z
key Down
key Z
key X
key Left
key Left
key Left
key Z
key Right
key Z
key shift+Enter
key Right
key Z
key x
key ctrl+M
key ctrl+Enter
key ctrl+Z
key Tab
key F1
key Backspace
)" + s.shot("dots") + "key Esc\n" +
                             s.shot("main") + session::save_as("dots.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"blank.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Z, z, Enter and Shift+Z set; X, x and Shift+Enter clear; the keyboard's
  // Enter starts no drag, so the idle polls on (10, 1) draw nothing; Ctrl+M
  // is not Enter, and Ctrl+Z, Tab, F1 and Backspace do nothing.
  Canvas want;
  want.dot[0][8] = want.dot[0][9] = want.dot[0][10] = want.dot[0][11] = 1;
  want.dot[1][8] = 1;
  const Shot dots = s.picture("dots");
  EXPECT_EQ(session::bar_row(dots, 0), "Dot");
  EXPECT_EQ(session::bar_row(dots, 1), DOT_ROW);
  EXPECT_TRUE(session::editor_is(dots, want, 10, 1));
  EXPECT_EQ(session::bar_row(s.picture("main"), 1), MAIN_ROW);
  EXPECT_EQ(s.read("DOTS.FNT"), want.font());
}

TEST(dot_mode, a_left_drag_draws_on_idle_polls_and_shift_switches_to_erasing) {
  Session s(PIXOR_BINARY);
  s.put("blank.fnt", Bytes(752, 0));
  const std::string script = R"(key D
move 128 64
down left
idle 2
move 8 0
idle 1
move 8 0
idle 1
move 24 0
idle 1
move 0 8
idle 1
hold shift
move -24 -8
idle 1
release shift
move 0 8
idle 1
up left
idle 1
move 8 0
idle 2
)" + s.shot("drawn") + "key Esc\n" +
                             session::save_as("drag.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"blank.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // From (16, 8) right to (18, 8), a jump to (21, 8) that leaves a gap, down to
  // (21, 9); with Shift back onto (18, 8), which is erased, and without it down
  // to (18, 9). After the release the move to (19, 9) draws nothing.
  Canvas want;
  want.dot[8][16] = want.dot[8][17] = want.dot[8][21] = want.dot[9][21] = want.dot[9][18] = 1;
  EXPECT_TRUE(session::editor_is(s.picture("drawn"), want, 19, 9));
  EXPECT_EQ(s.read("DRAG.FNT"), want.font());
}

TEST(dot_mode, the_right_button_leaves_unless_rb_dot_off_makes_it_erase) {
  // The left column of 'H' is dots (64, 17) to (64, 23).
  const std::string to_h = "key D\nmove 256 136\nmove 256 0\n";
  const std::string erase_trail =
      "down right\nmove 0 8\nidle 1\nmove 0 16\nidle 1\nup right\nidle 1\nmove 0 8\nidle 2\n";
  Canvas erased = Canvas::of_font(session::default_font());
  erased.dot[17][64] = erased.dot[18][64] = erased.dot[20][64] = 0;
  struct Case {
    const char* what;
    const char* config;
    std::string keys;
    const char* title;  // of the bar afterwards
    Canvas canvas;
    int cursor_y;
  };
  const Case cases[] = {
      {"leaves without RB_DOT_OFF", "", to_h + "click right\n", main_title,
       Canvas::of_font(session::default_font()), 17},
      {"erases a trail with RB_DOT_OFF", "rb_dot_off\n", to_h + erase_trail, "Dot", erased, 21},
      {"Shift with the right button leaves all the same", "RB_DOT_OFF\n",
       to_h + "hold shift\nclick right\nrelease shift\n", main_title,
       Canvas::of_font(session::default_font()), 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PIXOR_BINARY);
    if (c.config[0] != '\0') s.put_text("PIXOR.CFG", c.config);
    const Outcome r = s.run(c.keys + s.shot("after") + "key Esc\nkey D\n" + s.shot("again") +
                            "key Esc\n" + session::save_as("out.fnt") + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot after = s.picture("after");
    EXPECT_EQ(session::bar_row(after, 0), c.title);
    EXPECT_TRUE(session::editor_is(after, c.canvas, 64, c.cursor_y));
    // The session goes on: D opens Dot mode again.
    EXPECT_EQ(session::bar_row(s.picture("again"), 0), "Dot");
    EXPECT_EQ(s.read("OUT.FNT"), c.canvas.font());
  }
}

}  // namespace
