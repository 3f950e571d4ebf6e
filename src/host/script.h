// The headless host's script language: parsing a script into lines, and
// applying it one poll at a time to the keyboard and the mouse driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ScriptOp : uint8_t {
  key,      // a key press: scan code with extra shift bits for that poll
  type,     // one key per character of text
  keyword,  // a raw BIOS key word
  hold,     // shift bits held from now on
  release,  // shift bits released
  move,     // mickeys dx, dy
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
  int32_t dx, dy;   // move
  uint64_t count;   // idle
  std::string text; // type: the characters; shot: the file name
};

struct Script {
  std::vector<ScriptLine> lines;
  size_t inputs_end = 0;  // lines from here on are all control lines
  bool no_mouse = false;
};

// Parses text of the given length. On an error returns false with
// "line N: reason" in error.
bool script_parse(const char* text, size_t length, Script& script, char* error, size_t error_size);

// Where a run of a script stands between two polls.
struct ScriptRun {
  const Script* script = nullptr;
  size_t next = 0;       // the line to apply next
  size_t typed = 0;      // characters of a type line already applied
  uint64_t idled = 0;    // polls of an idle line already spent
  bool half_clicked = false;
  uint8_t held = 0;      // shift bits held by hold lines
};

enum class ScriptStep : uint8_t { input, ended };

// One poll: puts the held shift bits back, applies the control lines up to the
// next input (calling on_shot for each shot line), and then that input. Ended
// when the script has no input left.
ScriptStep script_step(ScriptRun& run, void (*on_shot)(const char* file));

// Every input line of the script has been applied.
bool script_inputs_done(const ScriptRun& run);
