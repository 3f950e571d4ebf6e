// Sessions through the menus as a whole: the popup list that Enter opens in
// every menu and in the Yes/No question, and the escape burst (Shift with Esc
// or with the right button) backing out of nested levels to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.h"
#include "support/session.h"

namespace {

using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

TEST(popup_menu, enter_opens_the_list_of_every_menu_and_closing_puts_the_screen_back) {
  struct Case {
    const char* menu;
    const char* reach;  // from the main menu
    std::vector<std::string> items;
    const char* pick;   // in the popup
    std::string title;  // the start of the bar's first row after the pick
  };
  const Case cases[] = {
      {"main", "", {"File", "Dot", "Edit", "Option"}, "key Down\nkey Enter\n", "Dot"},
      {"File", "key F\n", {"Load", "Save", "Ms-dos", "Quit", "Initialize"}, "key q\n", "Quit OK?"},
      {"Edit",
       "key E\n",
       {"Copy", "Move", "H mirror", "V mirror", "Fill", "Delete"},
       "hold shift\nkey Down\nrelease shift\nkey Enter\n",
       "Fill"},
      {"Option", "key O\n", {"Mouse speed"}, "key Enter\n", "Mouse speed :"},
      {"Yes/No",
       "key F\nkey Q\n",
       {"No", "Yes"},
       "key Down\nkey Down\nkey Up\nkey Enter\n",
       main_title},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    Session s(PIXOR_BINARY);
    const Outcome r = s.run(std::string(c.reach) + s.shot("menu") + "key Enter\n" + s.shot("open") +
                            "key Right\nkey Esc\n" + s.shot("closed") + "key Enter\n" + c.pick +
                            s.shot("picked") + "key Esc\nkey Esc\nkey Esc\n" + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot menu = s.picture("menu");
    const Shot open = s.picture("open");
    size_t longest = 0;
    for (const std::string& item : c.items) longest = std::max(longest, item.size());
    const int x1 = 8 * static_cast<int>(longest) + 23;
    const int y1 = 20 + 10 * static_cast<int>(c.items.size()) + 9;
    // Items at x 12, ten rows apart; the first under the XOR bar, so its
    // glyphs show in colour 0 on 15.
    for (size_t i = 0; i < c.items.size(); ++i) {
      const int y = 25 + 10 * static_cast<int>(i);
      EXPECT_EQ(session::text_at(open, 12, y, static_cast<int>(longest), i == 0 ? 0 : 15),
                c.items[i]);
    }
    EXPECT_EQ(open.at(8, 25), 15) << "the bar starts at x 8";
    EXPECT_EQ(open.at(8 * static_cast<int>(longest) + 15, 34), 15) << "and ends at x 8L + 15";
    EXPECT_EQ(open.at(8 * static_cast<int>(longest) + 16, 30), 0);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 30},
                                                               {4, 30},
                                                               {x1 - 3, 30},
                                                               {x1 - 4, 30},
                                                               {20, 21},
                                                               {20, 22},
                                                               {20, y1 - 1},
                                                               {20, y1 - 2}})
      EXPECT_EQ(open.at(x, y), 9) << "the frame at (" << x << ", " << y << ")";
    EXPECT_EQ(open.at(2, 30), 0);
    EXPECT_EQ(open.at(x1 - 2, 30), 0);
    EXPECT_TRUE(session::same_pixels(menu, open, 0, 0, 639, 19)) << "the bar stays";
    EXPECT_TRUE(session::same_pixels(menu, open, x1 + 1, 20, 639, 479)) << "beside the popup";
    EXPECT_TRUE(session::same_pixels(menu, open, 0, y1 + 1, 639, 479)) << "below the popup";
    EXPECT_TRUE(session::same_pixels(menu, s.picture("closed"), 0, 0, 639, 479))
        << "Esc puts back the screen under the popup and draws nothing else";
    const Shot picked = s.picture("picked");
    EXPECT_EQ(session::text_at(picked, 0, 0, static_cast<int>(c.title.size())), c.title);
  }
}

TEST(menus, work_with_the_mouse_alone) {
  // The left button is Enter and the right one Esc; the popup follows the
  // mouse up and down.
  Session s(PIXOR_BINARY);
  const Outcome r = s.run(R"(move 64 0
click left
move 0 8
)" + s.shot("popup") + R"(click left
click left
move 0 8
click left
click right
click left
click right
)" + s.shot("main") + session::save_as("out.fnt") +
                          session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot popup = s.picture("popup");
  EXPECT_EQ(session::text_at(popup, 12, 25, 4, 15), "File");
  EXPECT_EQ(session::text_at(popup, 12, 35, 4, 0), "Dot") << "the bar moved to the second item";
  const Shot main = s.picture("main");
  EXPECT_EQ(session::bar_row(main, 0), main_title);
  // Dot mode set (8, 0) and (8, 1) with single clicks.
  Canvas want = Canvas::of_font(session::default_font());
  want.dot[0][8] = want.dot[1][8] = 1;
  EXPECT_TRUE(session::editor_is(main, want, 8, 1));
  EXPECT_EQ(s.read("OUT.FNT"), want.font());
}

TEST(escape_burst, backs_out_of_nested_levels_to_the_main_menu) {
  struct Case {
    const char* what;
    std::string keys;  // from the main menu, into the nested level
    std::string burst;
    int cursor_x, cursor_y;
  };
  const std::string by_key = "key shift+Esc\n";
  const std::string by_mouse = "hold shift\nclick right\nrelease shift\n";
  const Case cases[] = {
      {"placing a copy", "key E\nmove 16 16\nkey C\nmove 16 16\nkey Enter\nmove 8 0\n", by_key, 5,
       4},
      {"placing a move, by the mouse", "key E\nkey M\nmove 16 16\nkey Enter\nmove 8 0\n", by_mouse,
       3, 2},
      {"the Edit popup", "key E\nkey Enter\nkey Down\n", by_key, 0, 0},
      {"the Save prompt", "key F\nkey S\ntype abc\n", by_key, 0, 0},
      {"the overwrite question", "key F\nkey S\ntype old.fnt\nkey Enter\n", by_mouse, 0, 0},
      {"the overwrite question's popup", "key F\nkey S\ntype old.fnt\nkey Enter\nkey Enter\n",
       by_key, 0, 0},
      {"an error message", "key F\nkey L\ntype nothere\nkey Enter\n", by_key, 0, 0},
      {"the Quit question", "key F\nkey Q\n", by_key, 0, 0},
      {"the mouse speed dialog", "key O\nkey M\nkey Down\nkey Down\n", by_key, 0, 0},
      {"Dot mode", "key D\nkey Right\n", by_key, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PIXOR_BINARY);
    s.put("OLD.FNT", session::pattern_font(2));
    // The session goes on: O and M open the speed dialog, which shows the
    // speed unchanged.
    const Outcome r = s.run(c.keys + c.burst + s.shot("main") + "key O\nkey M\n" + s.shot("speed") +
                            "key Esc\nkey Esc\n" + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot main = s.picture("main");
    EXPECT_EQ(session::bar_row(main, 0), main_title);
    EXPECT_EQ(session::bar_row(main, 1), "File  Dot  Edit  Option");
    EXPECT_TRUE(
        session::editor_is(main, Canvas::of_font(session::default_font()), c.cursor_x, c.cursor_y));
    const Shot speed = s.picture("speed");
    EXPECT_EQ(session::text_at(speed, 0, 0, 13), "Mouse speed :");
    EXPECT_EQ(session::text_at(speed, 105, 0, 3), "8");
    EXPECT_EQ(s.read("OLD.FNT"), session::pattern_font(2));
    EXPECT_EQ(s.names(), std::vector<std::string>{"OLD.FNT"});
  }
}

}  // namespace
