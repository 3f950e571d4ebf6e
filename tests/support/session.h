// Whole sessions of the built pixor binary under the headless host: a fresh
// temporary working directory with the files a test places there, the script,
// the environment and the arguments; what the run leaves (exit status, output,
// trace lines, files, shots); and readers for what a shot shows: the text in a
// row of character cells, the dots of the grid and of the preview.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/png_read.h"

namespace session {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Shot = PngImage;  // palette index = VGA colour

// What a run left behind.
struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  std::vector<std::string> trace;
  // Set when the run needed a small disk of its own and none could be had.
  std::string skipped;

  // Index of the first trace line equal to line at or after from, -1 if none.
  int find(const std::string& line, int from = 0) const;
  int count(const std::string& line) const;
};

// Where the working directory lies. The small disks are a tmpfs of 16 KiB of
// the run's own (in a private mount namespace) that gets the placed files;
// the files left there are copied back to the working directory afterwards.
enum class Disk : uint8_t {
  host,       // the temporary directory itself
  full,       // a small disk filled up after the files were placed
  read_only,  // a small disk mounted read-only, like a write-protected one
};

struct RunOptions {
  std::vector<std::string> args;  // after the program name
  std::vector<std::pair<std::string, std::string>> env;
  Disk disk = Disk::host;
};
RunOptions with_args(std::vector<std::string> args);
RunOptions with_env(std::vector<std::pair<std::string, std::string>> env);

class Session {
 public:
  explicit Session(std::string binary);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const fs::path& dir() const { return work_; }  // the program's working directory
  fs::path path(const std::string& name) const { return work_ / name; }

  void put(const std::string& name, const Bytes& bytes) const;
  void put_text(const std::string& name, const std::string& text) const;
  bool exists(const std::string& name) const;
  Bytes read(const std::string& name) const;
  std::vector<std::string> names() const;  // entries of the working directory, sorted

  // A script line that takes a shot called name (kept outside the working
  // directory), and the picture it took.
  std::string shot(const std::string& name) const;
  Shot picture(const std::string& name) const;

  Outcome run(const std::string& script, const RunOptions& options = {}) const;

 private:
  std::string binary_;
  fs::path root_;
  fs::path work_;
};

// Script lines: QUIT is File, Quit, Yes. save_as saves the font under name from
// the main menu, rubbing out an offered name of up to 16 characters first, and
// leaves the File menu with Esc. repeat gives line n times.
inline const std::string QUIT = "key F\nkey Q\nkey Y\n";
std::string repeat(const std::string& line, int n);
std::string save_as(const std::string& name);

// Reads the text in a row of character cells, 8 pixels apart from (x, y), by
// matching cell rows 1 to 8 against builtin_font: a pixel of colour ink is a
// set pixel, any other colour a clear one (ink -1: every colour but 0). A cell
// that is no glyph reads '?'; blanks at the end are dropped.
std::string text_at(const Shot& shot, int x, int y, int cells, int ink = -1);
// Row 0 (title) or 1 of the command bar, across the whole screen width, since
// long messages run past the bar.
std::string bar_row(const Shot& shot, int row);

// Fonts and canvases.
Bytes default_font();              // the 752 bytes of the built-in font
Bytes pattern_font(uint8_t seed);  // differs from the default in every glyph
// gzip through the format library: compressed, and decompressed (bytes that
// are no gzip data come back as they are).
Bytes gzip(const Bytes& data);
Bytes gunzip(const Bytes& file);

struct Canvas {
  std::array<std::array<uint8_t, 128>, 48> dot{};  // [y][x], 0 or 1
  static Canvas of_font(const Bytes& font);
  Bytes font() const;  // packed as Save writes it
  bool operator==(const Canvas&) const = default;
};
// The dots the grid shows (read at a pixel of each dot image that neither
// the pointer nor a block frame covers), and those the preview shows.
Canvas grid_of(const Shot& shot);
Canvas preview_of(const Shot& shot);
// The grid and the preview both show exactly canvas; names the first dots
// that differ.
::testing::AssertionResult shows(const Shot& shot, const Canvas& canvas);
// The editor area (y >= 20) is exactly what a fresh redraw of canvas with the
// pointer on dot (cursor_x, cursor_y) draws: no frame, stray crosshair or
// wrong dot left behind.
::testing::AssertionResult editor_is(const Shot& shot, const Canvas& canvas, int cursor_x,
                                     int cursor_y);
// Pixels of the box that differ between two shots; success when none do.
::testing::AssertionResult same_pixels(const Shot& a, const Shot& b, int x0, int y0, int x1,
                                       int y1);

}  // namespace session
