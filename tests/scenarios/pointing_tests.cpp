// Sessions with the extras' absolute pointing, through the script's point
// lines: the cursor on the dot under the pointer, the pen in the main menu
// and in Dot mode, clicks on the bars' words and on popup items, blocks
// selected and placed with the mouse, the big view, and Ctrl+Z and Ctrl+Y.
#include <gtest/gtest.h>

#include <string>

#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

constexpr int DOT_COLOUR = 14;

// A session whose PIXOR.CFG turns the extras on, over a blank font.
struct PointingSession : Session {
  PointingSession() : Session(PIXOR_BINARY) {
    put_text("PIXOR.CFG", "EXTRAS\n");
    put("blank.fnt", Bytes(752, 0));
  }
  Outcome run_on_blank(const std::string& script) const {
    return run(script, session::with_args({"blank.fnt"}));
  }
};

using session::point_dot;

// The pointer on column `column` of the bar's second row.
std::string point_bar(int column) { return "point " + std::to_string(8 * column + 4) + " 14\n"; }
// The pointer on the big view's square of dot (i, j) of the cell it shows.
std::string point_zoom(int i, int j) {
  return "point " + std::to_string(544 + 12 * i) + " " + std::to_string(168 + 12 * j) + "\n";
}

// The character and dot fields of the info line: where the cursor is.
std::string cursor_fields(const Shot& shot) { return session::text_at(shot, 24, 352, 18); }

// What the big view shows for dot (i, j): a corner pixel of its square.
bool zoom_dot(const Shot& shot, int i, int j) {
  return shot.at(539 + 12 * i, 163 + 12 * j) == DOT_COLOUR;
}

TEST(pointing, the_cursor_stands_on_the_dot_under_the_pointer_or_the_nearest_one) {
  struct Case {
    const char* point;
    const char* fields;  // "Char" and "Dot" of the info line
  };
  // Dot (32, 12) is in the cell of '4'; the bottom right corner of the screen
  // is nearest dot (127, 47); above the grid the top row; over the big view
  // the dot of the cell it shows ('(' from the point before).
  const Case cases[] = {
      {"point 150 200\n", "Char 34 4  Dot 0,4"}, {"point 639 479\n", "Char 7F \x7F  Dot 7,7"},
      {"point 300 14\n", "Char 28 (  Dot 6,0"},  {"point 581 192\n", "Char 28 (  Dot 3,2"},
      {"point 0 0\n", "Char 20    Dot 0,0"},
  };
  PointingSession s;
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i)
    script += cases[i].point + s.shot("at" + std::to_string(i));
  const Outcome r = s.run_on_blank(script + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].point);
    EXPECT_EQ(cursor_fields(s.picture("at" + std::to_string(i))), cases[i].fields);
  }
}

// In the main menu: a click on a clear dot sets it and on a set one clears
// it, with Shift it only erases; a fast drag fills the line between two
// reports; the right button erases along its drag; one drag is one undo step,
// which Ctrl+Z takes back and Ctrl+Y makes again; the cursor ends on the
// drag's last dot.
TEST(pen, clicks_and_fast_drags_draw_whole_lines_and_each_drag_is_one_step) {
  PointingSession s;
  const std::string script =
      point_dot(40, 1) + "click left\n" + point_dot(41, 1) + "click left\nclick left\n" +
      point_dot(42, 1) + "hold shift\nclick left\n" + point_dot(40, 1) + "click left\n" +
      "release shift\n" + point_dot(43, 1) + "click left\n" + s.shot("clicks") + point_dot(0, 10) +
      "down left\n" + point_dot(30, 10) + "up left\n" + point_dot(0, 20) + "down left\n" +
      point_dot(10, 30) + "up left\n" + s.shot("lines") + point_dot(5, 10) + "down right\n" +
      point_dot(25, 10) + "up right\n" + s.shot("erased") + "key Ctrl+Z\n" + s.shot("undone") +
      "key Ctrl+Y\n" + s.shot("redone") + session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run_on_blank(script);
  ASSERT_EQ(r.status, 0) << r.err;
  Canvas want;
  want.dot[1][43] = 1;
  EXPECT_TRUE(session::shows(s.picture("clicks"), want));
  for (int x = 0; x <= 30; ++x) want.dot[10][x] = 1;
  for (int k = 0; k <= 10; ++k) want.dot[20 + k][k] = 1;
  const Shot lines = s.picture("lines");
  EXPECT_TRUE(session::shows(lines, want));
  EXPECT_EQ(cursor_fields(lines), "Char 51 Q  Dot 2,6") << "on the drag's last dot (10, 30)";
  const Canvas drawn = want;
  for (int x = 5; x <= 25; ++x) want.dot[10][x] = 0;
  EXPECT_TRUE(session::shows(s.picture("erased"), want));
  EXPECT_TRUE(session::shows(s.picture("undone"), drawn)) << "the whole right drag comes back";
  EXPECT_TRUE(session::shows(s.picture("redone"), want));
  EXPECT_EQ(s.read("OUT.FNT"), want.font());
}

// In Dot mode the pen draws the same way; off the grid the left button is
// Enter (the cursor's dot) and the right one leaves the mode.
TEST(pen, in_dot_mode_draws_and_off_the_grid_the_buttons_keep_their_meaning) {
  PointingSession s;
  const std::string script = "key D\n" + point_dot(3, 3) + "down left\n" + point_dot(7, 3) +
                             "up left\n" + "point 300 420\nclick left\n" + s.shot("dot") +
                             "click right\n" + s.shot("left") + session::QUIT;
  const Outcome r = s.run_on_blank(script);
  ASSERT_EQ(r.status, 0) << r.err;
  Canvas want;
  for (int x = 3; x <= 7; ++x) want.dot[3][x] = 1;
  want.dot[47][70] = 1;  // the dot nearest (300, 420), where the cursor went
  const Shot dot = s.picture("dot");
  EXPECT_EQ(session::bar_row(dot, 0), "Dot");
  EXPECT_TRUE(session::shows(dot, want));
  EXPECT_NE(session::bar_row(s.picture("left"), 0), "Dot");
}

// A click on a word of the main, File and Edit bars runs its command; a
// click elsewhere opens the menu's popup, where a click chooses an item.
TEST(pointing, a_click_on_a_bar_word_runs_it_and_a_click_on_a_popup_item_chooses_it) {
  PointingSession s;
  // "File  Dot  Edit  Option": Edit at column 11; in the Edit bar Fill at
  // column 32; in the File bar Initialize at column 26.
  const std::string script =
      point_bar(12) + "click left\n" + s.shot("edit") + point_bar(33) + "click left\n" +
      s.shot("fill") + "key Esc\nkey Esc\n" + point_bar(1) + "click left\n" + point_bar(28) +
      "click left\n" + s.shot("initialize") + "key N\nkey Esc\n" + "point 400 440\nclick left\n" +
      s.shot("popup") + "point 20 39\nclick left\n" + s.shot("chosen") + "key Esc\n" +
      session::QUIT;
  const Outcome r = s.run_on_blank(script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(session::bar_row(s.picture("edit"), 0), "Edit");
  EXPECT_EQ(session::bar_row(s.picture("fill"), 0), "Fill");
  EXPECT_EQ(session::bar_row(s.picture("initialize"), 0), "Data initialize OK?");
  EXPECT_EQ(session::text_at(s.picture("popup"), 12, 35, 3), "Dot") << "the popup is open";
  EXPECT_EQ(session::bar_row(s.picture("chosen"), 0), "Dot") << "its second item, Dot";
}

// Fill by press, drag and release; Delete by a click on each corner; Copy
// selected by a drag and put where a click points.
TEST(pointing, blocks_are_selected_by_drag_or_two_clicks_and_placed_by_a_click) {
  PointingSession s;
  const std::string script =
      "key E\nkey F\n" + point_dot(4, 4) + "down left\n" + point_dot(9, 7) + s.shot("dragging") +
      "up left\n" + "key D\n" + point_dot(5, 5) + "click left\n" + point_dot(6, 6) +
      "click left\n" + "key C\n" + point_dot(8, 4) + "down left\n" + point_dot(9, 5) + "up left\n" +
      point_dot(30, 20) + "click left\n" + s.shot("done") + "key Esc\n" + session::QUIT;
  const Outcome r = s.run_on_blank(script);
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot dragging = s.picture("dragging");
  EXPECT_EQ(session::bar_row(dragging, 1), "End (or Enter)   G:whole glyphs");
  // The frame runs through the centres of the corner dots, in XOR colour 12.
  EXPECT_EQ(dragging.at(22 + 4 * 4, 152 + 4 * 6), 12) << "the block's left side";
  Canvas want;
  for (int y = 4; y <= 7; ++y)
    for (int x = 4; x <= 9; ++x) want.dot[y][x] = 1;
  for (int y = 5; y <= 6; ++y)
    for (int x = 5; x <= 6; ++x) want.dot[y][x] = 0;
  // The block (8, 4)-(9, 5) ended at (9, 5); the click at (30, 20) puts
  // that corner there.
  for (int y = 0; y <= 1; ++y)
    for (int x = 0; x <= 1; ++x) want.dot[19 + y][29 + x] = want.dot[4 + y][8 + x];
  EXPECT_TRUE(session::shows(s.picture("done"), want));
}

// The big view shows the cell under the cursor at 12 pixels a dot, named,
// follows the cursor into another cell and every dot change, and the pen
// draws in it.
TEST(big_view, follows_the_cursor_and_every_dot_and_the_pen_draws_in_it) {
  PointingSession s;
  const Bytes font = session::pattern_font(3);
  s.put("f.fnt", font);
  const Canvas canvas = Canvas::of_font(font);
  const std::string script = "key G\nkey A\nkey Enter\n" + s.shot("a") + point_zoom(2, 3) +
                             "click left\n" + s.shot("drawn") + "key D\nkey Right\nkey Z\n" +
                             "key Esc\n" + s.shot("z") + "key Shift+Right\n" + s.shot("b") +
                             session::QUIT;
  const Outcome r = s.run(script, session::with_args({"f.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  auto shows_cell = [](const Shot& shot, const Canvas& c, int left, int top) {
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        if (zoom_dot(shot, i, j) != (c.dot[top + j][left + i] != 0)) return false;
    return true;
  };
  const Shot a = s.picture("a");
  EXPECT_EQ(session::text_at(a, 544, 150, 9), "Char 41 A");
  EXPECT_TRUE(shows_cell(a, canvas, 8, 16));
  EXPECT_EQ(a.at(541, 165), 12) << "the cursor's dot (0, 0) is marked";
  Canvas want = canvas;
  want.dot[19][10] = !want.dot[19][10];
  const Shot drawn = s.picture("drawn");
  EXPECT_TRUE(session::shows(drawn, want));
  EXPECT_TRUE(shows_cell(drawn, want, 8, 16));
  EXPECT_EQ(cursor_fields(drawn), "Char 41 A  Dot 2,3");
  want.dot[19][11] = 1;
  EXPECT_TRUE(shows_cell(s.picture("z"), want, 8, 16));
  const Shot b = s.picture("b");
  EXPECT_EQ(session::text_at(b, 544, 150, 9), "Char 42 B");
  EXPECT_TRUE(shows_cell(b, want, 16, 16));
}

// Without the extras a point line is the captured mouse's relative motion,
// and nothing of the big view or the pen is drawn.
TEST(pointing, without_the_extras_a_click_on_a_dot_is_enter_and_draws_no_big_view) {
  Session s(PIXOR_BINARY);
  s.put("blank.fnt", Bytes(752, 0));
  const std::string script =
      point_dot(10, 10) + "click left\n" + s.shot("popup") + "key Esc\n" + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"blank.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot popup = s.picture("popup");
  EXPECT_EQ(session::text_at(popup, 12, 35, 3), "Dot") << "Enter opened the main popup";
  EXPECT_TRUE(session::shows(popup, Canvas{}));
  for (int y = 150; y < 260; ++y)
    for (int x = 538; x < 640; ++x) ASSERT_EQ(popup.at(x, y), 0) << x << "," << y;
}

}  // namespace
