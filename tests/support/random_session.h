// Long random sessions of the whole program under the headless host, run in a
// child process so that a crash, a hang or a failed check ends only that run:
// a seeded generator of script lines, a runner that checks the program after
// every input and each time the main menu comes back, and the search for the
// shortest prefix of a script that still fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace random_session {

namespace fs = std::filesystem;

struct Line {
  std::string text;  // one script line, without its line end
  uint64_t inputs;   // polls it takes (0 for hold and release)
};

struct Script {
  std::vector<Line> lines;
  bool no_mouse = false;
  std::string config;  // PIXOR.CFG placed in the working directory, empty for none

  uint64_t inputs(size_t line_count) const;   // inputs of the first line_count lines
  std::string text(size_t line_count) const;  // the first line_count lines as a script
};

// About `inputs` inputs of random keys from the whole BIOS table, command
// letters, arrows, mouse motion and buttons, Shift-held stretches and file
// names typed into prompts; the same seed always gives the same script.
Script generate(uint64_t seed, uint64_t inputs);

enum class Verdict : uint8_t {
  passed,
  bad_canvas,  // a canvas byte other than 0 or 1
  bad_screen,  // back in the main menu, the editor area is not a fresh redraw
  bad_cursor,  // back in the main menu, the cursor or its bounds are off
  stalled,     // the program read its input a million times without a poll
  hung,        // no poll for a long time
  crashed,     // the child ended by a signal or a sanitizer report
  ended,       // the program returned an unexpected status
};

const char* verdict_name(Verdict v);

struct Outcome {
  Verdict verdict = Verdict::passed;
  uint64_t inputs = 0;       // inputs applied when the run stopped
  uint64_t menu_checks = 0;  // returns to the main menu that were checked
  std::string detail;        // what the failed check saw
  std::string log;           // the child's standard error
  bool failed() const { return verdict != Verdict::passed; }
};

// Runs the first line_count lines of the script in a fresh working directory
// holding the files of place_fixture, in a child process.
Outcome run(const Script& script, size_t line_count);

// The files a run starts with (a font, short, empty and long files, a
// directory, a FIFO, a subdirectory) and PIXOR.CFG when the script has one.
void place_fixture(const fs::path& dir, const Script& script);
std::string fixture_description(const Script& script);

// The fewest leading lines of the script that still fail, by bisecting the
// prefix length below the failing run's last line.
size_t shortest_failing_prefix(const Script& script, const Outcome& failure);

// A shorter script that still fails the same way: drops every chunk of lines
// it can, halving the chunks down to single lines, in at most `runs` runs.
Script reduce(const Script& script, Verdict verdict, int runs);

}  // namespace random_session
