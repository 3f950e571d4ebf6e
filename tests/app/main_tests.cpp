// Whole runs of the built program under the headless host: the start-up screen,
// a font file named on the command line, the main menu's commands and keys,
// the shell escape, a failed allocation, and a full editing session.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "app/pixor_run.h"
#include "gfx/text.h"
#include "support/state.h"
#include "ui/bar.h"

namespace {

using app_test::Bytes;
using app_test::QUIT;
using app_test::RunResult;
using app_test::Shot;
using app_test::shows_font;
using app_test::Workspace;

// The second bar row of the main menu. Tests compare it to tell that control is back in the main
// menu, since each submenu puts its own commands on that row.
const char MAIN_ROW[] = "File  Dot  Edit  Option";
// n script lines "key NAME".
std::string repeat(const std::string& name, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += "key " + name + "\n";
  return lines;
}

// Saves the font under name from the main menu, rubbing out an offered name
// of up to 16 characters first.
std::string save_as(const std::string& name) {
  // F and S open Save from the main menu, and the last Esc leaves the File menu again, so callers
  // must start in the main menu and are back there afterwards. No Y is sent to confirm an
  // overwrite, so name should be a file that does not exist yet.
  return "key F\nkey S\n" + repeat("Backspace", 16) + "type " + name + "\nkey Enter\nkey Esc\n";
}

TEST(pixor_main, starts_in_the_editor_with_the_built_in_font) {
  Workspace ws;
  const RunResult r = ws.run(ws.shot("start") + QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The trace lists the host calls in order. Searching for the delay from the index of the mode
  // set proves that the wait of the start-up line comes after the graphics mode, and the last
  // entry proves that text mode is restored on exit.
  const int mode = r.find("mode 12");
  ASSERT_GE(mode, 0);
  EXPECT_GT(r.find("delay 1000", mode), mode);
  EXPECT_EQ(r.trace.back(), "mode 3");

  const Shot s = ws.picture("start");
  EXPECT_TRUE(app_test::bar_shows(s, main_title, MAIN_ROW, 14));
  EXPECT_TRUE(shows_font(s, app_test::default_font()));
  EXPECT_EQ(s.at(84, 182), 10) << "cell lines";
  EXPECT_EQ(s.at(24, 154), 9) << "dot lines";
  // Labels of the code grid: 0 heads the first column. The canvas has six rows of sixteen cells
  // starting at code 0x20, so the row labels run from 2 to 7 and the 7 stands beside the last row.
  EXPECT_TRUE(app_test::box_as_drawn(s, 32, 140, 39, 148, app_test::text(32, 140, "0", 11)));
  EXPECT_TRUE(app_test::box_as_drawn(s, 10, 322, 17, 330, app_test::text(10, 322, "7", 11)));
  // The crosshair is centred on dot (0, 0): XOR over the background and a line.
  EXPECT_EQ(s.at(22, 152), 15);
  EXPECT_EQ(s.at(22, 146), 15);
  // Here the crosshair crosses a cell line of colour 10, and 10 XOR 15 is 5. The neighbouring
  // pixels checked above lie on black and give 0 XOR 15, which is 15.
  EXPECT_EQ(s.at(22, 150), 10 ^ 15);
  // Eight pixels to the right of the centre is past the end of the crosshair's arm, so the
  // background shows unchanged.
  EXPECT_EQ(s.at(30, 152), 0);
}

TEST(pixor_main, loads_the_font_named_on_the_command_line) {
  struct Case {
    const char* what;
    size_t size;
  };
  // A font is 94 glyphs of 8 bytes, 752 in all. The longer file carries 248 bytes of filler after
  // them, which must be neither refused nor kept.
  const Case cases[] = {{"exact", 752}, {"longer", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    Bytes file = app_test::pattern_font(1);
    file.resize(c.size, 0x5A);
    ws.write("in.fnt", file);
    const RunResult r = ws.run(ws.shot("loaded") + save_as("out.fnt") + QUIT, {"in.fnt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.find("beep 1200 50"), -1);
    // The saved file equals the bare pattern, so Save writes 752 bytes even when the file loaded
    // was longer. The name typed in lower case is created in upper case.
    EXPECT_EQ(ws.read("OUT.FNT"), app_test::pattern_font(1));
    EXPECT_EQ(ws.read("in.fnt"), file);
    EXPECT_TRUE(shows_font(ws.picture("loaded"), app_test::pattern_font(1)));
  }
}

TEST(pixor_main, reports_a_missing_command_line_file_over_the_start_up_line) {
  Workspace ws;
  // The first Enter dismisses the error. The Enter after F and S accepts the offered name as it
  // is, and no Y follows because that file does not exist yet.
  const RunResult r = ws.run(ws.shot("error") + "key Enter\n" + ws.shot("editor") +
                                 "key F\nkey S\nkey Enter\nkey Esc\n" + QUIT,
                             {"ab.cd"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = ws.picture("error");
  // The box takes in the full width of both bar rows, so leftovers of another text would fail too.
  // The message has 26 characters of 8 pixels, which end at 208, and the prompt follows 20 pixels
  // later at 228.
  EXPECT_TRUE(app_test::box_as_drawn(s, 0, 0, 639, 19, [] {
    app_test::text(0, 10, "Can not open File \"AB.CD\".", 15)();
    app_test::text(228, 10, "Hit [Enter].", 15)();
  }));
  // The start-up line is still on the screen behind the error: 18 characters of 8 pixels fill x
  // 100 to 243.
  EXPECT_TRUE(app_test::box_as_drawn(s, 100, 150, 243, 159,
                                     app_test::text(100, 150, "Pixor Version 0.50", 14)));
  EXPECT_GT(r.find("beep 1200 50"), r.find("delay 1000"));
  EXPECT_TRUE(shows_font(ws.picture("editor"), app_test::default_font()));
  // The name is kept: Save offers it and writes the built-in font there.
  EXPECT_EQ(ws.read("AB.CD"), app_test::default_font());
}

TEST(pixor_main, a_short_command_line_file_leaves_the_built_in_font) {
  Workspace ws;
  // One byte less than a font needs. The filler 0xFF would show up as solid glyphs if a partial
  // read reached the canvas.
  ws.write("short.fnt", Bytes(751, 0xFF));
  const RunResult r =
      ws.run(ws.shot("error") + "key Esc\n" + ws.shot("editor") + save_as("out.fnt") + QUIT,
             {"short.fnt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(app_test::box_as_drawn(ws.picture("error"), 0, 10, 639, 19, [] {
    app_test::text(0, 10, "File \"SHORT.FNT\":read error.", 15)();
    app_test::text(8 * 28 + 20, 10, "Hit [Enter].", 15)();
  }));
  EXPECT_TRUE(shows_font(ws.picture("editor"), app_test::default_font()));
  // Saving after the failed load checks the font data itself and not only its picture: none of the
  // 751 bytes read may have replaced the built-in glyphs.
  EXPECT_EQ(ws.read("OUT.FNT"), app_test::default_font());
  EXPECT_EQ(ws.read("short.fnt"), Bytes(751, 0xFF));
}

TEST(pixor_main, uses_only_a_single_argument) {
  Workspace ws;
  ws.write("a.fnt", app_test::pattern_font(2));
  // With two arguments neither is used, although the file exists and would load if named alone. No
  // tone sounds either, as this counts as a start without a file and not as an error.
  const RunResult r = ws.run(ws.shot("editor") + QUIT, {"a.fnt", "a.fnt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.find("beep 1200 50"), -1);
  EXPECT_TRUE(shows_font(ws.picture("editor"), app_test::default_font()));
}

// A path longer than the 63-character name field opens whole, and Save writes
// back to that file; PIXOR.CFG still comes from the start directory. A cut name
// would load, and later overwrite, a file the user never named.
TEST(pixor_main, opens_a_long_command_line_path_whole_and_saves_back_to_it) {
  Workspace ws;
  const std::string dir = std::string(40, 'd') + "/" + std::string(30, 'e');
  app_test::fs::create_directories(ws.work() / dir);
  ws.write(dir + "/font.fnt", app_test::pattern_font(4));
  ws.write_text("PIXOR.CFG", "NOBEEP\n");
  // If the program took its configuration from the font's directory, this unknown keyword would
  // end it with status 255, and the status check below would fail.
  ws.write_text(dir + "/PIXOR.CFG", "NOSUCHKEYWORD\n");
  // The cut name a 63-character field would have used.
  const std::string path = (ws.work() / dir / "font.fnt").string();
  // The path starts with the workspace's own directory, whose length varies. The test proves
  // something only when the whole path exceeds the 63 characters.
  ASSERT_GT(path.size(), 63u);
  const std::string cut = path.substr(0, 63);
  // The directory of the cut name must exist. Without it a save to the cut name would fail by
  // itself, and the final check that no such file appeared would prove nothing.
  app_test::fs::create_directories(app_test::fs::path(cut).parent_path());
  // In Dot mode the motion of 64 takes the cursor from dot (0, 0) to (8, 0), where Z sets the dot,
  // and the opposite motion brings it back. On saving, Enter accepts the offered name and Y agrees
  // to overwrite the existing file.
  const RunResult r =
      ws.run(ws.shot("editor") + "key D\nmove 64 0\nkey Z\nmove -64 0\nkey Esc\n" +
                 "key F\nkey S\n" + ws.shot("prompt") + "key Enter\nkey Y\n" + "key Esc\n" + QUIT,
             {path});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(shows_font(ws.picture("editor"), app_test::pattern_font(4)));
  // The prompt offers only the last part of the path, followed by the text cursor, character 0x7F.
  // The file written is still the one at the full path.
  EXPECT_TRUE(app_test::box_as_drawn(ws.picture("prompt"), 0, 0, 639, 19, [] {
    app_test::text(0, 0, "Save", 15)();
    app_test::text(0, 10, "filename? ", 15)();
    app_test::text(80, 10, "FONT.FNT\x7f", 15)();
  }));
  Bytes saved = app_test::pattern_font(4);
  saved[0] |= 0x80;  // the top left dot of glyph 0x21
  EXPECT_EQ(ws.read(dir + "/font.fnt"), saved);
  EXPECT_FALSE(app_test::fs::exists(cut));
}

TEST(pixor_main, a_command_line_name_that_cannot_be_used_is_never_cut) {
  // 63 letters and 7 more make 70 characters. Cut to 63 this becomes exactly the name of the decoy
  // file written below.
  const std::string long_base = std::string(63, 'f') + "ghijklm";
  struct Case {
    const char* what;
    std::string arg;
  };
  const Case cases[] = {
      {"a name of 70 characters", long_base},
      {"a long path into a missing directory", std::string(70, 'm') + "/a.fnt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.write(std::string(63, 'f'), app_test::pattern_font(2));
    // The file with the full 70-character name exists as well, so the error in the first case
    // comes from the length of the name and not from a missing file.
    ws.write(long_base, app_test::pattern_font(3));
    const RunResult r =
        ws.run(ws.shot("error") + "key Enter\n" + ws.shot("editor") + "key F\nkey S\n" +
                   ws.shot("prompt") + "key Esc\nkey Esc\n" + QUIT,
               {c.arg});
    ASSERT_EQ(r.status, 0) << r.err;
    // The message shortens the name to its first 20 and last 20 characters around three dots, 43
    // in all, and shows it in upper case. The whole line then has 64 characters, which puts the
    // prompt at x 532.
    std::string name = c.arg.substr(0, 20) + "..." + c.arg.substr(c.arg.size() - 20);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string upper = "Can not open File \"" + name + "\".";
    EXPECT_TRUE(app_test::box_as_drawn(ws.picture("error"), 0, 10, 639, 19, [&] {
      app_test::text(0, 10, upper.c_str(), 15)();
      app_test::text(static_cast<int16_t>(8 * upper.size() + 20), 10, "Hit [Enter].", 15)();
    }));
    EXPECT_TRUE(shows_font(ws.picture("editor"), app_test::default_font()));
    // file_name stayed empty: Save asks with an empty field.
    EXPECT_TRUE(app_test::box_as_drawn(ws.picture("prompt"), 0, 10, 639, 19, [] {
      app_test::text(0, 10, "filename? ", 15)();
      app_test::text(80, 10, "\x7f", 15)();
    }));
    // The decoy is neither loaded nor overwritten.
    EXPECT_EQ(ws.read(std::string(63, 'f')), app_test::pattern_font(2));
  }
}

TEST(pixor_main, quits_only_when_the_question_is_answered_yes) {
  struct Case {
    const char* answer;
    bool quits;
  };
  // The popup starts on No: Enter twice declines, and a Down in between is needed to reach Yes.
  const Case cases[] = {
      {"key Y\n", true},
      {"key y\n", true},
      {"key Enter\nkey Down\nkey Enter\n", true},
      {"key N\n", false},
      {"key n\n", false},
      {"key Esc\n", false},
      {"key Enter\nkey Enter\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Workspace ws;
    // After a yes the program is gone, so the script ends there. After any other answer it takes a
    // picture and then quits in the usual way.
    const RunResult r =
        ws.run(std::string("key F\nkey Q\n") + c.answer + (c.quits ? "" : ws.shot("back") + QUIT));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.trace.back(), "mode 3");
    // No ends in the main menu, not in the File menu.
    if (!c.quits) {
      EXPECT_TRUE(app_test::bar_shows(ws.picture("back"), main_title, MAIN_ROW, 14));
    }
  }
}

TEST(pixor_main, opens_each_command_by_letter_in_either_case_or_by_popup) {
  struct Case {
    const char* keys;
    const char* title;
    const char* row2;
  };
  // The popup opens on its first entry, so one Down reaches Dot. It takes a command's letter as
  // well, as the last case shows. Esc must lead from each submenu straight back to the main menu.
  const Case cases[] = {
      {"key f\n", "File", "Load  Save  Ms-dos  Quit  Initialize"},
      {"key d\n", "Dot", "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]"},
      {"key e\n", "Edit", "Copy  Move  H_mirror  V_mirror  Fill  Delete"},
      {"key o\n", "Option", "Mouse_speed"},
      {"key O\n", "Option", "Mouse_speed"},
      {"key Enter\nkey Down\nkey Enter\n", "Dot", "on:[Enter] or [Z]   off:[Shift]+[Enter] or [X]"},
      {"key Enter\nkey e\n", "Edit", "Copy  Move  H_mirror  V_mirror  Fill  Delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Workspace ws;
    const RunResult r =
        ws.run(std::string(c.keys) + ws.shot("menu") + "key Esc\n" + ws.shot("main") + QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(app_test::bar_shows(ws.picture("menu"), c.title, c.row2));
    EXPECT_TRUE(app_test::bar_shows(ws.picture("main"), main_title, MAIN_ROW, 14));
  }
}

TEST(pixor_main, keys_that_name_no_command_change_nothing_on_the_screen) {
  Workspace ws;
  const RunResult r = ws.run(ws.shot("before") + "key 5\nkey x\nkey Space\nkey Esc\n" +
                             "key Enter\nkey Esc\n" + ws.shot("after") + QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  // Whole pictures are compared, so the popup that was opened and closed must have restored every
  // pixel it covered.
  EXPECT_EQ(ws.picture("before").pixels, ws.picture("after").pixels);
}

TEST(pixor_main, arrow_keys_in_the_main_menu_move_the_cursor) {
  Workspace ws;
  const RunResult r = ws.run("key Right\nkey Right\nkey Down\n" + ws.shot("moved") +
                             "key D\nkey Z\nkey Esc\n" + save_as("out.fnt") + QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = ws.picture("moved");
  // This pixel was 15 at the start. Drawing the crosshair a second time with XOR gives the
  // background back, here black. Two dots to the right are 8 pixels, from x 22 to x 30.
  EXPECT_EQ(s.at(22, 146), 0) << "the crosshair left dot (0, 0)";
  EXPECT_EQ(s.at(30, 149), 15) << "and stands on dot (2, 1)";
  // Dot (2, 1) is in the cell of code 0x20, which is not saved: the font is unchanged.
  EXPECT_EQ(ws.read("OUT.FNT"), app_test::default_font());
}

TEST(pixor_main, ms_dos_runs_the_shell_between_two_mode_sets) {
  Workspace ws;
  const RunResult r = ws.run("key F\nkey M\n" + ws.shot("back") + "key Esc\n" + QUIT);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each search starts at the index the previous one found, which checks the order: graphics mode,
  // text mode, shell, graphics mode again.
  const int first = r.find("mode 12");
  const int text = r.find("mode 3", first);
  const int shell = r.find("exec command.com", text);
  ASSERT_GT(shell, text);
  EXPECT_GT(r.find("mode 12", shell), shell);
  const Shot s = ws.picture("back");
  EXPECT_TRUE(app_test::bar_shows(s, "File", "Load  Save  Ms-dos  Quit  Initialize"));
  EXPECT_TRUE(shows_font(s, app_test::default_font()));
  EXPECT_EQ(s.at(22, 152), 15) << "the pointer is back on the cursor";
}

TEST(pixor_main, a_failed_allocation_ends_with_status_255_in_text_mode) {
  // The largest limit here is one byte below the 56000 that suffices at the end of the test, so
  // the two together pin the exact amount the start-up needs.
  for (const char* limit : {"0", "19999", "20000", "39999", "55999"}) {
    SCOPED_TRACE(limit);
    Workspace ws;
    const RunResult r = ws.run(QUIT, {}, {{"PIXOR_HEAP_LIMIT", limit}});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Memory allocation error\n");
    // A result of 0 from rfind with position 0 means that the line begins with the word, so this
    // demands that no mode was ever set: the message appears on the untouched text screen.
    for (const std::string& line : r.trace) EXPECT_NE(line.rfind("mode", 0), 0u) << line;
  }
  Workspace ws;
  EXPECT_EQ(ws.run(QUIT, {}, {{"PIXOR_HEAP_LIMIT", "56000"}}).status, 0);
}

// The canvas as the editor holds it, for working out what a session leaves.
struct Canvas {
  std::array<std::array<uint8_t, 128>, 48> dot{};
  // Glyph k sits in cell k + 1, because cell 0 is code 0x20, which the file leaves out. For k = 15
  // that is cell 16, the first of the second row, so byte 120 fills dot[8][0] to dot[8][7],
  // highest bit leftmost.
  explicit Canvas(const Bytes& f) {
    for (int k = 0; k < 94; ++k)
      for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i)
          dot[8 * ((k + 1) / 16) + r][8 * ((k + 1) % 16) + i] = (f[8 * k + r] >> (7 - i)) & 1;
  }
  // The inverse of the constructor. Bits are only ever set, so the buffer must start at zero. Dots
  // in the first and the last cell, codes 0x20 and 0x7F, are dropped, as they have no place in the
  // file.
  Bytes packed() const {
    Bytes f(752, 0);
    for (int k = 0; k < 94; ++k)
      for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i)
          if (dot[8 * ((k + 1) / 16) + r][8 * ((k + 1) % 16) + i]) f[8 * k + r] |= 0x80 >> i;
    return f;
  }
};

TEST(pixor_main, an_editing_session_leaves_the_expected_font_file) {
  Workspace ws;
  // Every command starts where the one before left the cursor, so changing one step moves all that
  // follow. Letters depend on the menu: F is File in the main menu but Fill under Edit, and D is
  // Dot or Delete. No name was loaded, so Save has none to rub out.
  const std::string script =
      // Dot mode: set (8, 0) and (9, 0), clear (9, 1); the cursor ends on (9, 1).
      "key D\n" + repeat("Right", 8) + "key Z\nkey Right\nkey z\nkey Down\nkey x\nkey Esc\n" +
      // Edit menu, cursor to (16, 1): Fill the block (16, 1)..(18, 3).
      "key E\n" + repeat("Right", 7) + "key F\n" + repeat("Right", 2) + repeat("Down", 2) +
      "key Enter\n" +
      // Copy it, selected back from (18, 3), eight dots to the right; the cursor ends on (24, 1).
      "key c\n" + repeat("Left", 2) + repeat("Up", 2) + "key Enter\n" + repeat("Right", 8) +
      "key Enter\n" +
      // H mirror the whole cell of '#': (24, 0)..(31, 7).
      "key H\nkey Up\n" + repeat("Right", 7) + repeat("Down", 7) + "key Enter\n" +
      // Delete the last row of '!': (15, 7) back to (8, 7).
      repeat("Left", 16) + "key D\n" + repeat("Left", 7) + "key Enter\nkey Esc\n" +
      "key F\nkey S\ntype session.fnt\nkey Enter\nkey Esc\n" + QUIT;
  const RunResult r = ws.run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  // The same edits are applied to a model of the canvas in the script's order. The order matters:
  // the mirror must act on the copied block, and the copy on the filled one.
  Canvas want(app_test::default_font());
  want.dot[0][8] = want.dot[0][9] = 1;
  want.dot[1][9] = 0;
  // The filled block and its copy eight dots to the right are set together, at x 16 to 18 and 24
  // to 26.
  for (int y = 1; y <= 3; ++y)
    for (int x = 16; x <= 18; ++x) want.dot[y][x] = want.dot[y][x + 8] = 1;
  // Columns 24 and 31 add up to 55, so x swaps with 55 - x. The loop stops before 28, since going
  // on would swap each pair back. The copied block ends up at x 29 to 31.
  for (int y = 0; y <= 7; ++y)
    for (int x = 24; x < 28; ++x) std::swap(want.dot[y][x], want.dot[y][55 - x]);
  for (int x = 8; x <= 15; ++x) want.dot[7][x] = 0;
  EXPECT_EQ(ws.read("SESSION.FNT"), want.packed());
}

}  // namespace

TEST(on_critical_error, fails_disk_requests_and_aborts_on_other_devices) {
  struct Case {
    uint16_t ax;
    CriticalAction action;
  };
  // The top bit of AH decides: 0x7F1A has every other bit of AH set and still counts as a disk
  // error, while 0x8000 has that bit alone and aborts.
  const Case cases[] = {
      {0x0000, CriticalAction::fail_request},   // disk, read, drive A
      {0x7F1A, CriticalAction::fail_request},   // disk, every other AH bit set
      {0x8000, CriticalAction::abort_program},  // character device
      {0xFFFF, CriticalAction::abort_program},
  };
  for (const Case& c : cases) EXPECT_EQ(on_critical_error(c.ax), c.action) << std::hex << c.ax;
}
