// Sessions through the File menu: Save with its overwrite question, Load with
// its prompt, the name they share, Initialize, Ms-dos and Quit, along their main
// paths and their Esc paths.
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

const char FILE_ROW[] = "Load  Save  Ms-dos  Quit  Initialize";
// bar_row gives the text cursor as code 0x7F. Placed after an expected name, it also proves that
// the field ends there.
const char CURSOR_BLOCK[] = "\x7f";

// Dot mode: sets dot (8, 0), the top left dot of '!', and goes back to (0, 0).
const std::string EDIT_ONE_DOT = "key D\nmove 64 0\nkey Z\nmove -64 0\nkey Esc\n";
// The canvas expected after EDIT_ONE_DOT on the built-in font; dot is indexed by row, then column.
Canvas edited_default() {
  Canvas c = Canvas::of_font(session::default_font());
  c.dot[0][8] = 1;
  return c;
}

TEST(file_save, asks_before_overwriting_and_writes_only_on_yes) {
  struct Case {
    const char* answer;
    bool writes;
  };
  const Case cases[] = {
      {"key N\n", false},
      {"key Right\nkey Down\nmove 16 16\nkey N\n", false},  // the cursor stays
      {"key Esc\n", false},
      {"key Enter\nkey Esc\nkey n\n", false},  // Esc in the popup keeps the question open
      {"key y\n", true},
      {"key Enter\nkey Down\nkey Enter\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Session s(PIXOR_BINARY);
    s.put("OLD.FNT", session::pattern_font(3));
    // Each session is one script: edit a dot, save under an existing name, answer, then leave. The
    // shots are taken just before and just after the answer, and the last Esc closes the File bar,
    // which stays open after either answer.
    const Outcome r =
        s.run(EDIT_ONE_DOT + "key F\nkey S\ntype old.fnt\nkey Enter\n" + s.shot("question") +
              c.answer + s.shot("after") + "key Esc\n" + session::QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot q = s.picture("question");
    EXPECT_EQ(session::bar_row(q, 0), "File \"OLD.FNT\" exists : Overwrite OK?");
    EXPECT_EQ(session::bar_row(q, 1), "No  Yes");
    const Shot after = s.picture("after");
    EXPECT_EQ(session::bar_row(after, 0), "File");
    EXPECT_EQ(session::bar_row(after, 1), FILE_ROW);
    EXPECT_TRUE(session::editor_is(after, edited_default(), 0, 0));
    // On yes the file holds the edited canvas; on any other answer it keeps the bytes put there
    // before the run.
    EXPECT_EQ(s.read("OLD.FNT"), c.writes ? edited_default().font() : session::pattern_font(3));
    EXPECT_EQ(s.names(), std::vector<std::string>{"OLD.FNT"});
  }
}

TEST(file_save, offers_the_name_in_upper_case_and_esc_keeps_it) {
  // Mixed.Fnt is found under the name typed in lower case, and saved over.
  Session s(PIXOR_BINARY);
  s.put("Mixed.Fnt", session::pattern_font(4));
  // Backspace and X turn the field into MIXED.FNX before Esc. The second S then shows whether the
  // edit was dropped, and Enter and Y finish the save under the kept name.
  const Outcome r = s.run("key F\nkey L\ntype mixed.fnt\nkey Enter\n" + s.shot("loaded") +
                          "key Esc\n" + EDIT_ONE_DOT + "key F\nkey S\n" + s.shot("offered") +
                          "key Backspace\ntype X\nkey Esc\nkey S\n" + s.shot("kept") +
                          "key Enter\n" + s.shot("question") + "key Y\nkey Esc\n" + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(session::shows(s.picture("loaded"), Canvas::of_font(session::pattern_font(4))));
  const Shot offered = s.picture("offered");
  EXPECT_EQ(session::bar_row(offered, 0), "Save");
  EXPECT_EQ(session::bar_row(offered, 1), std::string("filename? MIXED.FNT") + CURSOR_BLOCK);
  EXPECT_EQ(session::bar_row(s.picture("kept"), 1),
            std::string("filename? MIXED.FNT") + CURSOR_BLOCK)
      << "Esc put back the name that Backspace and typing had changed";
  EXPECT_EQ(session::bar_row(s.picture("question"), 0),
            "File \"MIXED.FNT\" exists : Overwrite OK?");
  // A save that created MIXED.FNT from the displayed name would leave two files here.
  EXPECT_EQ(s.names(), std::vector<std::string>{"Mixed.Fnt"});
  Canvas edited = Canvas::of_font(session::pattern_font(4));
  edited.dot[0][8] = 1;
  EXPECT_EQ(s.read("Mixed.Fnt"), edited.font());
}

TEST(file_save, an_empty_name_is_an_open_error_and_63_characters_need_no_editing) {
  Session s(PIXOR_BINARY);
  const std::string name(63, 'n');
  // The first Enter confirms the empty field and the second dismisses the error. 66 characters are
  // then typed, of which 63 fit, so the file name is exactly 63 times N.
  const Outcome r = s.run("key F\nkey S\nkey Enter\n" + s.shot("empty") + "key Enter\n" +
                          // Characters past the 63rd are ignored.
                          "key S\ntype " + name + "xyz\nkey Enter\n" + s.shot("saved") +
                          // The field is full: Save goes straight on to the question.
                          "key S\n" + s.shot("again") + "key Y\nkey Esc\n" + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot empty = s.picture("empty");
  EXPECT_EQ(session::text_at(empty, 0, 10, 19), "File \"\" open error.");
  // The message is 19 characters long and the prompt follows 20 pixels after it, at x = 172. That
  // is not a multiple of 8, so this text is read by pixel position and not as part of a bar row.
  EXPECT_EQ(session::text_at(empty, 8 * 19 + 20, 10, 12), "Hit [Enter].");
  EXPECT_EQ(session::bar_row(s.picture("saved"), 0), "File");
  const std::string upper(63, 'N');
  // The question runs past the bar and loses the cells that do not fit the screen.
  EXPECT_EQ(session::bar_row(s.picture("again"), 0),
            ("File \"" + upper + "\" exists : Overwrite OK?").substr(0, 79));
  EXPECT_EQ(s.read(upper), session::default_font());
  EXPECT_EQ(s.names(), std::vector<std::string>{upper});
}

TEST(file_load, prompts_with_an_empty_field_and_esc_keeps_the_font) {
  Session s(PIXOR_BINARY);
  s.put("a.fnt", session::pattern_font(5));
  s.put("b.fnt", session::pattern_font(6));
  // a.fnt comes in from the command line, so the program has both a font and a name before L is
  // pressed. After the cancelled prompt the font of a.fnt must still be there; after the second L,
  // Save has to offer the new name.
  const Outcome r =
      s.run("key F\nkey L\n" + s.shot("prompt") + "type zz\nkey Esc\n" + s.shot("cancelled") +
                "key L\ntype b.fnt\nkey Enter\n" + s.shot("loaded") + "key S\n" +
                s.shot("offered") + "key Esc\n" + "key Esc\n" + session::QUIT,
            session::with_args({"a.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot prompt = s.picture("prompt");
  EXPECT_EQ(session::bar_row(prompt, 0), "Load");
  EXPECT_EQ(session::bar_row(prompt, 1), std::string("filename? ") + CURSOR_BLOCK)
      << "the name from the command line is not offered";
  const Shot cancelled = s.picture("cancelled");
  EXPECT_EQ(session::bar_row(cancelled, 0), "File");
  EXPECT_TRUE(session::editor_is(cancelled, Canvas::of_font(session::pattern_font(5)), 0, 0));
  EXPECT_TRUE(
      session::editor_is(s.picture("loaded"), Canvas::of_font(session::pattern_font(6)), 0, 0));
  EXPECT_EQ(session::bar_row(s.picture("offered"), 1),
            std::string("filename? B.FNT") + CURSOR_BLOCK);
  // find gives -1 when the trace has no such entry, so this beep must not sound anywhere in the
  // session, the cancelled prompt included.
  EXPECT_EQ(r.find("beep 1200 50"), -1);
}

TEST(file_initialize, brings_back_the_built_in_font_only_on_yes_and_forgets_the_name) {
  Session s(PIXOR_BINARY);
  s.put("a.fnt", session::pattern_font(7));
  const Canvas pattern = Canvas::of_font(session::pattern_font(7));
  // The cursor is moved to (1, 1) first, so that a reset to (0, 0) by Initialize would be seen.
  // The question is answered with N, Esc and Y in turn, and the File bar stays open after each.
  const Outcome r =
      s.run("key Right\nkey Down\nkey F\nkey I\n" + s.shot("question") + "key N\n" +
                s.shot("declined") + "key I\nkey Esc\nkey I\nkey Y\n" + s.shot("initialized") +
                "key S\n" + s.shot("offered") + "key Esc\n" + "key Esc\n" + session::QUIT,
            session::with_args({"a.fnt"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot q = s.picture("question");
  EXPECT_EQ(session::bar_row(q, 0), "Data initialize OK?");
  EXPECT_EQ(session::bar_row(q, 1), "No  Yes");
  const Shot declined = s.picture("declined");
  EXPECT_EQ(session::bar_row(declined, 0), "File");
  EXPECT_TRUE(session::editor_is(declined, pattern, 1, 1));
  // The cursor stays on dot (1, 1).
  EXPECT_TRUE(
      session::editor_is(s.picture("initialized"), Canvas::of_font(session::default_font()), 1, 1));
  EXPECT_EQ(session::bar_row(s.picture("offered"), 1), std::string("filename? ") + CURSOR_BLOCK);
  // Initialize changes only what is in memory; the file that was loaded keeps its bytes.
  EXPECT_EQ(s.read("a.fnt"), session::pattern_font(7));
}

TEST(file_ms_dos, runs_the_shell_in_text_mode_and_comes_back_to_the_same_editor) {
  Session s(PIXOR_BINARY);
  // Down in the File menu moves the cursor to (0, 1).
  const Outcome r = s.run(EDIT_ONE_DOT + "key F\nkey Down\nkey m\n" + s.shot("back") +
                          "move 8 0\n" + s.shot("moved") + "key Esc\n" + session::QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  const int shell = r.find("exec command.com");
  // find returns -1 for a missing entry, and the next line reads the one before, so an index of at
  // least 1 is needed to go on.
  ASSERT_GE(shell, 1);
  EXPECT_EQ(r.trace[shell - 1], "mode 3");
  // Searching from the shell's own entry skips the mode set at start-up. The graphics mode has to
  // come back as the very next entry after the shell.
  EXPECT_EQ(r.find("mode 12", shell), shell + 1);
  const Shot back = s.picture("back");
  EXPECT_EQ(session::bar_row(back, 0), "File");
  EXPECT_EQ(session::bar_row(back, 1), FILE_ROW);
  // The edit was never saved, so it can only have survived the shell in memory. The cursor is at
  // (0, 1) from the Down key, and the move by 8 then takes it one dot right to (1, 1).
  EXPECT_TRUE(session::editor_is(back, edited_default(), 0, 1));
  EXPECT_TRUE(session::editor_is(s.picture("moved"), edited_default(), 1, 1))
      << "the mouse still works";
}

}  // namespace
