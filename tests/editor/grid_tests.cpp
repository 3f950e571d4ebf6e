// The editing view and the cursor: grid lines and labels, dots in the grid and
// the preview, the XOR block frame, and cursor moves within the bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/mouse.h"
#include "platform/vga.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace {

// Runs before each screen test, and again for each case of most table-driven ones, so pixels,
// cursor and bounds left by an earlier case can't leak in. It draws no grid; a test that needs one
// calls draw_grid or redraw_editor itself.
void start_screen() {
  reset_editor_state();
  gr_init();
}

// Changes only the canvas byte, not the screen, so a test must redraw, or draw the dot itself,
// before it compares pixels.
void set_canvas_dot(int x, int y, uint8_t value) { canvas[y * CANVAS_STRIDE + x] = value; }

TEST(draw_grid, shows_the_major_colour_wherever_lines_cross) {
  start_screen();
  EXPECT_EQ(draw_grid(), 1);
  struct Case {
    int x, y, colour;
    const char* what;
  };
  // Dots are 4 pixels apart from (20, 150) and cells are 8 dots wide, so cell lines fall at x =
  // 20, 52, 84 and y = 150, 182. At a crossing one pixel belongs to two lines, and the major
  // colour must win whichever was drawn last.
  const Case cases[] = {
      {24, 154, 9, "minor crossing minor"},
      {24, 150, 10, "minor vertical on the top border"},
      {52, 154, 10, "cell line crossing a minor line"},
      {84, 182, 10, "two cell lines"},
      {20, 150, 10, "top left corner"},
      {532, 342, 10, "bottom right corner"},
      {24, 342, 10, "minor vertical on the bottom border"},
      {532, 158, 10, "minor horizontal on the right border"},
      {24, 151, 9, "minor vertical between crossings"},
      {52, 151, 10, "cell line between crossings"},
      {21, 151, 0, "inside a dot"},
      {533, 150, 0, "right of the grid"},
      {20, 343, 0, "below the grid"},
  };
  for (const Case& c : cases) EXPECT_EQ(vga_pixel(c.x, c.y), c.colour) << c.what;
  // draw_grid leaves the label colour as the current drawing colour.
  EXPECT_EQ(gr_get_color(), grid_label_color);
}

TEST(draw_grid, labels_columns_0_to_f_and_rows_2_to_7) {
  start_screen();
  draw_grid();
  struct Case {
    char label;
    int x, y;
  };
  // Labels are centred on their 32-pixel cells: column F spans x = 500 to 532, so its 8-pixel
  // glyph starts at 512. The y given here is a blank row, and the glyph's own rows start one pixel
  // lower.
  const Case cases[] = {{'0', 32, 140}, {'F', 512, 140}, {'2', 10, 162}, {'7', 10, 322}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(vga_pixel(c.x + i, c.y), 0) << "top bar, x " << i;
    for (int r = 0; r < 8; ++r) {
      for (int i = 0; i < 8; ++i) {
        const bool set = builtin_font[8 * c.label + r] & (0x80 >> i);
        EXPECT_EQ(vga_pixel(c.x + i, c.y + 1 + r), set ? 11 : 0) << "row " << r << " x " << i;
      }
    }
  }
}

TEST(draw_dot_on, fills_the_square_between_the_lines_and_the_preview_pixel) {
  struct Case {
    int16_t x, y;
    int preview_x, preview_y;
  };
  // The preview shows one pixel per dot but leaves 4 blank rows after every 8 dot rows: y = 30 +
  // row + 4 * (row / 8). Row 7 lands on 37, row 8 on 42 and row 47 on 97.
  const Case cases[] = {{0, 7, 20, 37}, {0, 8, 20, 42}, {127, 47, 147, 97}, {9, 20, 29, 58}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dot " << c.x << ", " << c.y);
    start_screen();
    draw_grid();
    const int left = 20 + 4 * c.x;
    const int top = 150 + 4 * c.y;
    // The 5 x 5 pixels cover the dot's 3 x 3 inside and the grid lines on all four sides. They are
    // read before drawing, so both drawing and erasing can be checked against the untouched lines.
    int grid_ring[5][5];
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 5; ++i) grid_ring[j][i] = vga_pixel(left + i, top + j);
    }
    draw_dot_on(c.x, c.y);
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 5; ++i) {
        const bool inside = i >= 1 && i <= 3 && j >= 1 && j <= 3;
        EXPECT_EQ(vga_pixel(left + i, top + j), inside ? dot_color : grid_ring[j][i])
            << "at " << left + i << ", " << top + j;
      }
    }
    // Counting over the whole preview also catches a stray pixel, which checking the expected
    // position alone would miss.
    int preview_set = 0;
    for (int y = 30; y <= 97; ++y) {
      for (int x = 20; x <= 147; ++x) preview_set += vga_pixel(x, y) != 0;
    }
    EXPECT_EQ(preview_set, 1);
    EXPECT_EQ(vga_pixel(c.preview_x, c.preview_y), dot_color);

    draw_dot_off(c.x, c.y);
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(vga_pixel(left + i, top + j), grid_ring[j][i]);
    }
    EXPECT_EQ(vga_pixel(c.preview_x, c.preview_y), 0);
  }
}

// Erasing must not cut into the lines a dot shares with its neighbours. Dot (8, 8) starts a cell,
// so its left line at x = 52 is major and its right line at x = 56 is minor.
TEST(draw_dot_off, leaves_the_grid_lines_between_set_neighbours) {
  start_screen();
  // A 3 x 3 patch of set dots across a cell corner, whose middle is erased.
  for (int y = 7; y <= 9; ++y) {
    for (int x = 7; x <= 9; ++x) set_canvas_dot(x, y, 1);
  }
  redraw_editor();
  // The pointer is XORed onto the screen, so it has to be off while the pixels under it change;
  // otherwise taking it away later would leave marks.
  pointer_hide();
  draw_dot_off(8, 8);
  pointer_show();
  // draw_dot_off changes only the screen, so the canvas must be cleared too before the comparison
  // with a fresh redraw can match.
  set_canvas_dot(8, 8, 0);
  EXPECT_TRUE(editor_area_matches_redraw());
  EXPECT_EQ(vga_pixel(52, 184), grid_major_color);
  EXPECT_EQ(vga_pixel(56, 184), grid_minor_color);
}

TEST(redraw_editor, clears_below_the_bar_and_draws_grid_dots_and_pointer) {
  start_screen();
  // Colour 3 over the whole screen shows which rows the redraw clears: rows 0 to 19 keep it, and
  // row 20 onwards loses it.
  gr_fill_box(0, 0, 639, 479, 3, 0);
  set_canvas_dot(127, 47, 1);
  set_canvas_dot(0, 0, 2);  // any nonzero byte is a set dot
  cursor_move_to(1, 0);
  pointer_hide();
  EXPECT_EQ(redraw_editor(), 1);
  EXPECT_EQ(vga_pixel(0, 19), 3) << "the command bar is not touched";
  EXPECT_EQ(vga_pixel(511, 0), 3);
  EXPECT_EQ(vga_pixel(0, 20), 0);
  EXPECT_EQ(vga_pixel(639, 479), 0);
  EXPECT_EQ(vga_pixel(21 + 4 * 127, 151 + 4 * 47), dot_color);
  EXPECT_EQ(vga_pixel(147, 97), dot_color);
  EXPECT_EQ(vga_pixel(20, 30), dot_color);
  // The pointer is shown centred on dot (1, 0): centre (26, 152), XOR colour 15.
  EXPECT_EQ(mouse.pointer_shown, 1);
  EXPECT_EQ(vga_pixel(26, 152), 15);
  EXPECT_EQ(vga_pixel(26, 150), grid_major_color ^ 15);
  // The pointer reaches 7 pixels left of its centre, to x = 19, which is outside the grid and so
  // shows plain 15.
  EXPECT_EQ(vga_pixel(19, 152), 15);
}

TEST(redraw_editor, draws_every_dot_of_a_full_canvas) {
  start_screen();
  std::memset(canvas, 1, CANVAS_STRIDE * CANVAS_HEIGHT);
  pointer_hide();
  redraw_editor();
  int preview_set = 0;
  for (int y = 30; y <= 97; ++y) {
    for (int x = 20; x <= 147; ++x) preview_set += vga_pixel(x, y) == dot_color;
  }
  // 128 x 48 dots make 6144 preview pixels; the blank rows between cell rows add nothing to the
  // count.
  EXPECT_EQ(preview_set, 6144);
  int dots_set = 0;
  for (int y = 0; y < 48; ++y) {
    // Samples the lower right pixel inside each dot, (23, 153) for dot (0, 0), so a grid line is
    // never counted as a dot.
    for (int x = 0; x < 128; ++x) dots_set += vga_pixel(21 + 4 * x + 2, 151 + 4 * y + 2) != 0;
  }
  EXPECT_EQ(dots_set, 6144);
}

// A move is taken whole or not at all, never clamped or split by axis: from (127, 10), a move by
// (1, 1) leaves y at 10 although 11 alone would be allowed.
TEST(cursor_move_by, refuses_a_whole_move_that_leaves_the_bounds) {
  struct Case {
    int16_t from_x, from_y, dx, dy, to_x, to_y;
  };
  const Case cases[] = {
      {127, 10, 1, 0, 127, 10},   {127, 10, 1, 1, 127, 10},  {127, 10, 0, 1, 127, 11},
      {0, 0, -1, 0, 0, 0},        {0, 0, 0, -1, 0, 0},       {5, 46, 2, 2, 5, 46},
      {100, 20, 27, 27, 127, 47}, {100, 20, 28, 0, 100, 20}, {3, 4, -3, -4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from_x << "," << c.from_y << " by " << c.dx << "," << c.dy);
    start_screen();
    cursor_move_to(c.from_x, c.from_y);
    cursor_move_by(c.dx, c.dy);
    EXPECT_EQ(grid.cursor_x, c.to_x);
    EXPECT_EQ(grid.cursor_y, c.to_y);
    // The pointer follows the cursor: its sprite corner is 7 up and left of the centre.
    EXPECT_EQ(mouse.pointer_x, 22 + 4 * c.to_x - 7);
    EXPECT_EQ(mouse.pointer_y, 152 + 4 * c.to_y - 7);
  }
}

TEST(cursor_move_to, keeps_the_second_corner_of_the_bounds_exclusive) {
  struct Case {
    int16_t x, y;
    bool accepted;
  };
  // These cases set no bounds, so they also check that the reset state allows the whole canvas.
  const Case whole_canvas[] = {{128, 0, false}, {0, 48, false}, {127, 47, true}, {-1, 0, false}};
  for (const Case& c : whole_canvas) {
    start_screen();
    cursor_move_to(c.x, c.y);
    EXPECT_EQ(grid.cursor_x == c.x && grid.cursor_y == c.y, c.accepted) << c.x << ", " << c.y;
  }
  const Case narrowed[] = {
      {20, 15, false}, {15, 20, false}, {19, 19, true}, {10, 10, true}, {9, 10, false},
  };
  for (const Case& c : narrowed) {
    start_screen();
    // The cursor goes to (15, 15) before the bounds narrow, so a refused move leaves it at a
    // position that differs from every refused target.
    cursor_move_to(15, 15);
    cursor_set_bounds(10, 10, 20, 20);
    cursor_move_to(c.x, c.y);
    EXPECT_EQ(grid.cursor_x == c.x && grid.cursor_y == c.y, c.accepted) << c.x << ", " << c.y;
  }
}

TEST(cursor_set_bounds, clamps_to_the_canvas_without_moving_the_cursor) {
  struct Case {
    int16_t x0, y0, x1, y1;
    Rect stored;
  };
  const Case cases[] = {
      {0, 0, 600, 400, {0, 0, 128, 48}},
      {-3, -2, 10, 10, {0, 0, 10, 10}},
      {5, 6, 128, 48, {5, 6, 128, 48}},
  };
  for (const Case& c : cases) {
    start_screen();
    cursor_move_to(7, 8);
    // Read after the cursor move, so that anything the move draws is not counted. An unchanged
    // value at the end means that setting the bounds drew nothing.
    const uint32_t generation = vga_generation();
    cursor_set_bounds(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(grid.cursor_bounds.x0, c.stored.x0);
    EXPECT_EQ(grid.cursor_bounds.y0, c.stored.y0);
    EXPECT_EQ(grid.cursor_bounds.x1, c.stored.x1);
    EXPECT_EQ(grid.cursor_bounds.y1, c.stored.y1);
    EXPECT_EQ(grid.cursor_x, 7);
    EXPECT_EQ(grid.cursor_y, 8);
    EXPECT_EQ(vga_generation(), generation);
  }
}

TEST(cursor_home, puts_the_cursor_on_dot_0_0_with_the_whole_canvas_and_draws_nothing) {
  start_screen();
  cursor_move_to(30, 30);
  // These bounds exclude (0, 0), so cursor_home has to widen them as well as move the cursor.
  // Since it draws nothing, the caller must redraw to show the new position.
  cursor_set_bounds(20, 20, 40, 40);
  const uint32_t generation = vga_generation();
  EXPECT_EQ(cursor_home(), 1);
  EXPECT_EQ(vga_generation(), generation);
  EXPECT_EQ(grid.cursor_x, 0);
  EXPECT_EQ(grid.cursor_y, 0);
  EXPECT_EQ(grid.cursor_bounds.x0, 0);
  EXPECT_EQ(grid.cursor_bounds.y0, 0);
  EXPECT_EQ(grid.cursor_bounds.x1, 128);
  EXPECT_EQ(grid.cursor_bounds.y1, 48);
}

// Both corners of this Rect are dots on the frame, unlike the cursor bounds, whose second corner
// is exclusive. Drawing is by XOR, so a second identical call removes the frame.
TEST(draw_block_frame, runs_through_the_corner_dot_centres_and_undoes_itself) {
  start_screen();
  pointer_hide();
  redraw_editor();
  // Dots (1, 1) to (3, 2): centres (26, 156) and (34, 160).
  draw_block_frame(Rect{1, 1, 3, 2});
  EXPECT_EQ(vga_pixel(30, 156), block_frame_color);                     // top side, in a dot
  EXPECT_EQ(vga_pixel(28, 156), block_frame_color ^ grid_minor_color);  // top side, on a line
  EXPECT_EQ(vga_pixel(26, 158), block_frame_color ^ grid_minor_color);  // left side, on a line
  EXPECT_EQ(vga_pixel(34, 159), block_frame_color);                     // right side
  EXPECT_EQ(vga_pixel(30, 160), block_frame_color);                     // bottom side
  // Two sides meet at each corner, and the second XOR there cancels the first.
  EXPECT_EQ(vga_pixel(26, 156), 0) << "corners are drawn twice and keep their colour";
  EXPECT_EQ(vga_pixel(30, 157), 0) << "inside the frame";
  EXPECT_FALSE(editor_area_matches_redraw());
  draw_block_frame(Rect{1, 1, 3, 2});
  EXPECT_TRUE(editor_area_matches_redraw());
  // A frame of one dot leaves no visible mark.
  draw_block_frame(Rect{5, 5, 5, 5});
  // With both corners on one dot, all four sides fall on the single pixel (42, 172), and an even
  // number of XORs cancels out.
  EXPECT_TRUE(editor_area_matches_redraw());
}

}  // namespace
