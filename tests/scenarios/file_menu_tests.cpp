// The File menu driven in-process by the headless host, in a temporary working
// directory: the bytes of saved files, what a failed load or save leaves, the
// messages in the command bar, and what each menu command returns.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/file_menu.h"
#include "editor/document.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "host/headless.h"
#include "input/mouse.h"
#include "platform/dos_exec.h"
#include "platform/host.h"
#include "platform/key_words.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "support/editor_screen.h"
#include "support/state.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Byte i is i * 37 + seed, cut to 8 bits: seed 1 gives 1, 38, 75 and so on. Fonts made with two
// different small seeds differ in every byte, so a test can tell which of them a file or the
// editor holds, and a shift by one byte shows as well.
Bytes pattern_font(uint8_t seed) {
  Bytes b(FONT_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + seed);
  return b;
}

// The built-in table has 8 bytes for each character code, starting at code 0, while a font file
// starts at FONT_FIRST_CODE. Skipping 8 bytes per code below it lines byte 0 up with the first
// glyph of a file.
Bytes default_font() {
  return Bytes(builtin_font + FONT_FIRST_CODE * 8, builtin_font + FONT_FIRST_CODE * 8 + FONT_BYTES);
}

Bytes current_font() { return Bytes(font_data, font_data + FONT_BYTES); }
Bytes current_canvas() { return Bytes(canvas, canvas + CANVAS_BYTES); }

// Text drawn with gr_puts at (x0, y0) in colour on a cleared background: glyph
// rows 0 to 7 lie on cell rows 1 to 8. Characters beyond the screen are not checked.
::testing::AssertionResult text_at(int x0, int y0, const std::string& text, int colour = 15) {
  // Counts every differing pixel, though only the first four are described in the failure text.
  int wrong = 0;
  ::testing::Message first;
  for (size_t c = 0; c < text.size(); ++c) {
    // The mask keeps the index within the first 128 glyphs, also for a char with its top bit set.
    const uint8_t* glyph = builtin_font + (static_cast<uint8_t>(text[c]) & 0x7F) * 8;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int x = x0 + 8 * static_cast<int>(c) + col;
        const int y = y0 + 1 + row;
        if (x >= 640) continue;
        // Bit 7 of a glyph row is its leftmost pixel. Clear bits must read 0, so leftovers of an
        // earlier, longer text inside these cells also count as wrong.
        const int want = (glyph[row] & (0x80 >> col)) ? colour : 0;
        // The increment sits behind &&, so it runs only on a mismatch; the comparison with 4 then
        // limits the output, not the count.
        if (vga_pixel(x, y) != want && wrong++ < 4)
          first << " (" << x << "," << y << ") is " << vga_pixel(x, y) << " not " << want << ";";
      }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << text << "\": " << wrong << " pixels differ:" << first;
}

// What show_error leaves in the bar's second row.
::testing::AssertionResult error_shown(const std::string& message) {
  // The prompt starts 20 pixels after the last character of the message, so its place also checks
  // the message length: 19 characters put it at x = 8 * 19 + 20 = 172.
  auto m = text_at(0, 10, message);
  if (!m) return m;
  return text_at(8 * static_cast<int>(message.size()) + 20, 10, "Hit [Enter].");
}

// Fixture that gives each test its own working directory and a reset program. A test writes its
// files, calls start or start_with with the whole key script, and only then calls the command,
// which reads its keys from that script. The working directory, font, canvas and document name are
// global to the process, so tests of this fixture must not run side by side in threads.
class FileMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken once, before fresh moves into a temporary directory. Later calls of fresh inside a
    // test do not touch it, so clean_up can return to the directory the program was started in.
    home_ = fs::current_path();
    fresh();
  }
  void TearDown() override { clean_up(); }

  // A new working directory and start values, for each case of a table.
  void fresh() {
    // Ends the previous case first, while dir_ still names its directory. On the call from SetUp
    // there is nothing to end and it returns early.
    clean_up();
    reset_program_state();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/pixor-file-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::current_path(dir_);
  }
  void clean_up() {
    if (started_) headless_stop();
    started_ = false;
    // An empty dir_ means there is no directory to remove. It is cleared at the end, so a second
    // call does nothing, and remove_all is not reached without a directory of the fixture's own.
    if (dir_.empty()) return;
    fs::current_path(home_);
    std::error_code ignored;
    // Tests take write bits away from files and directories. Giving the owner all rights again
    // lets remove_all empty and delete them.
    for (const auto& e : fs::recursive_directory_iterator(dir_, ignored))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
    dir_.clear();
  }

  // The editor as start-up leaves it, with the built-in font, under the script.
  void start(const std::string& script) {
    char error[200] = "";
    // Without the host the command under test would poll for ever.
    if (!headless_start(script.c_str(), error, sizeof error)) {
      ADD_FAILURE() << "bad script: " << error;
      std::abort();
    }
    // Set only once the host runs, because clean_up uses it to decide whether there is a host to
    // stop.
    started_ = true;
    start_editor_on_default_font();
  }
  // The editor showing font f.
  void start_with(const std::string& script, const Bytes& f) {
    // The order matters: start loads the built-in font, which is then replaced in font_data,
    // unpacked onto the cleared canvas and drawn. Save packs the canvas, so changing font_data
    // alone would not reach the file. The vector f must hold at least FONT_BYTES bytes.
    start(script);
    std::memcpy(font_data, f.data(), FONT_BYTES);
    canvas_clear();
    font_to_canvas();
    show_editor();
  }

  static void write(const std::string& name, const Bytes& bytes) {
    // A relative name lands in the temporary directory, which is the working directory. The stream
    // closes on return, so the bytes are in the file before the command under test opens it.
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as an empty vector, so comparing with a font also fails
  // when the file is absent.
  static Bytes read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Directory order is unspecified, hence the sort. Subdirectories are listed but not entered.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  fs::path home_;
  fs::path dir_;
  bool started_ = false;
};

TEST_F(FileMenu, save_writes_the_canvas_under_the_upper_cased_name) {
  const Bytes font = pattern_font(1);
  start_with("type new.fnt\nkey Enter\n", font);
  EXPECT_EQ(file_save(), 1);
  EXPECT_STREQ(document_name(), "NEW.FNT");
  EXPECT_EQ(names(), std::vector<std::string>{"NEW.FNT"});
  EXPECT_EQ(read("NEW.FNT"), font);
}

TEST_F(FileMenu, save_packs_dots_edited_on_the_canvas) {
  start("type edit.fnt\nkey Enter\n");
  // The canvas has one byte per dot, at row * CANVAS_STRIDE + column. The cell at columns 0 to 7
  // is unused, so '!' takes columns 8 to 15. Only the canvas changes here, not font_data, so the
  // file shows which of the two Save reads.
  canvas[0 * CANVAS_STRIDE + 8] = 1;   // top left dot of '!': bit 7 of byte 0
  canvas[7 * CANVAS_STRIDE + 15] = 0;  // bottom right dot of '!': bit 0 of byte 7
  EXPECT_EQ(file_save(), 1);
  Bytes want = default_font();
  want[0] |= 0x80;
  want[7] &= 0xFE;
  EXPECT_EQ(read("EDIT.FNT"), want);
}

TEST_F(FileMenu, save_over_an_existing_file_asks_first) {
  struct Case {
    const char* answer;
    bool written;
  };
  const Case cases[] = {
      {"key Y\n", true},
      {"key y\n", true},
      {"key N\n", false},
      {"key Esc\n", false},
      {"key Enter\nkey Enter\n", false},  // No is the popup's first item
      {"key Enter\nkey Down\nkey Enter\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fresh();
    const Bytes old_font = pattern_font(2);
    const Bytes new_font = pattern_font(3);
    write("old.fnt", old_font);
    start_with(std::string("type old.fnt\nkey Enter\n") + c.answer, new_font);
    EXPECT_EQ(file_save(), c.written ? 1 : 0);
    EXPECT_TRUE(text_at(0, 0, "File \"OLD.FNT\" exists : Overwrite OK?"));
    // The name is matched without regard to case: the question shows OLD.FNT, yet the existing
    // old.fnt is the file written, and no second file appears beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"old.fnt"});
    EXPECT_EQ(read("old.fnt"), c.written ? new_font : old_font);
  }
}

TEST_F(FileMenu, save_over_a_file_keeps_its_permissions_and_a_link_to_it) {
  write("real.fnt", pattern_font(16));
  // A new file created under the common umask 022 would get 0644, so 0640 tells a kept mode from a
  // fresh one.
  chmod("real.fnt", 0640);
  fs::create_symlink("real.fnt", "link.fnt");
  start_with("type link.fnt\nkey Enter\nkey Y\n", pattern_font(17));
  EXPECT_EQ(file_save(), 1);
  // is_symlink looks at the link itself. A save that replaced link.fnt by a plain file would fail
  // here and leave real.fnt with its old bytes.
  EXPECT_TRUE(fs::is_symlink("link.fnt"));
  EXPECT_EQ(read("real.fnt"), pattern_font(17));
  struct stat st {};
  ASSERT_EQ(stat("real.fnt", &st), 0);
  // The mask drops the file type bits that st_mode carries besides the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), (std::vector<std::string>{"link.fnt", "real.fnt"}));
}

TEST_F(FileMenu, save_offers_the_current_name_and_keeps_it_when_cancelled) {
  write("KEEP.FNT", pattern_font(4));
  start("key Esc\n");
  document_set_name("KEEP.FNT");
  EXPECT_EQ(file_save(), 0);
  EXPECT_STREQ(document_name(), "KEEP.FNT");
  // The field follows the 10 characters of "filename? ", so the offered name starts at x = 10 * 8
  // = 80.
  EXPECT_TRUE(text_at(80, 10, "KEEP.FNT"));
  EXPECT_EQ(read("KEEP.FNT"), pattern_font(4));
}

TEST_F(FileMenu, save_with_a_full_field_saves_at_once_under_that_name) {
  const std::string name(63, 'n');
  // The script has no key in it, so Save has to go ahead without waiting for Enter.
  start("idle 1\n");
  document_set_name(name.c_str());
  EXPECT_EQ(file_save(), 1);
  EXPECT_EQ(read(std::string(63, 'N')), default_font());
}

TEST_F(FileMenu, save_that_cannot_create_the_file_keeps_the_old_one) {
  // The platform refuses targets and directories without write bits even for
  // root, so every case runs the same way in CI.
  struct Case {
    const char* what;
    const char* typed;
    const char* shown;  // the upper-cased name in the message
  };
  const Case cases[] = {
      {"empty name", "", ""},
      {"missing directory", "nodir/x.fnt", "NODIR/X.FNT"},
      {"a directory", "sub", "SUB"},
      {"read-only file", "ro.fnt", "RO.FNT"},
      {"read-only directory", "locked/x.fnt", "LOCKED/X.FNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    fs::create_directory("sub");
    fs::create_directory("locked");
    write("ro.fnt", pattern_font(5));
    chmod("ro.fnt", 0444);
    chmod("locked", 0555);
    // Only ro.fnt is an existing plain file, so only that case passes the overwrite question
    // before the open fails. The last Enter of the script dismisses the error message.
    const std::string answer = std::string(c.typed) == "ro.fnt" ? "key Y\n" : "";
    const std::string typing = *c.typed != '\0' ? std::string("type ") + c.typed + "\n" : "";
    start(typing + "key Enter\n" + answer + "key Enter\n");
    EXPECT_EQ(file_save(), 0);
    EXPECT_TRUE(error_shown(std::string("File \"") + c.shown + "\" open error."));
    EXPECT_EQ(read("ro.fnt"), pattern_font(5));
    EXPECT_EQ(names(), (std::vector<std::string>{"locked", "ro.fnt", "sub"}));
    // names() does not enter locked, so a file left in there needs a check of its own.
    EXPECT_TRUE(fs::is_empty("locked"));
  }
}

TEST_F(FileMenu, save_onto_a_full_disk_reports_a_write_error_and_keeps_the_old_file) {
  // A file size limit makes the write stop short, as a full disk does.
  const Bytes old_font = pattern_font(6);
  write("full.fnt", old_font);
  start("type full.fnt\nkey Enter\nkey Y\nkey Enter\n");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Less than the 752 bytes of a font, so the write cannot finish. Only the soft limit is lowered,
  // since a process may raise that again up to its hard limit without privileges.
  small.rlim_cur = 100;
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
  // returns an error and Save can report it.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int16_t result = file_save();
  // The limit holds for every file the process writes, so it is lifted before the checks, whose
  // output may go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(error_shown("File \"FULL.FNT\":write error."));
  EXPECT_EQ(read("full.fnt"), old_font);
  // No partly written or temporary file stays behind.
  EXPECT_EQ(names(), std::vector<std::string>{"full.fnt"});
}

TEST_F(FileMenu, load_takes_the_first_752_bytes) {
  for (size_t extra : {0u, 1u, 300u}) {
    SCOPED_TRACE(extra);
    fresh();
    Bytes file = pattern_font(7);
    // Grows the file to 752, 753 or 1052 bytes. The filler is behind the font, where Load must not
    // take it from.
    file.resize(FONT_BYTES + extra, 0xA5);
    write("in.fnt", file);
    start("type in.fnt\nkey Enter\n");
    EXPECT_EQ(file_load(), 1);
    EXPECT_STREQ(document_name(), "IN.FNT");
    EXPECT_EQ(current_font(), pattern_font(7));
    // This overwrites font_data with what the canvas packs to, so the second comparison tests the
    // canvas and not the same bytes again.
    canvas_to_font();  // the canvas holds the same glyphs
    EXPECT_EQ(current_font(), pattern_font(7));
  }
}

TEST_F(FileMenu, failed_load_leaves_the_font_and_the_canvas_as_they_were) {
  struct Case {
    const char* what;
    int size;  // -1: no such file
    const char* message;
  };
  const Case cases[] = {
      {"missing", -1, "Can not open File \"SHORT.FNT\"."},
      {"empty", 0, "File \"SHORT.FNT\":read error."},
      {"one byte short", FONT_BYTES - 1, "File \"SHORT.FNT\":read error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.size >= 0) {
      Bytes part = pattern_font(8);
      part.resize(static_cast<size_t>(c.size));
      write("short.fnt", part);
    }
    // The script types no name: Load uses the one set below, and the single Enter dismisses the
    // error message.
    start_with("key Enter\n", pattern_font(9));
    canvas[0] = 1;  // a dot in the unused top left cell stays too
    // Taken after the extra dot is set. Clearing the canvas and rebuilding it from the old font
    // would restore the glyphs but lose that dot, and the comparison would show it.
    const Bytes canvas_before = current_canvas();
    document_set_name("short.fnt");
    EXPECT_EQ(file_load(), 0);
    EXPECT_TRUE(error_shown(c.message));
    EXPECT_STREQ(document_name(), "SHORT.FNT");
    EXPECT_EQ(current_font(), pattern_font(9));
    EXPECT_EQ(current_canvas(), canvas_before);
  }
}

TEST_F(FileMenu, load_prompt_cancelled_returns_without_reading) {
  write("any.fnt", pattern_font(10));
  start("key Esc\n");
  EXPECT_EQ(file_load(), 0);
  EXPECT_STREQ(document_name(), "");
  EXPECT_EQ(current_font(), default_font());
}

TEST_F(FileMenu, menu_load_always_prompts_with_an_empty_field) {
  write("b.fnt", pattern_font(11));
  start("key L\ntype b.fnt\nkey Enter\nkey Esc\n");
  // Had the menu offered this name, the typed text would have been added to it and b.fnt would not
  // be found.
  document_set_name("OLD.FNT");
  EXPECT_EQ(file_menu(), 0);
  EXPECT_STREQ(document_name(), "B.FNT");
  EXPECT_EQ(current_font(), pattern_font(11));
  EXPECT_TRUE(editor_area_matches_redraw());
  EXPECT_TRUE(text_at(0, 0, "File"));
}

TEST_F(FileMenu, arrow_keys_move_the_cursor_and_leave_the_bar_as_it_is) {
  // The arrows act while the File bar is open: two steps right and one down from (0, 0) give (2,
  // 1). Esc then closes the bar.
  start("key Right\nkey Right\nkey Down\nkey Esc\n");
  EXPECT_EQ(file_menu(), 0);
  EXPECT_EQ(grid.cursor_x, 2);
  EXPECT_EQ(grid.cursor_y, 1);
  EXPECT_TRUE(editor_area_matches_redraw());
  EXPECT_TRUE(text_at(0, 0, "File"));
}

TEST_F(FileMenu, cancelled_load_leaves_an_empty_name_for_the_next_save) {
  // L drops OLD.FNT before it prompts and Esc does not bring it back, so S starts from an empty
  // field and the file is named C.FNT alone.
  start("key L\nkey Esc\nkey S\ntype c.fnt\nkey Enter\nkey Esc\n");
  document_set_name("OLD.FNT");
  EXPECT_EQ(file_menu(), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"C.FNT"});
  EXPECT_EQ(read("C.FNT"), default_font());
}

TEST_F(FileMenu, failed_menu_load_redraws_the_editor_unchanged) {
  // The first Enter ends the file name, the second dismisses the error, and Esc leaves the menu
  // that is still open.
  start_with("key l\ntype gone.fnt\nkey Enter\nkey Enter\nkey Esc\n", pattern_font(12));
  EXPECT_EQ(file_menu(), 0);
  EXPECT_STREQ(document_name(), "GONE.FNT");
  EXPECT_EQ(current_font(), pattern_font(12));
  EXPECT_TRUE(editor_area_matches_redraw());
}

TEST_F(FileMenu, quit_ends_the_program_only_on_yes) {
  struct Case {
    const char* keys;
    int16_t result;
  };
  const Case cases[] = {
      {"key Q\nkey Y\n", 1},
      {"key q\nkey y\n", 1},
      {"key Enter\nkey Down\nkey Down\nkey Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\n", 1},
      {"key Q\nkey N\n", 0},
      {"key Q\nkey n\n", 0},
      {"key Q\nkey Esc\n", 0},
      {"key Q\nkey Enter\nkey Enter\n", 0},
      {"key Esc\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    start(c.keys);
    EXPECT_EQ(file_menu(), c.result);
    // Every key was used, so the menu did not return before the question was answered.
    EXPECT_TRUE(headless_script_done());
  }
}

TEST_F(FileMenu, initialize_brings_back_the_built_in_font_and_forgets_the_name) {
  start_with("key I\nkey Y\nkey Esc\n", pattern_font(13));
  canvas[0] = 1;  // the unused top left cell is cleared too
  document_set_name("MINE.FNT");
  cursor_move_to(40, 20);
  EXPECT_EQ(file_menu(), 0);
  EXPECT_STREQ(document_name(), "");
  EXPECT_EQ(current_font(), default_font());
  EXPECT_EQ(canvas[0], 0);
  // Repacks the canvas into font_data, so the next comparison shows that the canvas got the
  // built-in glyphs too.
  canvas_to_font();
  EXPECT_EQ(current_font(), default_font());
  EXPECT_EQ(grid.cursor_x, 40);
  EXPECT_EQ(grid.cursor_y, 20);
  EXPECT_TRUE(editor_area_matches_redraw());
}

TEST_F(FileMenu, initialize_answered_no_changes_nothing) {
  start_with("key I\nkey N\nkey Esc\n", pattern_font(14));
  document_set_name("MINE.FNT");
  const Bytes before = current_canvas();
  EXPECT_EQ(file_menu(), 0);
  EXPECT_STREQ(document_name(), "MINE.FNT");
  EXPECT_EQ(current_canvas(), before);
}

TEST_F(FileMenu, ms_dos_comes_back_to_the_editor_and_the_file_bar) {
  start_with("key M\nkey Esc\n", pattern_font(15));
  cursor_move_to(5, 6);
  EXPECT_EQ(file_menu(), 0);
  EXPECT_EQ(vga_width(), 640);
  EXPECT_EQ(current_font(), pattern_font(15));
  EXPECT_TRUE(editor_area_matches_redraw());
  EXPECT_TRUE(text_at(0, 0, "File"));
  EXPECT_TRUE(text_at(0, 10, "Load  Save  Ms-dos  Quit  Initialize"));
}

// A host without a shell, as the web page is, or one whose shell found no
// terminal: each poll that finds the BIOS buffer empty types the next of its
// keys, and the mode sets are counted.
struct ShelllessHost {
  std::vector<uint16_t> keys;
  size_t next = 0;
  int mode_sets = 0;
  const char* message = "";
  bool message_seen = false;  // the bar showed the message when Enter was typed
};
// The hooks are plain functions that are handed no context, so they share their state through this
// global. Each case resets it.
ShelllessHost shellless;

void shellless_poll() {
  if (bios_kbd_available() || shellless.next == shellless.keys.size()) return;
  // The message has to be looked at now, before Enter is pushed, because that key dismisses it and
  // the bar is drawn again.
  if (shellless.keys[shellless.next] == key_word(KEY_SCAN_ENTER, 0)) {
    shellless.message_seen = static_cast<bool>(error_shown(shellless.message));
  }
  bios_kbd_push(shellless.keys[shellless.next++]);
}
void shellless_mode(uint8_t) { ++shellless.mode_sets; }
int no_terminal_shell() { return DOS_EXEC_NO_TERMINAL; }

TEST_F(FileMenu, ms_dos_without_a_shell_or_a_terminal_says_so_in_the_bar) {
  struct Case {
    int (*run_shell)();
    const char* message;
    int mode_sets;  // 0: the screen stays; 2: text mode and back
  };
  const Case cases[] = {{nullptr, "No shell in the browser.", 0},
                        {no_terminal_shell, "No terminal for the shell.", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    start_with("", pattern_font(15));
    // The headless host serves only to set the editor up. It is stopped before another host is
    // installed, and started_ is cleared so that clean_up does not stop it again.
    headless_stop();
    started_ = false;
    uint8_t scan = 0;
    bool shifted = false;
    ASSERT_TRUE(key_scan_for_char('m', scan, shifted));
    shellless = ShelllessHost{};
    // M picks Ms-dos, Enter dismisses the message and Esc leaves the menu.
    shellless.keys = {key_word(scan, 0), key_word(KEY_SCAN_ENTER, 0), key_word(KEY_SCAN_ESC, 0)};
    shellless.message = c.message;
    // Starts from the silent host and replaces only the three hooks this test looks at; a null
    // run_shell stands for a host without a shell.
    HostOps ops = host_silent;
    ops.poll = shellless_poll;
    ops.video_mode = shellless_mode;
    ops.run_shell = c.run_shell;
    host_install(&ops);
    EXPECT_EQ(file_menu(), 0);
    // Takes the host out before the checks and before ops goes out of scope at the end of this
    // pass.
    host_install(nullptr);
    EXPECT_TRUE(shellless.message_seen);
    EXPECT_EQ(shellless.mode_sets, c.mode_sets);
    EXPECT_EQ(current_font(), pattern_font(15));
    EXPECT_TRUE(editor_area_matches_redraw());
    EXPECT_TRUE(text_at(0, 10, "Load  Save  Ms-dos  Quit  Initialize"));
  }
}

}  // namespace
