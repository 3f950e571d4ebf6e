// The headless host in-process: the script language and its errors, the
// timing rule (one input per shift-state read), the ends of a run, the trace
// lines and the PNG shots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/png_shot.h"
#include "host/script.h"
#include "platform/dos_exec.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "support/png_read.h"
#include "support/state.h"

namespace {

namespace fs = std::filesystem;

// Checks the script parser on text alone, then runs whole scripts through the headless host
// installed in the test process. The parser tests share one reader and one line, loaded afresh for
// each text. The host tests build a HeadlessRun, which resets the program state, starts the host
// and sets up the mouse; then they poll as a program would. Because reading the shift state moves
// the script on, poll_once reads it before the keys and the mouse. Runs that must end the process
// are made in death tests, and the trace and picture tests read back the files written.
constexpr uint8_t SHIFT = KBD_LEFT_SHIFT;
constexpr uint8_t RSHIFT = KBD_RIGHT_SHIFT;
constexpr uint8_t CTRL = KBD_CTRL;
constexpr uint8_t ALT = KBD_ALT;

ScriptReader reader;  // large: its read buffer
ScriptLine line;

// Loads the text, lets script_check run through it and gives the message it left, or "" when the
// check reached the end. The tables therefore use "" for a script that must be accepted. The count
// of inputs is not looked at here.
std::string parse_error(const std::string& text) {
  script_read_text(reader, text.data(), text.size());
  uint64_t inputs = 0;
  char error[200] = "";
  if (script_check(reader, line, inputs, error, sizeof error) == ScriptRead::end) return "";
  return error;
}

TEST(script_check, names_the_line_and_the_reason_of_a_bad_line) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"idle 1\n\n# note\njump 3\n", "line 4: unknown command \"jump\""},
      {"Key a", "line 1: unknown command \"Key\""},
      {"key", "line 1: \"key\" needs a key name"},
      {"key Escape", "line 1: unknown key \"Escape\""},
      {"key ab", "line 1: unknown key \"ab\""},
      {"key Meta+a", "line 1: unknown key \"Meta+a\""},
      {"key Ctrl+", "line 1: unknown key \"Ctrl+\""},
      {"key F11", "line 1: unknown key \"F11\""},
      {"key a b", "line 1: unexpected \"b\" after \"key\""},
      {"type", "line 1: \"type\" needs text after a blank"},
      {"type a\tb", "line 1: character 0x09 is not printable ASCII"},
      {"type caf\xC3\xA9", "line 1: character 0xC3 is not printable ASCII"},
      {"keyword", "line 1: \"keyword\" needs a key word in hex"},
      {"keyword 12345", "line 1: \"12345\" is not a key word of 1 to 4 hex digits"},
      {"keyword 1G01", "line 1: \"1G01\" is not a key word of 1 to 4 hex digits"},
      {"keyword -1", "line 1: \"-1\" is not a key word of 1 to 4 hex digits"},
      {"hold meta", "line 1: unknown modifier \"meta\" (shift, rshift, ctrl or alt)"},
      {"release", "line 1: \"release\" needs a modifier"},
      {"move 1", "line 1: \"move\" needs two numbers of mickeys"},
      {"move 1 x", "line 1: \"move\" needs two whole numbers"},
      {"move 1.5 2", "line 1: \"move\" needs two whole numbers"},
      {"move 1 2 3", "line 1: unexpected \"3\" after \"move\""},
      {"move 99999999999 0", "line 1: \"move\" needs two whole numbers"},
      {"click middle", "line 1: unknown button \"middle\" (left or right)"},
      {"down", "line 1: \"down\" needs a button"},
      {"point 1", "line 1: \"point\" needs a pixel X Y"},
      {"point 640 0", "line 1: \"point\" needs X from 0 to 639 and Y from 0 to 479"},
      {"point 0 480", "line 1: \"point\" needs X from 0 to 639 and Y from 0 to 479"},
      {"point -1 5", "line 1: \"point\" needs X from 0 to 639 and Y from 0 to 479"},
      {"point 1.5 5", "line 1: \"point\" needs X from 0 to 639 and Y from 0 to 479"},
      {"point 99999999999 5", "line 1: \"point\" needs X from 0 to 639 and Y from 0 to 479"},
      {"idle 0", "line 1: \"idle\" needs a count of at least 1"},
      {"idle -2", "line 1: \"idle\" needs a count of at least 1"},
      {"idle many", "line 1: \"idle\" needs a count of at least 1"},
      {"idle 1000000001", "line 1: \"idle\" counts at most 1000000000 polls"},
      {"idle 18446744073709551615", "line 1: \"idle\" counts at most 1000000000 polls"},
      // Control bytes of the line show in caret notation, never raw.
      {"\x1B[2J", "line 1: unknown command \"^[[2J\""},
      {"key \x9B"
       "31m",
       "line 1: unknown key \"M-^[31m\""},
      {"click \xC2\x85\x7F", "line 1: unknown button \"M-^E^?\" (left or right)"},
      {"hold caf\xC3\xA9", "line 1: unknown modifier \"caf\xC3\xA9\" (shift, rshift, ctrl or alt)"},
      {"shot", "line 1: \"shot\" needs a file name"},
      {"shot   ", "line 1: \"shot\" needs a file name"},
      {"nomouse now", "line 1: \"nomouse\" takes no argument"},
      {"hold shift\nkey a\nnomouse\n", "line 3: \"nomouse\" must come before every input line"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(script_next, accepts_comments_blank_lines_crlf_and_odd_key_names) {
  // Of these 14 lines, 1 to 3 are blank or comments and 5 is "nomouse", which sets a flag in the
  // reader and is not handed out, so ten lines come back. "nomouse" may follow "hold shift", since
  // a hold is no input line. The blanks around a file name are dropped, but "type" loses only the
  // one blank after the command, which leaves " two  blanks".
  const std::string text =
      "# a comment\r\n"
      "   \t\r\n"
      "#tight comment with key Nonsense\n"
      "hold shift\n"
      "nomouse\n"
      "  key Shift+Esc  \r\n"
      "key ctrl++\n"
      "key #\n"
      "key SHIFT+ctrl+alt+rshift+pgdn\n"
      "keyword 1e01\n"
      "move -3 +4\n"
      "idle 1000000000\n"
      "shot  name with blanks.png \n"
      "type  two  blanks";
  script_read_text(reader, text.data(), text.size());
  std::vector<std::string> texts;
  std::vector<int> numbers;
  char error[200] = "";
  ScriptRead got;
  while ((got = script_next(reader, line, error, sizeof error)) == ScriptRead::line) {
    // Copied at once, with its length, because the next call to script_next is given the same line
    // object.
    texts.emplace_back(line.text, line.length);
    numbers.push_back(line.line_number);
  }
  // The loop stops on an error as well as at the end, so the reason it stopped is checked before
  // what it gathered.
  ASSERT_EQ(got, ScriptRead::end) << error;
  EXPECT_TRUE(reader.no_mouse);
  // An assertion that stops the test, since texts[8] and texts[9] are read next.
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[8], "name with blanks.png");
  EXPECT_EQ(texts[9], " two  blanks");
  EXPECT_EQ(numbers, (std::vector<int>{4, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(script_check, refuses_a_line_longer_than_4096_bytes_wherever_its_end_falls) {
  // "type " is 5 bytes and 4,091 more make 4,096, the longest line accepted. The line end is not
  // counted, be it LF or CR LF; one more x is too many, even in a last line without an end.
  const std::string longest = "type " + std::string(4091, 'x');  // 4,096 bytes
  struct Case {
    std::string text;
    const char* error;  // "" when good
  };
  // With SCRIPT_READ_BYTES - 100 newlines in front, the long line starts 100 bytes before the end
  // of the buffer and runs past it. With one newline less than the buffer, "idle 1" has its first
  // byte there and the rest beyond. It is then line SCRIPT_READ_BYTES and "jump" the one after, so
  // the expected 65537 holds only while the buffer is 65,536 bytes.
  const Case cases[] = {
      {longest, ""},
      {longest + "\n", ""},
      {longest + "\r\n", ""},
      {"idle 1\n" + longest + "x\nidle 1\n", "line 2: longer than 4096 bytes"},
      {"idle 1\n" + longest + "x", "line 2: longer than 4096 bytes"},
      {longest + "x\r\n", "line 1: longer than 4096 bytes"},
      {"# " + std::string(100000, '#') + "\n", "line 1: longer than 4096 bytes"},  // comments too
      {std::string(200000, '\0'), "line 1: longer than 4096 bytes"},
      // Lines that end across the reader's buffer, near and at its end.
      {std::string(SCRIPT_READ_BYTES - 100, '\n') + longest + "\n" + longest, ""},
      {std::string(SCRIPT_READ_BYTES - 1, '\n') + "idle 1\r\n" + "jump\n",
       "line 65537: unknown command \"jump\""},
  };
  for (const Case& c : cases) {
    // The texts run to 200,000 bytes, so a failure shows only the first 80.
    EXPECT_EQ(parse_error(c.text), c.error) << c.text.substr(0, 80);
  }
}

// What one poll of the program's input sees: the shift state, the keys it
// brought and the mouse status.
struct Poll {
  uint8_t shift;
  std::vector<uint16_t> keys;
  uint16_t buttons;
  int x, y;
};

Poll poll_once() {
  Poll p{};
  // Must come first: this read applies the next input of the script, and the keys and mouse read
  // below are its result.
  p.shift = bios_kbd_shift_state();
  while (bios_kbd_available()) p.keys.push_back(bios_kbd_read());
  // Function 0003h gives the buttons in BX and the position in CX and DX, which are taken as
  // signed 16-bit numbers.
  MouseRegs r{0x0003, 0, 0, 0};
  mouse_driver_int33(r);
  p.buttons = r.bx;
  p.x = static_cast<int16_t>(r.cx);
  p.y = static_cast<int16_t>(r.dx);
  return p;
}

// The program's mouse set-up: one unit per mickey, at (296, 96).
void set_up_mouse() {
  // The order matters: function 0000h resets the driver and would undo the others. 0007h and 0008h
  // set the ranges 0..639 and 0..399, 000Fh sets 8 mickeys for 8 units each way, and 0004h places
  // the pointer last.
  for (const MouseRegs& call :
       {MouseRegs{0x0000, 0, 0, 0}, MouseRegs{0x0007, 0, 0, 639}, MouseRegs{0x0008, 0, 0, 399},
        MouseRegs{0x000F, 0, 8, 8}, MouseRegs{0x0004, 0, 296, 96}}) {
    // The driver writes its answer into the registers it is given, and the list's elements are
    // const, so each call works on a copy.
    MouseRegs r = call;
    mouse_driver_int33(r);
  }
}

// The headless host installed in-process with a script, from start values,
// and everything put back after.
class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& text) {
    reset_program_state();
    char error[200] = "";
    // A constructor cannot use the ASSERT macros, which return from the function, so a refused
    // script is recorded as a failure and the test goes on.
    if (!headless_start(text.c_str(), error, sizeof error)) ADD_FAILURE() << error;
    // Mouse calls do not move the script on, so its first input is still waiting when the test
    // makes its first poll.
    set_up_mouse();
  }
  ~HeadlessRun() {
    headless_stop();
    reset_program_state();
  }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;
};

TEST(headless_start, refuses_a_bad_script_and_installs_nothing) {
  reset_program_state();
  char error[200] = "";
  EXPECT_FALSE(headless_start("idle 1\nkey Nope\n", error, sizeof error));
  EXPECT_STREQ(error, "line 2: unknown key \"Nope\"");
  EXPECT_EQ(bios_kbd_shift_state(), 0) << "the silent host polls without ending anything";
}

TEST(headless_start, applies_one_input_at_each_shift_state_read) {
  const HeadlessRun run(
      "# every input takes one poll\n"
      "key a\n"
      "key Ctrl+A\n"
      "hold shift\n"
      "key Up\n"
      "key 1\n"
      "release shift\n"
      "type B c\n"
      "keyword 1E01\n"
      "key RShift+F1\n"
      "key Alt+x\n"
      "key Ctrl+1\n"
      "move 8 -8\n"
      "down left\n"
      "up left\n"
      "click right\n"
      "idle 2\n");
  // One row for each poll, not for each script line: "hold" and "release" take none, "type B c"
  // takes three, "click" two and "idle 2" two, 18 in all. A key word has the scan code in its high
  // byte and the character in its low byte, so 0x1E61 is scan code 0x1E with 'a'. The move of 8,
  // -8 takes the mouse from 296, 96 to 304, 88.
  const Poll want[] = {
      {0, {0x1E61}, 0, 296, 96},             // a
      {SHIFT | CTRL, {0x1E01}, 0, 296, 96},  // Ctrl+A: A comes with Shift
      {SHIFT, {0x4800}, 0, 296, 96},         // Up with Shift held
      {SHIFT, {0x0221}, 0, 296, 96},         // 1 with Shift held types !
      {SHIFT, {0x3042}, 0, 296, 96},         // type: B
      {0, {0x3920}, 0, 296, 96},             //       space
      {0, {0x2E63}, 0, 296, 96},             //       c
      {0, {0x1E01}, 0, 296, 96},             // keyword
      {RSHIFT, {0x5400}, 0, 296, 96},        // RShift+F1
      {ALT, {0x2D00}, 0, 296, 96},           // Alt+x
      {CTRL, {}, 0, 296, 96},                // Ctrl+1: Ctrl is down, the BIOS stores no key
      {0, {}, 0, 304, 88},                   // move
      {0, {}, 1, 304, 88},                   // down left
      {0, {}, 0, 304, 88},                   // up left
      {0, {}, 2, 304, 88},                   // click right: down
      {0, {}, 0, 304, 88},                   //              up
      {0, {}, 0, 304, 88},                   // idle
      {0, {}, 0, 304, 88},                   // idle
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    // The script must not count as done before the poll that takes its last input, and must right
    // after it.
    EXPECT_FALSE(headless_script_done()) << "before poll " << i + 1;
    const Poll got = poll_once();
    EXPECT_EQ(got.shift, want[i].shift) << "poll " << i + 1;
    EXPECT_EQ(got.keys, want[i].keys) << "poll " << i + 1;
    EXPECT_EQ(got.buttons, want[i].buttons) << "poll " << i + 1;
    EXPECT_EQ(got.x, want[i].x) << "poll " << i + 1;
    EXPECT_EQ(got.y, want[i].y) << "poll " << i + 1;
  }
  EXPECT_TRUE(headless_script_done());
}

// point in each mode of the driver, with the program's range of 0..639 by
// 0..399: relative, the moves between points (the first from the centre,
// 320, 240) as mickeys, one a pixel; absolute, the pixel itself.
TEST(headless_start, point_moves_the_mouse_as_the_window_does_in_either_mode) {
  const std::string script =
      "point 330 250\n"
      "down left\n"
      "point 0 0\n"
      "up left\n"
      "point 639 479\n"
      "click right\n"
      "point 100 200\n";
  struct Case {
    bool absolute;
    Poll want[8];
  };
  // Eight polls, since "click" takes two. Relative: the first point is 10, 10 from the centre, so
  // 296, 96 becomes 306, 106. The next asks for -330, -250 and stops at 0, 0; then +639, +479
  // stops at 639, 399. The last is counted from the point asked for, 639, 479, not from where the
  // driver stopped, so y ends at 399 - 279 = 120. Absolute: only the range limits the pixel, so y
  // is 399 for 479 and then a plain 200.
  const Case cases[] = {
      {false,
       {{0, {}, 0, 306, 106},
        {0, {}, 1, 306, 106},
        {0, {}, 1, 0, 0},
        {0, {}, 0, 0, 0},
        {0, {}, 0, 639, 399},
        {0, {}, 2, 639, 399},
        {0, {}, 0, 639, 399},
        {0, {}, 0, 100, 120}}},  // from 639, 399: -539, -279
      {true,
       {{0, {}, 0, 330, 250},
        {0, {}, 1, 330, 250},
        {0, {}, 1, 0, 0},
        {0, {}, 0, 0, 0},
        {0, {}, 0, 639, 399},
        {0, {}, 2, 639, 399},
        {0, {}, 0, 639, 399},
        {0, {}, 0, 100, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.absolute ? "absolute" : "relative");
    // Made anew for each mode, so both begin at 296, 96 with the script unread.
    const HeadlessRun run(script);
    // Set after the run has put back the start values and before the first poll, so that every
    // point is applied in this mode.
    mouse_driver_set_absolute(c.absolute);
    for (size_t i = 0; i < std::size(c.want); ++i) {
      const Poll got = poll_once();
      EXPECT_EQ(got.buttons, c.want[i].buttons) << "poll " << i + 1;
      EXPECT_EQ(got.x, c.want[i].x) << "poll " << i + 1;
      EXPECT_EQ(got.y, c.want[i].y) << "poll " << i + 1;
    }
    EXPECT_TRUE(headless_script_done());
  }
}

TEST(headless_start, lets_only_the_shift_state_read_move_the_script_on) {
  const HeadlessRun run("key a\nkey b\n");
  // Neither key checks nor mouse calls may bring in "key a", however often they are made.
  for (int i = 0; i < 100; ++i) {
    EXPECT_FALSE(bios_kbd_available());
    MouseRegs r{0x0003, 0, 0, 0};
    mouse_driver_int33(r);
  }
  // This one read applies "key a". Its result is 0 because no modifier is down, and the key is
  // then in the buffer, with "key b" still to come.
  EXPECT_EQ(bios_kbd_shift_state(), 0);
  EXPECT_EQ(bios_kbd_read(), 0x1E61);
  EXPECT_FALSE(bios_kbd_available());
  EXPECT_EQ(bios_kbd_read(), 0x3062) << "a read that waits polls the host itself";
  EXPECT_TRUE(headless_script_done());
}

TEST(headless_start, nomouse_leaves_the_program_without_a_driver) {
  const HeadlessRun run("nomouse\nidle 1\n");
  MouseRegs r{0x0000, 0, 0, 0};
  mouse_driver_int33(r);
  // Function 0000h answers 0 in AX when no mouse driver is there. The set-up calls of HeadlessRun
  // have by then been made without one too.
  EXPECT_EQ(r.ax, 0);
}

TEST(headless_start, takes_a_shot_in_the_poll_after_the_input_before_it) {
  const fs::path file = fs::temp_directory_path() / "pixor-script-shot.png";
  // A picture left by an earlier run would make the check after the first poll fail.
  fs::remove(file);
  const HeadlessRun run("key a\nshot " + file.string() + "\nidle 1\n");
  bios_video_set_mode(VGA_MODE_640X480);
  // The first poll brings only the key. The shot waits for the second, so it shows what the
  // program drew in answer to that key.
  poll_once();
  EXPECT_FALSE(fs::exists(file));
  poll_once();
  EXPECT_TRUE(fs::exists(file));
  fs::remove(file);
}

TEST(headless_start, ends_the_process_with_status_3_when_the_script_is_used_up) {
  const HeadlessRun run("key a\n# trailing comment\n");
  poll_once();
  EXPECT_TRUE(headless_script_done());
  // The poll runs in a child process, so the test itself goes on. The pattern is anchored at both
  // ends: nothing else may be printed.
  EXPECT_EXIT(poll_once(), ::testing::ExitedWithCode(3), "^pixor: script ended\n$");
}

// A program that checks for keys or the mouse but never reads the shift state.
[[noreturn]] void spin_on_key_checks() {
  for (;;) bios_kbd_available();
}

// Just short of the limit on each side of a shift-state read.
[[noreturn]] void read_mouse_with_a_poll_between() {
  MouseRegs r{0x0003, 0, 0, 0};
  // The two loops make 1,999,998 calls, more than the limit, so the exit with 0 below is reached
  // only if the shift-state read between them starts the count again.
  for (int i = 0; i < 999999; ++i) mouse_driver_int33(r);
  bios_kbd_shift_state();
  for (int i = 0; i < 999999; ++i) mouse_driver_int33(r);
  std::exit(0);
}

TEST(headless_start, ends_the_process_with_status_4_when_the_program_never_polls) {
  const HeadlessRun run("key a\nkey b\n");
  // Each of these runs in a child of its own, so the stalled one leaves neither a count nor a used
  // input to the next.
  EXPECT_EXIT(spin_on_key_checks(), ::testing::ExitedWithCode(4), "pixor: script stalled");
  EXPECT_EXIT(read_mouse_with_a_poll_between(), ::testing::ExitedWithCode(0), "");
}

// Gives the lines without their ends; a file that cannot be opened gives an empty list.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream f(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

TEST(headless_open_trace, traces_modes_delays_tones_shells_and_shots) {
  const fs::path trace = fs::temp_directory_path() / "pixor-script-trace.txt";
  const fs::path shot = fs::temp_directory_path() / "pixor-script-trace.png";
  fs::remove(trace);
  const HeadlessRun run("shot " + shot.string() + "\nidle 1\n");
  ASSERT_TRUE(headless_open_trace(trace.c_str()));
  bios_video_set_mode(VGA_MODE_640X480);
  timer_delay_ms(1000);
  // A tone is traced when it ends, with its length, so "delay 50" comes before "beep 1200 50". The
  // second speaker_off finds no tone and writes nothing, and neither does repeating 440. Changing
  // to 880 ends the 440 after 7 ms, and the 880 is ended with no delay between, hence its 0.
  speaker_on(1200);
  timer_delay_ms(50);
  speaker_off();
  speaker_off();
  speaker_on(440);
  speaker_on(440);
  timer_delay_ms(7);
  speaker_on(880);
  speaker_off();
  dos_exec("command.com", "command.com");
  bios_video_set_mode(VGA_MODE_800X600);
  bios_video_set_mode(VGA_MODE_TEXT);
  poll_once();
  // Stopped before the trace is read. The destructor of run stops it again, so headless_stop must
  // bear being called twice.
  headless_stop();
  EXPECT_EQ(lines_of(trace),
            (std::vector<std::string>{"mode 12", "delay 1000", "delay 50", "beep 1200 50",
                                      "delay 7", "beep 440 7", "beep 880 0", "exec command.com",
                                      "mode 6a", "mode 3", "shot " + shot.string()}));
  fs::remove(trace);
  fs::remove(shot);
}

// Sets pixels (x to x + 7, y) to colour c, writing the planes of c only.
void paint_byte(int x, int y, int c) {
  // The low byte picks the sequencer's map mask register and the high byte is the mask. Planes
  // outside it keep their bits, so the colour comes out as c only where the pixels were 0 before;
  // x should be a multiple of 8.
  vga_outw(VGA_SEQ_PORT, static_cast<uint16_t>(c << 8 | 0x02));
  // At 800 x 600 the last byte is 599 * 100 + 99 = 59,999, which still fits the 16-bit offset.
  vga_write(static_cast<uint16_t>(y * (vga_width() / 8) + x / 8), 0xFF);
  // Puts all four planes back in the mask, so later writes reach each of them.
  vga_outw(VGA_SEQ_PORT, 0x0F02);
}

TEST(png_shot_write, writes_the_modes_picture_with_the_vga_palette) {
  reset_program_state();
  const fs::path file = fs::temp_directory_path() / "pixor-shot-test.png";
  struct Case {
    uint8_t mode;
    int width, height;
  };
  for (const Case c : {Case{VGA_MODE_640X480, 640, 480}, Case{VGA_MODE_800X600, 800, 600},
                       Case{VGA_MODE_TEXT, 640, 480}}) {
    bios_video_set_mode(c.mode);
    if (c.mode != VGA_MODE_TEXT) {
      // Colour n goes to row n at x from 8n to 8n + 7, so 14 covers x 112 to 119 of row 14, and
      // the check below reads 115.
      for (int colour = 0; colour < 16; ++colour) paint_byte(8 * colour, colour, colour);
      // The last eight pixels of the last row, to show a picture cut short or shifted.
      paint_byte(c.width - 8, c.height - 1, 9);
    }
    ASSERT_TRUE(png_shot_write(file.c_str()));
    PngImage image;
    ASSERT_TRUE(png_read(file.c_str(), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_EQ(image.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(image.palette[i], vga_palette_rgb[i]) << i;
    // Mismatches are counted and reported once, as a check on each pixel could print up to 480,000
    // failures.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) wrong += image.at(x, y) != vga_pixel(x, y);
    }
    EXPECT_EQ(wrong, 0) << "mode " << int{c.mode};
    if (c.mode == VGA_MODE_TEXT) {
      // Text mode has no planes to show: the shot is still a 640 x 480 picture, with every pixel
      // colour 0.
      EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0),
                static_cast<long>(image.pixels.size()));
    } else {
      // Fixed numbers, because the comparison with vga_pixel would also hold if nothing had been
      // painted.
      EXPECT_EQ(image.at(8 * 14 + 3, 14), 14);
      EXPECT_EQ(image.at(c.width - 1, c.height - 1), 9);
    }
  }
  fs::remove(file);
  EXPECT_FALSE(png_shot_write("/nonexistent-dir/shot.png"));
  reset_program_state();
}

}  // namespace
