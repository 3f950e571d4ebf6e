// The headless host's script language: reading a script a line at a time, in
// fixed memory, and applying it one poll at a time to the keyboard and the
// mouse driver.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t SCRIPT_LINE_MAX_BYTES = 4096;  // a line's length without its line end
inline constexpr size_t SCRIPT_READ_BYTES = 65536;     // bytes read from the file at once
inline constexpr size_t SCRIPT_ERROR_BYTES = 256;
// The screen that point lines name pixels of.
inline constexpr int32_t SCRIPT_SCREEN_WIDTH_PX = 640;
inline constexpr int32_t SCRIPT_SCREEN_HEIGHT_PX = 480;

enum class ScriptOp : uint8_t {
  key,      // a key press: scan code with extra shift bits for that poll
  type,     // one key per character of text
  keyword,  // a raw BIOS key word
  hold,     // shift bits held from now on
  release,  // shift bits released
  move,     // mickeys dx, dy
  point,    // the system pointer to pixel (dx, dy) of the screen
  down,     // a mouse button goes down
  up,       // a mouse button comes up
  click,    // down in one poll, up in the next
  idle,     // count polls in which nothing changes
  shot,     // a picture of the screen into text
};

struct ScriptLine {
  ScriptOp op;
  int line_number;  // in the script, from 1
  uint8_t scan;     // key
  uint8_t bits;     // key: shift bits of the prefixes; hold and release: the modifier
  bool shifted;     // key: the character needs Shift
  uint16_t word;    // keyword
  int button;       // down, up, click: 0 left, 1 right
  int32_t dx, dy;   // move; point: the pixel
  uint64_t count;   // idle
  size_t length;    // of text
  char text[SCRIPT_LINE_MAX_BYTES + 1];  // type: the characters; shot: the file name
};

// Reads the lines of a script from a file descriptor or from text in memory.
// Blank lines, comments and nomouse lines are taken in passing.
struct ScriptReader {
  int fd = -1;  // the file read, or -1 for text
  const char* text_start = nullptr;
  size_t text_length = 0;
  const char* text = nullptr;  // the text not yet read
  size_t text_left = 0;
  char buffer[SCRIPT_READ_BYTES];
  size_t begin = 0;  // the unread bytes of buffer
  size_t end = 0;
  bool at_end = false;  // nothing more to read
  int line_number = 0;
  bool inputs_seen = false;
  bool no_mouse = false;
  // The mouse is set up already: a nomouse line now is an error, unless an
  // earlier reading of the same file found it.
  bool mouse_decided = false;
};

void script_read_file(ScriptReader& reader, int fd);
void script_read_text(ScriptReader& reader, const char* text, size_t length);
// Back to the first line of the same file or text (lseek on a file), for a
// second reading; keeps what the first one decided about the mouse.
bool script_rewind(ScriptReader& reader);

enum class ScriptRead : uint8_t {
  line,    // the next command is in the line
  end,     // the script has no more lines
  bad,     // a bad line: "line N: reason" in error
  failed,  // the file could not be read: errno says why
};

ScriptRead script_next(ScriptReader& reader, ScriptLine& line, char* error, size_t error_size);
// Reads the script to its end, checking every line (line is work space), and
// counts its input lines: end when all is well.
ScriptRead script_check(ScriptReader& reader, ScriptLine& line, uint64_t& inputs, char* error,
                        size_t error_size);

// Is the command an input, which takes one poll (or more), rather than a
// control line applied between polls?
bool script_is_input(ScriptOp op);

// Where a run of a script stands between two polls.
struct ScriptRun {
  ScriptReader reader;
  ScriptLine line;         // the line being applied
  bool have_line = false;  // line holds a line not yet used up
  size_t typed = 0;        // characters of a type line already applied
  uint64_t idled = 0;      // polls of an idle line already spent
  bool half_clicked = false;
  uint8_t held = 0;  // shift bits held by hold lines
  // Where the last point line put the pointer; the first moves from the centre.
  int32_t pointer_x = SCRIPT_SCREEN_WIDTH_PX / 2;
  int32_t pointer_y = SCRIPT_SCREEN_HEIGHT_PX / 2;
  uint64_t inputs_total = 0;  // input lines in the script, when it was read whole first
  bool total_known = false;
  uint64_t inputs_applied = 0;
  ScriptRead failure = ScriptRead::line;  // what ended the run early, when it failed
  char error[SCRIPT_ERROR_BYTES] = "";
};

// Back to the start of a run, before its reader is set up.
void script_run_reset(ScriptRun& run);

enum class ScriptStep : uint8_t { input, ended, failed };

// One poll: puts the held shift bits back, applies the control lines up to the
// next input (calling on_shot for each shot line), and then that input. Ended
// when the script has no input left; failed, with run.failure and run.error
// (or errno), when the next line is bad or cannot be read.
ScriptStep script_step(ScriptRun& run, void (*on_shot)(const char* file));

// Every input line of a script read whole first has been applied.
bool script_inputs_done(const ScriptRun& run);
