// The Edit menu's block commands, driven through the input queue the way the
// user's keys and mouse reach them: canvas bytes after each command, the cursor
// and its bounds, and an editor area with no frame or stray pointer left on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/block.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "host/headless.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace {

// Checks the block commands of edit_menu by comparing the canvas, cursor, bounds and screen with
// hand-written results. For a table case, run_case resets the editor, paints a Picture, shows it,
// queues the whole input and runs the menu until its last Esc; canvas_shows and expect_clean_end
// then judge what is left. The canvas, grid, block and input queue are global, so every run starts
// from a reset. The last test takes another way in, a headless script of mouse and keys, and
// builds its expected canvas step by step beside it.
constexpr uint16_t ESC_KEY_WORD = 0x011B;
constexpr int DIFFERENCES_SHOWN = 5;

// The script is queued ahead of the keyboard, so the host is polled only once
// it has run out while a command still waits for input. Esc keys then unwind
// every loop, and the test fails instead of hanging.
int polls_after_script = 0;

// Pushes a key only when none waits, so a loop gets one Esc at a time. The count rises on every
// poll and is what makes run_edit_menu report the missing input.
void guard_poll() {
  ++polls_after_script;
  if (!bios_kbd_available()) bios_kbd_push(ESC_KEY_WORD);
}
const HostOps guard_host = [] {
  HostOps ops = host_silent;
  ops.poll = guard_poll;
  return ops;
}();

// Each distance is kept as 7 bits in two's complement, so -2 becomes 0x7E and -1 becomes 0x7F. The
// range is -64 to 63: 64 would give the same bits as -64, which is why longer ways are split into
// several motions.
InputCode motion(int dx, int dy) {
  return static_cast<InputCode>(MOTION_MARKERS | (dx & 0x7F) << 8 | (dy & 0x7F));
}

// Puts the cursor at dot (0, 0), from which the first motion of each input is counted. The canvas
// must be painted after this call and before show_editor.
void start_editor() {
  reset_program_state();
  host_install(&guard_host);
  polls_after_script = 0;
  gr_init();
  cursor_home();
}

// A window of the canvas as rows of '#' (set) and '.' (clear), with its top left dot.
struct Picture {
  int16_t x, y;
  std::vector<std::string> rows;
};

// Any dot outside the rows counts as clear, and rows may differ in number and length. This lets
// paint wipe the rest of the canvas and canvas_shows demand that it is still empty.
bool picture_dot(const Picture& p, int x, int y) {
  const int j = y - p.y;
  const int i = x - p.x;
  if (j < 0 || j >= static_cast<int>(p.rows.size())) return false;
  if (i < 0 || i >= static_cast<int>(p.rows[j].size())) return false;
  return p.rows[j][i] == '#';
}

// Writes the canvas bytes only; the screen does not follow until show_editor is called.
void paint(const Picture& p) {
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) canvas[y * CANVAS_STRIDE + x] = picture_dot(p, x, y);
  }
}

// The canvas holds the picture in its window, 0 and 1 bytes only, and nothing elsewhere.
::testing::AssertionResult canvas_shows(const Picture& p) {
  int differences = 0;
  ::testing::Message shown;
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const uint8_t actual = canvas[y * CANVAS_STRIDE + x];
      const uint8_t expected = picture_dot(p, x, y) ? 1 : 0;
      // Compares the byte itself, so a set dot stored as anything but 1 is a difference, although
      // the window printed below shows it as '#'.
      if (actual == expected) continue;
      // Only the list of dots is cut short; the count goes on, so the message gives the true
      // total.
      if (differences < DIFFERENCES_SHOWN) {
        shown << " (" << x << ", " << y << ") is " << int{actual} << ";";
      }
      ++differences;
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  shown << "\nthe window holds:";
  for (size_t j = 0; j < p.rows.size(); ++j) {
    shown << "\n  ";
    for (size_t i = 0; i < p.rows[j].size(); ++i) {
      // A wrong dot outside the window is missing here and can be found only in the list above.
      shown << (canvas[(p.y + j) * CANVAS_STRIDE + p.x + i] ? '#' : '.');
    }
  }
  return ::testing::AssertionFailure() << differences << " dots differ:" << shown;
}

// Runs the Edit menu on the codes and the Esc that leaves it.
void run_edit_menu(const std::vector<InputCode>& codes) {
  // Everything is queued before the menu starts. If the codes end in an Esc of their own, that one
  // cancels the popup or the command and the one added below leaves the menu.
  for (InputCode code : codes) queue_push(code);
  queue_push(KEY_ESC);
  EXPECT_EQ(edit_menu(), 0);
  EXPECT_EQ(polls_after_script, 0) << "a command was still waiting when the input ran out";
}

// What every command leaves behind: no selection, the whole canvas as bounds,
// and an editor area that a fresh redraw with the pointer at the cursor gives.
void expect_clean_end(int16_t x, int16_t y) {
  EXPECT_EQ(grid.cursor_x, x);
  EXPECT_EQ(grid.cursor_y, y);
  EXPECT_EQ(block.block_selected, 0);
  EXPECT_EQ(grid.cursor_bounds.x0, 0);
  EXPECT_EQ(grid.cursor_bounds.y0, 0);
  // 128 and 48 lie one past the last dot, (127, 47). Placing a block narrows the bounds, so this
  // also proves that they were widened again.
  EXPECT_EQ(grid.cursor_bounds.x1, 128);
  EXPECT_EQ(grid.cursor_bounds.y1, 48);
  EXPECT_TRUE(editor_area_matches_redraw());
}

// The result is read in a window with the same top left dot as the picture before, but it may have
// more rows, as when a copy lands below the source.
struct BlockCase {
  const char* what;
  Picture before;
  std::vector<InputCode> input;  // from the cursor at dot (0, 0)
  std::vector<std::string> after;
  int16_t cursor_x, cursor_y;
};

void run_case(const BlockCase& c) {
  SCOPED_TRACE(c.what);
  start_editor();
  paint(c.before);
  show_editor();
  run_edit_menu(c.input);
  EXPECT_TRUE(canvas_shows({c.before.x, c.before.y, c.after}));
  expect_clean_end(c.cursor_x, c.cursor_y);
}

// Four dots by two, crossing no cell edge, with every column different.
const Picture bar_4x2 = {6, 5, {"........", "..##.#..", "..#.##..", "........"}};
// Three dots by two, asymmetric both ways, and a dot outside the block at (12, 6).
const Picture ell = {6, 5, {"........", "..##..#.", "..#.....", "........"}};
// Six by four dots over the cell edges at x = 8 and y = 8.
const Picture slab = {
    6, 5, {"........", ".######.", ".######.", ".######.", ".######.", "........"}};

// The cursor stays on the corner where the selection ended and carries the block by it. In the
// first case it goes from (8, 6) by (3, 1) to (11, 7), and a motion of (1, 0) places the block
// with the cursor at (12, 7). Selected from the bottom right, the cursor holds the top left corner
// instead.
TEST(block_transfer, moves_and_copies_every_dot_also_onto_its_own_source) {
  // The overlapping copy shows two rules. Clear dots are written too: dot (11, 7) was set and ends
  // clear. And row 8 receives "#.##", the source row as it was before the copy overwrote part of
  // it, so the block must not be read from dots already written.
  const BlockCase cases[] = {
      {"move one dot to the right",
       bar_4x2,
       {motion(8, 6), 'M', motion(3, 1), KEY_ENTER, motion(1, 0), KEY_ENTER},
       {"........", "...##.#.", "...#.##.", "........"},
       12,
       7},
      {"copy one right and one down, overlapping its source",
       bar_4x2,
       {motion(8, 6), 'C', motion(3, 1), KEY_ENTER, motion(1, 1), KEY_ENTER},
       {"........", "..##.#..", "..###.#.", "...#.##."},
       12,
       8},
      {"move up and left onto part of its source, ended with e and placed with p",
       bar_4x2,
       {motion(8, 6), 'M', motion(3, 1), 'e', motion(-2, -1), 'p'},
       {"##.#....", "#.##....", "........", "........"},
       9,
       6},
      {"copy selected from its bottom right corner",
       bar_4x2,
       {motion(11, 7), 'C', motion(-3, -1), 'E', motion(-2, 2), 'P'},
       {"........", "..##.#..", "..#.##..", "##.#....", "#.##...."},
       6,
       8},
      {"move stopped at the top left edge: motions past it are refused whole",
       {0,
        0,
        {"..............", "..............", "..............", "..............", "..............",
         "..............", "........##.#..", "........#.##.."}},
       {motion(8, 6), 'M', motion(3, 1), KEY_ENTER, motion(-9, 0), motion(-8, -7), motion(-8, -6),
        KEY_ENTER},
       {"##.#..........", "#.##..........", "..............", "..............", "..............",
        "..............", "..............", ".............."},
       3,
       1},
      {"copy stopped at the bottom right edge",
       {118, 40, {"..##.#....", "..#.##...."}},
       {motion(60, 40), motion(60, 0), 'C', motion(3, 1), KEY_ENTER, motion(5, 0), motion(4, 0),
        motion(0, 7), motion(0, 6), KEY_ENTER},
       {"..##.#....", "..#.##....", "..........", "..........", "..........", "..........",
        "......##.#", "......#.##"},
       127,
       47},
      {"one-dot copy placed anywhere",
       bar_4x2,
       {motion(8, 6), 'C', KEY_ENTER, motion(5, -1), KEY_ENTER},
       {".......#", "..##.#..", "..#.##..", "........"},
       13,
       5},
      {"one-dot move",
       bar_4x2,
       {motion(8, 6), 'M', KEY_ENTER, motion(-2, 3), KEY_ENTER},
       {"........", "...#.#..", "..#.##..", "........", "#......."},
       6,
       9},
  };
  // In the edge cases a motion is refused when any part of the block would leave the canvas, and
  // it is not shortened. With the block's left side at x = 8, -9 is refused; (-8, -7) is refused
  // for its row alone and does not move the block sideways either; (-8, -6) lands it at (0, 0).
  for (const BlockCase& c : cases) run_case(c);
}

// Ending the selection performs the mirror, with no placing stage. H reverses each row of the
// block, "##." to ".##", and V swaps its rows. The dot at (12, 6) lies outside the block and must
// stay, which would reveal a mirror that reaches too far.
TEST(block_transfer, mirrors_the_block_in_place_at_once) {
  const BlockCase cases[] = {
      {"H mirror of a 3 x 2 block",
       ell,
       {motion(8, 6), 'H', motion(2, 1), KEY_ENTER},
       {"........", "...##.#.", "....#...", "........"},
       10,
       7},
      {"V mirror of a 3 x 2 block, ended with E",
       ell,
       {motion(8, 6), 'V', motion(2, 1), 'E'},
       {"........", "..#...#.", "..##....", "........"},
       10,
       7},
      {"H mirror of one column changes nothing",
       ell,
       {motion(9, 6), 'H', motion(0, 1), KEY_ENTER},
       ell.rows,
       9,
       7},
      {"V mirror of one row changes nothing",
       ell,
       {motion(8, 7), 'V', motion(2, 0), KEY_ENTER},
       ell.rows,
       10,
       7},
      {"H mirror of one dot changes nothing", ell, {motion(8, 6), 'H', KEY_ENTER}, ell.rows, 8, 6},
      {"V mirror of one dot changes nothing", ell, {motion(8, 7), 'V', KEY_ENTER}, ell.rows, 8, 7},
  };
  for (const BlockCase& c : cases) run_case(c);
}

// The block is the same whichever corner comes first: from (9, 9) to (7, 7) it is three by three
// dots and touches four glyph cells, since cells meet at x = 8 and y = 8.
TEST(block_fill, sets_or_clears_every_dot_across_glyph_cells) {
  const BlockCase cases[] = {
      {"fill selected from the bottom right corner",
       ell,
       {motion(9, 9), 'F', motion(-2, -2), KEY_ENTER},
       {"........", "..##..#.", ".###....", ".###....", ".###....", "........"},
       7,
       7},
      {"delete",
       slab,
       {motion(7, 7), 'D', motion(2, 1), KEY_ENTER},
       {"........", ".######.", "....###.", "....###.", ".######.", "........"},
       9,
       8},
      {"fill of one dot",
       ell,
       {motion(13, 10), 'F', KEY_ENTER},
       {"........", "..##..#.", "..#.....", "........", "........", ".......#"},
       13,
       10},
      {"delete of one dot",
       ell,
       {motion(8, 6), 'D', 'e'},
       {"........", "...#..#.", "..#.....", "........"},
       8,
       6},
  };
  for (const BlockCase& c : cases) run_case(c);
}

// Esc does not take the cursor back: a copy selected to (10, 7) and dragged by (3, 2) leaves it at
// (13, 9). The cancelled moves also show that the source may not be cleared before the placing is
// confirmed.
TEST(edit_menu, esc_at_each_stage_leaves_the_canvas_and_the_bounds_as_they_were) {
  const BlockCase cases[] = {
      {"Esc in the popup", slab, {motion(8, 6), KEY_ENTER, KEY_ESC}, slab.rows, 8, 6},
      {"Esc in Copy's selection",
       slab,
       {motion(8, 6), 'C', motion(2, 1), KEY_ESC},
       slab.rows,
       10,
       7},
      {"Esc in Move's selection",
       slab,
       {motion(8, 6), 'M', motion(2, 1), KEY_ESC},
       slab.rows,
       10,
       7},
      {"Esc in H mirror's selection",
       slab,
       {motion(8, 6), 'H', motion(2, 1), KEY_ESC},
       slab.rows,
       10,
       7},
      {"Esc in V mirror's selection",
       slab,
       {motion(8, 6), 'V', motion(2, 1), KEY_ESC},
       slab.rows,
       10,
       7},
      {"Esc in Fill's selection",
       slab,
       {motion(8, 6), 'F', motion(2, 1), KEY_ESC},
       slab.rows,
       10,
       7},
      {"Esc in Delete's selection", slab, {motion(8, 6), 'D', KEY_ESC}, slab.rows, 8, 6},
      {"Esc while placing a copy",
       slab,
       {motion(8, 6), 'C', motion(2, 1), KEY_ENTER, motion(3, 2), KEY_ESC},
       slab.rows,
       13,
       9},
      {"Esc while placing a move",
       slab,
       {motion(8, 6), 'M', motion(2, 1), KEY_ENTER, motion(-1, 0), KEY_ESC},
       slab.rows,
       9,
       7},
      {"Esc while placing a one-dot move",
       slab,
       {'M', KEY_ENTER, motion(9, 9), KEY_ESC},
       slab.rows,
       9,
       9},
  };
  for (const BlockCase& c : cases) run_case(c);
}

// Each command started by its upper-case letter gives the reference canvas; its
// lower-case letter, its popup hotkey and its popup item must give the same.
TEST(edit_menu, starts_each_command_by_its_letter_in_either_case_or_from_the_popup) {
  struct Command {
    char letter;
    // Number of Down steps from the popup's first item.
    int popup_index;
    // Empty for commands that are finished by the Enter ending the selection; Copy and Move still
    // have to be placed.
    std::vector<InputCode> after_selection;
  };
  const Command commands[] = {
      {'C', 0, {motion(1, 1), KEY_ENTER}},
      {'M', 1, {motion(1, 1), KEY_ENTER}},
      {'H', 2, {}},
      {'V', 3, {}},
      {'F', 4, {}},
      {'D', 5, {}},
  };
  for (const Command& command : commands) {
    const InputCode upper = static_cast<InputCode>(command.letter);
    const InputCode lower = static_cast<InputCode>(command.letter - 'A' + 'a');
    // Opens the popup, steps down and takes the item: for H, with index 2, this is Enter, Down,
    // Down, Enter.
    std::vector<InputCode> by_arrows = {KEY_ENTER};
    for (int i = 0; i < command.popup_index; ++i) by_arrows.push_back(MOTION_DOWN);
    by_arrows.push_back(KEY_ENTER);
    const std::vector<std::vector<InputCode>> starters = {
        {upper}, {lower}, {KEY_ENTER, upper}, {KEY_ENTER, lower}, by_arrows};

    std::vector<uint8_t> reference;
    // The upper-case starter stands first in the list, so its run fills the reference and the
    // other four are compared with it.
    for (const std::vector<InputCode>& starter : starters) {
      SCOPED_TRACE(testing::Message() << command.letter << " started by " << starter.size()
                                      << " codes, first " << starter.front());
      start_editor();
      paint(ell);
      show_editor();
      const std::vector<uint8_t> before(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE);
      std::vector<InputCode> input = {motion(8, 6)};
      input.insert(input.end(), starter.begin(), starter.end());
      // Selects the three by two dots of the picture, which differ both ways, so that either
      // mirror has something to change.
      input.insert(input.end(), {motion(2, 1), KEY_ENTER});
      input.insert(input.end(), command.after_selection.begin(), command.after_selection.end());
      run_edit_menu(input);
      const std::vector<uint8_t> result(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE);
      if (reference.empty()) {
        reference = result;
        // Without this, five starters that all did nothing would agree and pass.
        EXPECT_NE(reference, before) << "the reference run changed nothing";
      } else {
        EXPECT_EQ(result, reference);
      }
    }
  }
}

// The block of all 128 x 48 dots, selected from dot (0, 0) on the default font.
const std::vector<InputCode> select_whole_canvas = {motion(63, 47), motion(63, 0), motion(1, 0),
                                                    KEY_ENTER};

TEST(block_transfer, works_on_a_block_of_the_whole_canvas) {
  using Expect = std::function<uint8_t(const std::vector<uint8_t>& before, int x, int y)>;
  struct Case {
    const char* what;
    InputCode letter;
    std::vector<InputCode> after_selection;
    // Gives the value wanted at a dot from the canvas as it was before the command.
    Expect dot;
  };
  const auto same = [](const std::vector<uint8_t>& b, int x, int y) {
    return b[y * CANVAS_STRIDE + x];
  };
  // The cursor bounds admit only the starting dot, so every motion is refused.
  const std::vector<InputCode> try_to_place = {motion(-1, 0), motion(0, -1), motion(-5, -3),
                                               KEY_ENTER};
  const Case cases[] = {
      {"H mirror",
       'H',
       {},
       [](const std::vector<uint8_t>& b, int x, int y) { return b[y * CANVAS_STRIDE + 127 - x]; }},
      {"V mirror",
       'V',
       {},
       [](const std::vector<uint8_t>& b, int x, int y) { return b[(47 - y) * CANVAS_STRIDE + x]; }},
      {"Fill", 'F', {}, [](const std::vector<uint8_t>&, int, int) { return uint8_t{1}; }},
      {"Delete", 'D', {}, [](const std::vector<uint8_t>&, int, int) { return uint8_t{0}; }},
      {"Copy placed where it is", 'C', try_to_place, same},
      {"Move placed where it is", 'M', try_to_place, same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_editor();
    font_load_default();
    // The canvas is filled from the font, so the font must be loaded first and the screen shown
    // last.
    font_to_canvas();
    show_editor();
    const std::vector<uint8_t> before(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE);
    std::vector<InputCode> input = {c.letter};
    // The steps across add up to 63 + 63 + 1 = 127, because one motion reaches no further than 63.
    input.insert(input.end(), select_whole_canvas.begin(), select_whole_canvas.end());
    input.insert(input.end(), c.after_selection.begin(), c.after_selection.end());
    run_edit_menu(input);
    int differences = 0;
    for (int y = 0; y < CANVAS_HEIGHT; ++y) {
      for (int x = 0; x < CANVAS_WIDTH; ++x) {
        if (canvas[y * CANVAS_STRIDE + x] != c.dot(before, x, y)) ++differences;
      }
    }
    EXPECT_EQ(differences, 0);
    // The cursor remains at the last dot selected, also after the refused motions of Copy and
    // Move.
    expect_clean_end(127, 47);
  }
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
  // Eight mickeys make one dot here. Move selects (8, 16) to (15, 23) and ends at (23, 23); Copy
  // selects back to (16, 16) and ends at (8, 24). The mirrors take the cursor to (15, 31) and
  // back, and the cancelled Copy leaves it at (9, 25). Fill runs from there to (20, 32), and
  // Delete from that corner back to (15, 31).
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

  // Copied once the font is on the canvas and before the menu runs; the lines below then repeat by
  // hand what the script does.
  Dots want{std::vector<uint8_t>(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE)};
  // Returns a reference, so the same call can read a dot, clear it or set it. left and top are the
  // cell's first dot.
  const auto cell = [&](int left, int top, int x, int y) -> uint8_t& {
    return want.at(left + x, top + y);
  };
  uint8_t glyph_a[8][8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Saved before it is cleared, since Move empties its source while the glyph is still needed
      // for both places it goes to.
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
    // Fill covers x 9 to 20 and y 25 to 32, and Delete clears x 15 to 20 in rows 31 and 32. Of the
    // turned glyph only column 8 and row 24 stay visible, so this must come after the loops above.
    for (int x = 9; x <= 20; ++x) want.at(x, y) = x >= 15 && y >= 31 ? 0 : 1;
  }

  EXPECT_EQ(edit_menu(), 0);
  // Guards against a menu that leaves before the script's last line; the poll count of the other
  // tests is not used in this one.
  EXPECT_TRUE(headless_script_done());
  EXPECT_EQ(std::vector<uint8_t>(canvas, canvas + CANVAS_HEIGHT * CANVAS_STRIDE), want.d);
  expect_clean_end(15, 31);
  headless_stop();
}

}  // namespace
