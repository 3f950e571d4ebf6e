// Sessions in the Option menu: the mouse speed dialog by keys and by mouse,
// kept with Enter or dropped with Esc, and the speed then felt in how far a
// mouse movement carries the cursor.
#include <gtest/gtest.h>

#include <string>

#include "support/session.h"

namespace {

using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

const char ARROW_ROW[] = "\x03:fast  \x04:slow";

TEST(mouse_speed_dialog, changes_the_speed_by_keys_and_mouse_and_the_cursor_feels_it) {
  struct Case {
    const char* what;
    const char* open;     // from the Option menu
    std::string changes;  // in the dialog
    const char* shown;
    const char* leave;
    int speed;  // that the mouse has afterwards
  };
  const Case cases[] = {
      {"three Downs kept", "key M\n", session::repeat("key Down", 3), "11", "key Enter\n", 11},
      {"three Downs dropped", "key m\n", session::repeat("key Down", 3), "11", "key Esc\n", 8},
      {"three mouse steps down", "key M\n", "move 0 24\n", "11", "key Enter\n", 11},
      {"Up stops at 4", "key M\n", session::repeat("key Up", 6), "4", "key Enter\n", 4},
      {"the mouse stops at 4 too", "key M\n", "move 0 -96\n", "4", "key Enter\n", 4},
      {"back below ten", "key M\n", session::repeat("key Down", 3) + session::repeat("key Up", 2),
       "9", "key Enter\n", 9},
      {"Down stops at 32", "key M\n", session::repeat("key Down", 30), "32", "key Enter\n", 32},
      {"sideways changes nothing", "key M\n", "move 64 0\nkey Left\nkey Right\n", "8",
       "key Enter\n", 8},
      {"opened from the popup", "key Enter\nkey Enter\n", "key Down\n", "9", "key Enter\n", 9},
      {"opened by a letter in the popup", "key Enter\nkey m\n", "key Up\n", "7", "key Enter\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PIXOR_BINARY);
    // Back in the main menu, speed - 1 mickeys move the cursor nowhere and one
    // more moves it by one dot.
    const std::string feel = "move " + std::to_string(c.speed - 1) + " 0\n" + s.shot("short") +
                             "move 1 0\n" + s.shot("one");
    const Outcome r =
        s.run("key O\n" + std::string(c.open) + s.shot("opened") + c.changes + s.shot("changed") +
              c.leave + s.shot("option") + "key Esc\n" + feel + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot opened = s.picture("opened");
    EXPECT_EQ(session::text_at(opened, 0, 0, 13), "Mouse speed :");
    EXPECT_EQ(session::text_at(opened, 105, 0, 3), "8");
    EXPECT_EQ(session::bar_row(opened, 1), ARROW_ROW);
    EXPECT_EQ(session::text_at(s.picture("changed"), 105, 0, 3), c.shown);
    const Shot option = s.picture("option");
    EXPECT_EQ(session::bar_row(option, 0), "Option");
    EXPECT_EQ(session::bar_row(option, 1), "Mouse_speed");
    const Canvas font = Canvas::of_font(session::default_font());
    EXPECT_TRUE(session::editor_is(s.picture("short"), font, 0, 0));
    EXPECT_TRUE(session::editor_is(s.picture("one"), font, 1, 0));
  }
}

TEST(option_menu, ignores_motion_and_other_keys_and_leaves_on_esc) {
  Session s(PIXOR_BINARY);
  const Outcome r =
      s.run("key O\n" + s.shot("menu") + "key Right\nkey Down\nmove 32 32\nkey Z\nkey 7\n" +
            s.shot("still") + "key Esc\n" + s.shot("main") + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(session::same_pixels(s.picture("menu"), s.picture("still"), 0, 0, 639, 479));
  EXPECT_TRUE(
      session::editor_is(s.picture("main"), Canvas::of_font(session::default_font()), 0, 0));
  EXPECT_EQ(session::bar_row(s.picture("main"), 1), "File  Dot  Edit  Option");
}

}  // namespace
