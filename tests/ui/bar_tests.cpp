// The command bar: its two drawings and their clip bracket, the menu loop's
// shared step, the Yes/No question in every way to answer it, error messages
// with their wait and warning tone.
#include "platform/settings.h"
#include "ui/bar.h"

#include <string>

#include "ui_fixture.h"

namespace {

using namespace ui_test;

// The bar over a colour 5 background: y 0..19 cleared across the screen, the title at
// (0, 0) in title_color and the second row at (0, 10) in colour 15.
std::function<int(int, int)> bar_picture(const char* title, int title_color,
                                         const char* second_row) {
  return [=](int x, int y) {
    if (y > 19) return 5;
    if (text_dot(0, 0, title, x, y)) return title_color;
    if (text_dot(0, 10, second_row, x, y)) return 15;
    return 0;
  };
}

// A background of colour 5.
struct BarScreen : UiSession {
  BarScreen() { paint_background(); }
};

TEST(bar_show, clears_the_bar_and_draws_both_rows_whatever_the_clip_window) {
  for (uint16_t title_color : {uint16_t{15}, uint16_t{14}}) {
    SCOPED_TRACE(title_color);
    BarScreen screen;
    gr_set_clip_top(20);
    bar_show("Title", "First  Second", title_color);
    EXPECT_TRUE(box_matches(0, 0, 639, 25, bar_picture("Title", title_color, "First  Second")));
    EXPECT_EQ(gr_get_clip_top(), 20);
  }
}

TEST(bar_show_second_row, leaves_the_title_row) {
  BarScreen screen;
  bar_show("Title", "A longer second row");
  gr_set_clip_top(20);
  bar_show_second_row("New");
  EXPECT_TRUE(box_matches(0, 0, 639, 25, bar_picture("Title", 15, "New")));
  EXPECT_EQ(gr_get_clip_top(), 20);
}

// The title shown, for the hosts: a question's built in a buffer outlives it,
// a second row leaves it, a title past the 64 cells is cut there.
TEST(bar_title, is_the_last_title_drawn) {
  BarScreen screen;
  EXPECT_STREQ(bar_title(), "");
  {
    char question[] = "Overwrite OK?";
    bar_show(question, "No  Yes");
    question[0] = 'X';
  }
  bar_show_second_row("Hit [Enter].");
  EXPECT_STREQ(bar_title(), "Overwrite OK?");
  const std::string wide(70, 'W');
  bar_show(wide.c_str(), "");
  EXPECT_EQ(bar_title(), wide.substr(0, 64));
  bar_reset_state();
  EXPECT_STREQ(bar_title(), "");
}

// Motion codes come back whole, for the menu to move the cursor by; the bar
// itself never moves it.
TEST(menu_read_command, gives_motion_back_opens_the_popup_and_upper_cases) {
  const char* const items[] = {"File", "Dot", "Edit", "Option"};
  struct Case {
    const char* what;
    std::vector<Key> keys;
    InputCode result;
  };
  const std::vector<Case> cases = {
      {"nothing", {Key{K_IDLE}}, 0},
      {"Right", {Key{K_RIGHT}}, MOTION_RIGHT},
      {"Down", {Key{K_DOWN}}, MOTION_DOWN},
      {"Enter, Down, Enter", {Key{K_ENTER}, Key{K_DOWN}, Key{K_ENTER}}, 'D'},
      {"Enter, hotkey o", {Key{K_ENTER}, ch('o')}, 'O'},
      {"Enter, Esc", {Key{K_ENTER}, Key{K_ESC}}, 0},
      {"e", {ch('e')}, 'E'},
      {"a digit", {ch('5')}, '5'},
      {"Esc", {Key{K_ESC}}, KEY_ESC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarScreen screen;
    feed(c.keys);
    EXPECT_EQ(menu_read_command(4, items, "FDEO"), c.result);
    EXPECT_TRUE(script_used_up());
  }
}

TEST(ask_yes_no, answers_only_yes_no_or_esc) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {"y", {ch('y')}, 1},
      {"n", {ch('n')}, 0},
      {"Y", {ch('Y')}, 1},
      {"N", {ch('N')}, 0},
      {"Esc", {Key{K_ESC}}, 0},
      {"Enter, Esc keeps asking", {Key{K_ENTER}, Key{K_ESC}, ch('y')}, 1},
      {"Enter, Esc, Esc", {Key{K_ENTER}, Key{K_ESC}, Key{K_ESC}}, 0},
      {"Enter on No", {Key{K_ENTER}, Key{K_ENTER}}, 0},
      {"Enter on Yes", {Key{K_ENTER}, Key{K_DOWN}, Key{K_ENTER}}, 1},
      {"Enter, N", {Key{K_ENTER}, ch('N')}, 0},
      {"Enter, y", {Key{K_ENTER}, ch('y')}, 1},
      {"motion and other keys", {Key{K_DOWN}, Key{K_RIGHT}, ch('x'), Key{K_IDLE}, ch('y')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarScreen screen;
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never observed";
    observer = [&](size_t i) {
      if (i == 0) shown = box_matches(0, 0, 639, 25, bar_picture("Quit?", 15, "No  Yes"));
    };
    feed(c.keys);
    EXPECT_EQ(ask_yes_no("Quit?"), c.result);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script_used_up());
  }
}

TEST(show_error, puts_the_message_in_the_second_row_beeps_and_waits_for_enter_or_esc) {
  // 26 characters, so "Hit [Enter]." starts at 8 * 26 + 20 = 228.
  const char* message = "Can not open File \"A.FNT\".";
  const std::vector<HostEvent> tone = {
      {HostCall::speaker, 1200}, {HostCall::delay, 50}, {HostCall::speaker, 0}};
  struct Case {
    const char* what;
    uint16_t no_beep;
    std::vector<Key> keys;
    InputCode result;
  };
  const std::vector<Case> cases = {
      {"Enter", 0, {Key{K_ENTER}}, KEY_ENTER},
      {"Esc", 0, {Key{K_ESC}}, KEY_ESC},
      {"other keys are discarded",
       0,
       {ch('a'), Key{K_DOWN}, ch(' '), Key{K_BACKSPACE}, Key{K_IDLE}, Key{K_ENTER}},
       KEY_ENTER},
      {"silent under no_beep", 1, {ch('q'), Key{K_ESC}}, KEY_ESC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarScreen screen;
    settings.no_beep = static_cast<uint8_t>(c.no_beep);
    gr_set_clip_top(20);
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never observed";
    observer = [&](size_t i) {
      if (i != 0) return;
      shown = box_matches(0, 0, 639, 25, [&](int x, int y) {
        if (y < 10 || y > 19) return 5;
        return text_dot(0, 10, message, x, y) || text_dot(228, 10, "Hit [Enter].", x, y) ? 15 : 0;
      });
    };
    feed(c.keys);
    EXPECT_EQ(show_error(message), c.result);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script_used_up());
    EXPECT_EQ(host_events, c.no_beep ? std::vector<HostEvent>{} : tone);
    EXPECT_EQ(gr_get_clip_top(), 20);
  }
}

}  // namespace
