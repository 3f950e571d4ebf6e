// Sessions in the Edit menu: the six block commands on blocks that span glyph
// cells, one-dot and whole-canvas blocks, and Esc while selecting and placing.
// Each leaves the canvas that a model of the command gives, and no frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

const char EDIT_ROW[] = "Copy  Move  H_mirror  V_mirror  Fill  Delete";

struct Block {
  int x0, y0, x1, y1;
};

void fill(Canvas& c, Block b, uint8_t value) {
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) c.dot[y][x] = value;
}

enum class Mode { copy, move, h_mirror, v_mirror };

// The whole block is read (and, but for Copy, cleared) before the first dot of
// the destination is written.
Canvas transfer(Canvas c, Block b, int dx, int dy, Mode mode) {
  const int w = b.x1 - b.x0 + 1;
  const int h = b.y1 - b.y0 + 1;
  std::vector<uint8_t> taken;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) {
      taken.push_back(c.dot[y][x]);
      if (mode != Mode::copy) c.dot[y][x] = 0;
    }
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int tx = b.x0 + dx + (mode == Mode::h_mirror ? w - 1 - i : i);
      const int ty = b.y0 + dy + (mode == Mode::v_mirror ? h - 1 - j : j);
      c.dot[ty][tx] = taken[static_cast<size_t>(j * w + i)];
    }
  return c;
}

TEST(edit_menu, fill_and_delete_blocks_across_glyph_cells) {
  Session s(PIXOR_BINARY);
  s.put("blank.fnt", Bytes(752, 0));
  // Fill (6, 6) to (9, 9), which meets four cells, then Delete (8, 8) back to
  // (7, 7), ended with E.
  const std::string script = "key E\nmove 48 48\nkey F\n" + s.shot("begun") + "move 24 24\n" +
                             s.shot("stretched") + "key Enter\n" +
                             "move -8 -8\nkey d\nmove -8 -8\nkey e\n" + s.shot("done") +
                             "key Esc\n" + session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"blank.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot begun = s.picture("begun");
  EXPECT_EQ(session::bar_row(begun, 0), "Fill");
  EXPECT_EQ(session::bar_row(begun, 1), "End (or Enter)");
  // The frame runs through the centres of dots (6, 6) and (9, 9) in colour 12.
  const Shot stretched = s.picture("stretched");
  EXPECT_EQ(stretched.at(50, 176), 12) << "top side";
  EXPECT_EQ(stretched.at(46, 184), 12) << "left side";
  EXPECT_EQ(stretched.at(50, 188), 12) << "bottom side";
  EXPECT_EQ(stretched.at(46, 176), 0) << "a corner is drawn twice in XOR";
  Canvas want;
  fill(want, {6, 6, 9, 9}, 1);
  fill(want, {7, 7, 8, 8}, 0);
  const Shot done = s.picture("done");
  EXPECT_EQ(session::bar_row(done, 0), "Edit");
  EXPECT_EQ(session::bar_row(done, 1), EDIT_ROW);
  EXPECT_TRUE(session::editor_is(done, want, 7, 7));
  EXPECT_EQ(s.read("OUT.FNT"), want.font());
}

TEST(edit_menu, each_command_leaves_the_block_its_model_gives_and_no_frame) {
  const Canvas start = Canvas::of_font(session::pattern_font(9));
  Canvas filled_dot = start;
  filled_dot.dot[4][4] = 1;
  Canvas deleted = start;
  fill(deleted, {0, 0, 4, 4}, 0);
  Canvas far_copy = start;
  far_copy.dot[34][34] = start.dot[4][4];
  struct Case {
    const char* what;
    std::string keys;  // in the Edit menu, from dot (4, 4)
    Canvas canvas;
    int cursor_x, cursor_y;
  };
  const Case cases[] = {
      {"Copy onto an overlapping place", "key C\nmove 56 56\nkey Enter\nmove 24 16\nkey Enter\n",
       transfer(start, {4, 4, 11, 11}, 3, 2, Mode::copy), 14, 13},
      {"Copy of a block selected up and to the left",
       "key C\nmove -24 -24\nkey Enter\nmove 32 0\nkey Enter\n",
       transfer(start, {1, 1, 4, 4}, 4, 0, Mode::copy), 5, 1},
      // Placing keeps the block on the canvas: 8 dots left would put it at
      // x -4, so that motion is refused whole; 4 dots left are allowed.
      {"Copy stopped at the left edge",
       "key C\nmove 56 56\nkey Enter\nmove -64 0\nmove -32 0\nkey Enter\n",
       transfer(start, {4, 4, 11, 11}, -4, 0, Mode::copy), 7, 11},
      {"Move one dot to the right", "key m\nmove 56 56\nkey Enter\nmove 8 0\nkey P\n",
       transfer(start, {4, 4, 11, 11}, 1, 0, Mode::move), 12, 11},
      {"H mirror, at once after the selection", "key H\nmove 80 24\nkey Enter\n",
       transfer(start, {4, 4, 14, 7}, 0, 0, Mode::h_mirror), 14, 7},
      {"V mirror, ended with E", "key v\nmove 8 80\nkey e\n",
       transfer(start, {4, 4, 5, 14}, 0, 0, Mode::v_mirror), 5, 14},
      {"H mirror of one column changes nothing", "key h\nmove 0 40\nkey Enter\n", start, 4, 9},
      {"V mirror of one row changes nothing", "key V\nmove 40 0\nkey Enter\n", start, 9, 4},
      {"Fill of one dot", "key f\nkey Enter\n", filled_dot, 4, 4},
      {"Delete back to the top left", "key D\nmove -32 -32\nkey Enter\n", deleted, 0, 0},
      {"Copy of one dot anywhere", "key c\nkey Enter\nmove 240 240\nkey Enter\n", far_copy, 34, 34},
      {"Esc while selecting", "key C\nmove 24 24\nkey Esc\n", start, 7, 7},
      // Placing kept the cursor at x >= 3; after Esc it reaches (0, 0) again.
      {"Esc while placing", "key M\nmove 24 24\nkey Enter\nmove 40 0\nkey Esc\nmove -96 -56\n",
       start, 0, 0},
      {"Esc in the popup", "key Enter\nkey Down\nkey Esc\n", start, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PIXOR_BINARY);
    s.put("a.fnt", session::pattern_font(9));
    const Outcome r = s.run("key E\nmove 32 32\n" + c.keys + s.shot("done") + "key Esc\n" +
                                session::save_as("out.fnt") + session::QUIT,
                            session::with_args({"a.fnt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot done = s.picture("done");
    EXPECT_EQ(session::bar_row(done, 0), "Edit");
    EXPECT_EQ(session::bar_row(done, 1), EDIT_ROW);
    EXPECT_TRUE(session::editor_is(done, c.canvas, c.cursor_x, c.cursor_y));
    EXPECT_EQ(s.read("OUT.FNT"), c.canvas.font());
  }
}

TEST(edit_menu, copy_and_move_show_the_place_prompt_and_the_mirrors_do_not) {
  struct Case {
    const char* key;
    const char* title;
    const char* row2;  // after the selection was ended
  };
  const Case cases[] = {
      {"C", "Copy", "Place (or Enter)"},
      {"M", "Move", "Place (or Enter)"},
      {"H", "H mirror", "Copy  Move  H_mirror  V_mirror  Fill  Delete"},
      {"V", "V mirror", "Copy  Move  H_mirror  V_mirror  Fill  Delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Session s(PIXOR_BINARY);
    const Outcome r =
        s.run("key E\nmove 8 8\nkey " + std::string(c.key) + "\n" + s.shot("select") +
              "move 8 8\nkey Enter\n" + s.shot("next") + "key Esc\nkey Esc\n" + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot select = s.picture("select");
    EXPECT_EQ(session::bar_row(select, 0), c.title);
    EXPECT_EQ(session::bar_row(select, 1), "End (or Enter)");
    EXPECT_EQ(session::bar_row(s.picture("next"), 1), c.row2);
  }
}

TEST(edit_menu, a_whole_canvas_block_mirrors_and_fills_but_copies_only_onto_itself) {
  Session s(PIXOR_BINARY);
  s.put("a.fnt", session::pattern_font(11));
  // The mouse driver keeps its position within x 0 to 639 and y 0 to 399, and
  // each step starts from (296, 96): at most 42 dots right, 37 left, 12 up.
  const std::string to_far_corner =
      "move 336 0\nmove 336 0\nmove 336 0\nkey Right\nmove 0 296\nmove 0 80\n";
  const std::string to_near_corner = "move -296 0\nmove -296 0\nmove -296 0\nmove -128 0\n" +
                                     session::repeat("move 0 -96", 3) + "move 0 -88\n";
  const std::string script =
      "key E\nkey H\n" + to_far_corner + "key Enter\n" + s.shot("mirrored") + "key C\n" +
      to_near_corner + "key Enter\nmove 8 8\nkey Right\nkey Down\n" + s.shot("placing") +
      "key Enter\n" + s.shot("copied") + "key F\n" + to_far_corner + "key Enter\n" +
      s.shot("filled") + "key Esc\n" + session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"a.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Canvas mirrored =
      transfer(Canvas::of_font(session::pattern_font(11)), {0, 0, 127, 47}, 0, 0, Mode::h_mirror);
  EXPECT_TRUE(session::editor_is(s.picture("mirrored"), mirrored, 127, 47));
  // While placing, no motion leaves the start: the frame stays round the canvas.
  const Shot placing = s.picture("placing");
  EXPECT_EQ(session::bar_row(placing, 1), "Place (or Enter)");
  const auto colour = [&](int x, int y) { return mirrored.dot[y][x] ? 14 : 0; };
  EXPECT_EQ(placing.at(22, 152), 15 ^ colour(0, 0)) << "the pointer is still on dot (0, 0)";
  EXPECT_EQ(placing.at(34, 152), 12 ^ colour(3, 0)) << "the frame's top side";
  EXPECT_EQ(placing.at(22, 164), 12 ^ colour(0, 3)) << "the frame's left side";
  EXPECT_TRUE(session::editor_is(s.picture("copied"), mirrored, 0, 0));
  Canvas full;
  fill(full, {0, 0, 127, 47}, 1);
  EXPECT_TRUE(session::editor_is(s.picture("filled"), full, 127, 47));
  EXPECT_EQ(s.read("OUT.FNT"), Bytes(752, 0xFF));
}

}  // namespace
