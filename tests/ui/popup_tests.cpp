// The popup list menu: its geometry and pixels, the highlight bar's moves with
// and without Shift, scrolling a long list, hotkeys, Esc and Enter, and the
// screen put back exactly, pointer sprite included.
#include "ui/popup.h"

#include <algorithm>
#include <string>

#include "input/mouse.h"
#include "ui_fixture.h"

namespace {

using namespace ui_test;

// The longest item, "Option", has 6 characters, which gives the popup its width of 8 * 6 + 24 = 72
// pixels.
const char* const main_items[] = {"File", "Dot", "Edit", "Option"};
// Six items, so that a Shift move of four can both land inside the list and run into its end.
const char* const edit_items[] = {"Copy", "Move", "H mirror", "V mirror", "Fill", "Delete"};
const char* const long_items[] = {"Item 0", "Item 1", "Item 2", "Item 3", "Item 4",
                                  "Item 5", "Item 6", "Item 7", "Item 8", "Item 9"};

// Both corners belong to the rectangle, and its outline is one pixel thick.
bool on_border(int x, int y, int x0, int y0, int x1, int y1) {
  bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
  return inside && (x == x0 || x == x1 || y == y0 || y == y1);
}

// The picture of an open popup at (x0, y0) over a colour 5 background: rows[r]
// is the text shown in visible row r, bar_row the highlighted row.
std::function<int(int, int)> popup_picture(int x0, int y0, int length,
                                           std::vector<const char*> rows, int bar_row) {
  // Both edges are inclusive. Four rows of length 6 opened at (0, 20) end at x 0 + 48 + 23 = 71
  // and y 20 + 40 + 9 = 69.
  int x1 = x0 + 8 * length + 23;
  int y1 = y0 + 10 * static_cast<int>(rows.size()) + 9;
  return [=](int x, int y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return 5;
    // The frame is two nested outlines that touch, which makes a line two pixels thick with a
    // black margin outside it, 3 pixels wide at the sides and 1 at the top and bottom.
    if (on_border(x, y, x0 + 3, y0 + 1, x1 - 3, y1 - 1)) return 9;
    if (on_border(x, y, x0 + 4, y0 + 2, x1 - 4, y1 - 2)) return 9;
    for (size_t r = 0; r < rows.size(); ++r) {
      int top = y0 + 5 + 10 * static_cast<int>(r);
      if (y < top || y > top + 9) continue;
      int ink = text_dot(x0 + 12, top, rows[r], x, y) ? 15 : 0;
      // The bar reaches 4 pixels past the text on either side: for length 6 the text spans x0 + 12
      // to x0 + 59 and the bar x0 + 8 to x0 + 63. It inverts what it covers, so black turns to 15
      // and the letters to 0.
      bool bar = static_cast<int>(r) == bar_row && x >= x0 + 8 && x <= x0 + 8 * length + 15;
      return bar ? ink ^ 15 : ink;
    }
    return 0;
  };
}

// A background of colour 5 with the pointer sprite standing where every popup
// of these tests opens.
struct PopupScreen : UiSession {
  // The pointer goes on after the background and before a test takes its snapshot, so the restored
  // screen must include it. popup_picture has no pointer in it, so the sprite must be gone while
  // the menu is open.
  PopupScreen() {
    paint_background();
    pointer_move(30, 40);
  }
};

TEST(popup_menu, draws_frame_items_and_bar_where_its_geometry_says) {
  struct Case {
    int16_t x;
    int x0;  // where the popup opens: x rounded down to a byte
  };
  for (Case c : {Case{0, 0}, Case{13, 8}}) {
    SCOPED_TRACE(c.x);
    PopupScreen screen;
    // Any colour but 15 would do here: the menu leaves 15 as the drawing colour, not the one its
    // caller had set.
    gr_set_color(3);
    Planes before = snapshot();
    std::vector<::testing::AssertionResult> seen;
    // The observer runs before each key is handled, so picture 0 shows the menu as opened and
    // picture 1 the effect of Down. That lets i serve as the expected bar row. The box is two
    // pixels larger than the popup to catch drawing outside it.
    observer = [&](size_t i) {
      // The main menu's popup covers x x0..x0 + 71 and y 20..69.
      seen.push_back(box_matches(
          std::max(0, c.x0 - 2), 18, c.x0 + 73, 71,
          popup_picture(c.x0, 20, 6, {"File", "Dot", "Edit", "Option"}, static_cast<int>(i))));
    };
    feed({Key{K_DOWN}, Key{K_ESC}});
    EXPECT_EQ(popup_menu(4, main_items, 4, c.x, 20, save_under, "FDEO"), -1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0]) << "as opened, bar on File";
    EXPECT_TRUE(seen[1]) << "after Down, bar on Dot";
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(gr_get_color(), 15u);
  }
}

// The result is an index into items, or -1 for Esc. A hotkey's place in its string is the index it
// picks, at once and wherever the bar stands: 'm' in "CMHVFD" gives 1. Shift moves the bar by four
// and stops at the ends, so from item 4 it reaches 5, not 8. Six rows are visible there, so the
// step is not the height of the list.
TEST(popup_menu, returns_the_choice_and_puts_the_screen_back) {
  struct Case {
    const char* what;
    int16_t count;
    const char* const* items;
    const char* hotkeys;
    std::vector<Key> keys;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {"Enter at once", 4, main_items, "FDEO", {Key{K_ENTER}}, 0},
      {"Esc", 4, main_items, "FDEO", {Key{K_ESC}}, -1},
      {"Down", 4, main_items, "FDEO", {Key{K_DOWN}, Key{K_ENTER}}, 1},
      {"Up at the first item", 4, main_items, "FDEO", {Key{K_UP}, Key{K_ENTER}}, 0},
      {"Down past the last item",
       4,
       main_items,
       "FDEO",
       {Key{K_DOWN}, Key{K_DOWN}, Key{K_DOWN}, Key{K_DOWN}, Key{K_ENTER}},
       3},
      {"Left and Right", 4, main_items, "FDEO", {Key{K_LEFT}, Key{K_RIGHT}, Key{K_ENTER}}, 0},
      {"f with the bar on Edit", 4, main_items, "FDEO", {Key{K_DOWN}, Key{K_DOWN}, ch('f')}, 0},
      {"F", 4, main_items, "FDEO", {ch('F')}, 0},
      {"e", 4, main_items, "FDEO", {ch('e')}, 2},
      {"letters that are no hotkey",
       4,
       main_items,
       "FDEO",
       {ch('x'), ch('1'), ch(' '), Key{K_ENTER}},
       0},
      {"no hotkey table", 4, main_items, nullptr, {ch('f'), ch('D'), Key{K_DOWN}, Key{K_ENTER}}, 1},
      {"Shift+Down", 6, edit_items, "CMHVFD", {shifted(K_DOWN), Key{K_ENTER}}, 4},
      {"Shift+Down twice stops at the last",
       6,
       edit_items,
       "CMHVFD",
       {shifted(K_DOWN), shifted(K_DOWN), Key{K_ENTER}},
       5},
      {"Shift+Up stops at the first",
       6,
       edit_items,
       "CMHVFD",
       {Key{K_DOWN}, Key{K_DOWN}, shifted(K_UP), Key{K_ENTER}},
       0},
      {"Shift+Up by four",
       6,
       edit_items,
       "CMHVFD",
       {shifted(K_DOWN), Key{K_DOWN}, shifted(K_UP), Key{K_ENTER}},
       1},
      {"hotkey after a move", 6, edit_items, "CMHVFD", {shifted(K_DOWN), ch('m')}, 1},
      {"hotkey typed with Shift", 6, edit_items, "CMHVFD", {shifted('V')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupScreen screen;
    Planes before = snapshot();
    feed(c.keys);
    // As many rows as items are visible, so nothing scrolls in these cases.
    EXPECT_EQ(popup_menu(c.count, c.items, c.count, 0, 20, save_under, c.hotkeys), c.result);
    EXPECT_TRUE(script_used_up());
    EXPECT_TRUE(snapshot() == before);
  }
}

TEST(popup_menu, scrolls_ten_items_through_four_rows) {
  // The list scrolls only as far as it must to keep the chosen item among its four rows. Two
  // Shift+Down from item 0 choose item 8 with item 5 on top; three Up reach item 5 without
  // scrolling, and a fourth brings item 4 into the top row.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int first_shown;  // the item in the top row afterwards
    int bar_row;
  };
  const Key down{K_DOWN};
  const Key up{K_UP};
  const std::vector<Case> cases = {
      {"Down from item 3 to 4 scrolls up one row", {down, down, down, down}, 1, 3},
      {"Shift+Down from item 0 to 4 scrolls up one row", {shifted(K_DOWN)}, 1, 3},
      {"Shift+Down from item 3 to 7 redraws the whole list",
       {down, down, down, shifted(K_DOWN)},
       4,
       3},
      {"Shift+Down stops at item 9", {shifted(K_DOWN), shifted(K_DOWN), shifted(K_DOWN)}, 6, 3},
      {"Up above the top scrolls down one row",
       {shifted(K_DOWN), shifted(K_DOWN), up, up, up, up},
       4,
       0},
      {"Shift+Up by the whole list height redraws it",
       {shifted(K_DOWN), shifted(K_DOWN), up, up, up, shifted(K_UP)},
       1,
       0},
      {"Shift+Up stops at item 0",
       {shifted(K_DOWN), shifted(K_DOWN), shifted(K_DOWN), shifted(K_UP), shifted(K_UP),
        shifted(K_UP)},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupScreen screen;
    Planes before = snapshot();
    std::vector<Key> keys = c.keys;
    keys.push_back(Key{K_ENTER});
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never observed";
    observer = [&](size_t i) {
      // Only the poll for the added Enter counts, when all the moves of the case have been drawn.
      if (i + 1 < keys.size()) return;
      std::vector<const char*> rows;
      for (int r = 0; r < 4; ++r) rows.push_back(long_items[c.first_shown + r]);
      shown = box_matches(0, 18, 73, 71, popup_picture(0, 20, 6, rows, c.bar_row));
    };
    feed(keys);
    // The choice counts from the start of the whole list, not from the top visible row: with item
    // 4 on top and the bar in row 3 it is 7.
    EXPECT_EQ(popup_menu(10, long_items, 4, 0, 20, save_under, nullptr), c.first_shown + c.bar_row);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script_used_up());
    EXPECT_TRUE(snapshot() == before);
  }
}

// The right edge is 8 * length + 23, so 77 characters end exactly at x 639 and one more is too
// wide. A refused list returns 0, which is also the index of the first item, so the result alone
// can't tell the two apart; the poll count and the frame can.
TEST(popup_menu, opens_nothing_for_a_list_that_does_not_fit) {
  struct Case {
    const char* what;
    int item_length;
    int16_t count;
    int16_t y;
    bool opens;
  };
  const Case cases[] = {
      {"an item of 79 characters", 79, 1, 20, false},
      {"an item of 78 characters reaches x 647", 78, 1, 20, false},
      {"an item of 77 characters reaches x 639", 77, 1, 20, true},
      {"a list reaching y 489", 4, 4, 440, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupScreen screen;
    std::string wide(static_cast<size_t>(c.item_length), 'w');
    const char* const items[] = {wide.c_str(), "b", "c", "d"};
    Planes before = snapshot();
    bool frame_seen = false;
    // With the popup at x 0, the left side of the outer frame is at x 3, and y + 10 lies between
    // its top and bottom even for a single row. If nothing opens, no key is polled and the flag
    // stays false.
    observer = [&](size_t) { frame_seen = vga_pixel(3, c.y + 10) == 9; };
    feed({Key{K_ESC}});
    EXPECT_EQ(popup_menu(c.count, items, c.count, 0, c.y, save_under, nullptr), c.opens ? -1 : 0);
    EXPECT_EQ(next_key, c.opens ? 1u : 0u) << "polls";
    EXPECT_EQ(frame_seen, c.opens);
    EXPECT_TRUE(snapshot() == before);
  }
}

// With count 2 the longer third item must not count, and an empty list gives 0.
TEST(max_item_length, gives_the_longest_of_the_first_count_items) {
  const char* const items[] = {"ab", "a", "abcdef"};
  EXPECT_EQ(max_item_length(0, items), 0);
  EXPECT_EQ(max_item_length(2, items), 2);
  EXPECT_EQ(max_item_length(3, items), 6);
}

}  // namespace
