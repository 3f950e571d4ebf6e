// A session under a configuration file that uses every keyword, in mixed case
// with tabs and comments: each setting is felt where the user meets it.
#include <gtest/gtest.h>

#include <string>

#include "support/session.h"

namespace {

using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

TEST(configuration_file, sets_the_mouse_speed_silences_the_tone_and_lets_the_right_button_erase) {
  Session s(PIXOR_BINARY);
  s.put_text("pixor.cfg",
             "; Pixor settings\n\tMouse\t12\t; slow\nnobeep ; no tone\r\nRb_Dot_Off\n");
  const std::string script =
      // At speed 12, 11 mickeys move nothing and one more moves one dot.
      "move 11 0\n" + s.shot("short") + "move 1 0\n" + s.shot("one") + "key O\nkey M\n" +
      s.shot("dialog") + "key Esc\nkey Esc\n" + "key F\nkey L\ntype nothere\nkey Enter\n" +
      s.shot("error") + "key Enter\nkey Esc\n" +
      // Dot mode, on to (64, 17) in the left column of 'H': the right button
      // erases it and the dot below, and the mode goes on.
      "key D\nmove 252 0\nmove 252 0\nmove 252 0\nmove 0 204\n" +
      "down right\nmove 0 12\nidle 1\nup right\nidle 1\n" + s.shot("erased") + "key Esc\n" +
      session::save_as("out.fnt") + session::QUIT;
  const Outcome r = s.run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  const Canvas font = Canvas::of_font(session::default_font());
  EXPECT_TRUE(session::editor_is(s.picture("short"), font, 0, 0));
  EXPECT_TRUE(session::editor_is(s.picture("one"), font, 1, 0));
  EXPECT_EQ(session::text_at(s.picture("dialog"), 105, 0, 3), "12");
  const Shot error = s.picture("error");
  const std::string message = "Can not open File \"NOTHERE\".";
  EXPECT_EQ(session::text_at(error, 0, 10, static_cast<int>(message.size())), message);
  for (const std::string& line : r.trace) EXPECT_NE(line.rfind("beep", 0), 0u) << line;
  Canvas erased = font;
  erased.dot[17][64] = erased.dot[18][64] = 0;
  const Shot after = s.picture("erased");
  EXPECT_EQ(session::bar_row(after, 0), "Dot");
  EXPECT_TRUE(session::editor_is(after, erased, 64, 18));
  EXPECT_EQ(s.read("OUT.FNT"), erased.font());
}

}  // namespace
