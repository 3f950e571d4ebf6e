// The text input line: typing, Backspace, the block cursor and where it stands,
// a full line, Enter keeping the text and Esc putting back the text from entry.
#include "ui/input_line.h"

#include <string>

#include "ui_fixture.h"

namespace {

using namespace ui_test;

// Appended to the expected text where a case should show the cursor. The std::string around each
// non-empty text is needed, since adding a char to a literal would only move its pointer.
constexpr char CURSOR = '\x7F';

// The line at (80, 10) on a black screen: shown is its text with the cursor
// block as 0x7F where it stands; nothing else is drawn.
::testing::AssertionResult line_shows(const std::string& shown) {
  // The box runs to the right screen edge and a little past the row on the other sides, so a
  // cursor block left behind by Backspace, or a character past the end, fails the match.
  return box_matches(70, 8, 639, 22,
                     [&](int x, int y) { return text_dot(80, 10, shown.c_str(), x, y) ? 15 : 0; });
}

TEST(input_line, edits_the_end_of_the_text_and_shows_the_cursor_after_it) {
  // Each case types its keys into entry and looks at the line once on the way. Enter gives 0 and
  // keeps the edited text, Esc gives -1 and restores entry: "hello" less three characters plus
  // "xyz" shows "hexyz" before key 6, the Esc, then reads "hello" again.
  struct Case {
    const char* what;
    int16_t max_len;
    const char* entry;
    std::vector<Key> keys;
    size_t observe_at;  // the picture is checked before this key is handled
    std::string shown;
    int16_t result;
    const char* text;  // the buffer afterwards
  };
  const Key enter{K_ENTER};
  const Key backspace{K_BACKSPACE};
  const std::vector<Case> cases = {
      {"opens with the cursor at x 80", 63, "", {enter}, 0, {CURSOR}, 0, ""},
      {"shows the entry text", 63, "abc", {enter}, 0, std::string("abc") + CURSOR, 0, "abc"},
      {"Abc puts the cursor at x 104",
       63,
       "",
       {ch('A'), ch('b'), ch('c'), enter},
       3,
       std::string("Abc") + CURSOR,
       0,
       "Abc"},
      {"Backspace on an empty line", 63, "", {backspace, enter}, 1, {CURSOR}, 0, ""},
      {"Backspace after Abc",
       63,
       "",
       {ch('A'), ch('b'), ch('c'), backspace, enter},
       4,
       std::string("Ab") + CURSOR,
       0,
       "Ab"},
      {"Backspace into the entry text, then Esc",
       63,
       "hello",
       {backspace, backspace, backspace, ch('x'), ch('y'), ch('z'), Key{K_ESC}},
       6,
       std::string("hexyz") + CURSOR,
       -1,
       "hello"},
      {"Esc at once", 63, "name", {Key{K_ESC}}, 0, std::string("name") + CURSOR, -1, "name"},
      {"spaces and signs are taken",
       63,
       "",
       {ch(' '), ch('~'), enter},
       2,
       std::string(" ~") + CURSOR,
       0,
       " ~"},
      {"a full line hides the cursor",
       3,
       "",
       {ch('a'), ch('b'), ch('c'), enter},
       3,
       "abc",
       0,
       "abc"},
      {"a full line ignores more",
       3,
       "",
       {ch('a'), ch('b'), ch('c'), ch('d'), enter},
       4,
       "abc",
       0,
       "abc"},
      {"Backspace on a full line shows the cursor",
       3,
       "ab",
       {ch('c'), backspace, enter},
       2,
       std::string("ab") + CURSOR,
       0,
       "ab"},
      {"motion and idle polls are ignored",
       63,
       "",
       {Key{K_DOWN}, Key{K_RIGHT}, Key{K_IDLE}, ch('a'), enter},
       4,
       std::string("a") + CURSOR,
       0,
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiSession session;
    char buffer[INPUT_LINE_MAX + 1] = {};
    std::strcpy(buffer, c.entry);
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never observed";
    // The index counts the script's keys, idle ones too, so observe_at 3 means that keys 0 to 2
    // have taken effect. Since shown starts as a failure, a case whose key is never reached can't
    // pass.
    observer = [&](size_t i) {
      if (i == c.observe_at) shown = line_shows(c.shown);
    };
    feed(c.keys);
    EXPECT_EQ(input_line(80, 10, c.max_len, buffer), c.result);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script_used_up());
    EXPECT_STREQ(buffer, c.text);
  }
}

// A line that fills up while typing stays open, but one already full on entry returns at once. The
// result is 0, as for Enter, and max_len outside 1 to 63 is refused the same way.
TEST(input_line, returns_at_once_drawing_nothing_when_it_cannot_edit) {
  struct Case {
    const char* what;
    int16_t max_len;
    std::string entry;
  };
  const Case cases[] = {
      {"63 characters with max_len 63", 63, std::string(63, 'n')},
      {"a text as long as max_len", 3, "abc"},
      {"a text longer than max_len", 2, "abc"},
      {"max_len above 63", 64, ""},
      {"max_len 0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiSession session;
    char buffer[INPUT_LINE_MAX + 2] = {};
    std::strcpy(buffer, c.entry.c_str());
    Planes before = snapshot();
    // These keys are there to be left alone: had the line started editing, next_key would have
    // moved on from 0.
    feed({ch('x'), Key{K_ENTER}});
    EXPECT_EQ(input_line(80, 10, c.max_len, buffer), 0);
    EXPECT_EQ(next_key, 0u) << "polls";
    EXPECT_TRUE(snapshot() == before);
    // The text must survive whole, even when it is longer than max_len.
    EXPECT_EQ(c.entry, buffer);
  }
}

}  // namespace
