// The configuration file: each line's effect on the settings, what an unknown
// keyword prints, and, through the built program, that it stops Pixor before
// the display changes and that NOBEEP silences the warning tone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/config.h"
#include "app/pixor_run.h"
#include "editor/dot_mode.h"
#include "input/mouse.h"
#include "platform/settings.h"
#include "support/state.h"
#include "ui/bar.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int16_t result;
  int16_t speed;
  uint16_t beep_off;
  uint8_t right_erases;
  std::string printed;
};

// Runs load_config in a fresh directory holding the file name with text.
Outcome load(const std::string& name, const std::string& text) {
  reset_program_state();
  const fs::path home = fs::current_path();
  char pattern[] = "/tmp/pixor-cfg-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  fs::current_path(dir);
  if (!name.empty()) std::ofstream(name, std::ios::binary) << text;
  testing::internal::CaptureStdout();
  Outcome o;
  o.result = load_config();
  o.printed = testing::internal::GetCapturedStdout();
  o.speed = mouse.mouse_speed;
  o.beep_off = settings.no_beep;
  o.right_erases = settings.rb_dot_off;
  fs::current_path(home);
  fs::remove_all(dir);
  return o;
}

TEST(load_config, applies_each_line_of_the_file) {
  struct Case {
    const char* text;
    int16_t speed;
    uint16_t beep_off;
    uint8_t right_erases;
  };
  const Case cases[] = {
      {"", 8, 0, 0},
      {"\n   \n\t\n; MOUSE 20\n", 8, 0, 0},
      {"nobeep\n", 8, 1, 0},
      {"NOBEEP", 8, 1, 0},  // no line end at all
      {"NOBEEP;quiet please\n", 8, 1, 0},
      {";NOBEEP\n", 8, 0, 0},
      {"rb_dot_off\r\nNoBeep\r\n", 8, 1, 1},
      {"Mouse 12\n", 12, 0, 0},
      {" \t MOUSE\t20\t; faster\n", 20, 0, 0},
      {"MOUSE 12 and more words\n", 12, 0, 0},
      {"MOUSE 12\nMOUSE 20\n", 20, 0, 0},
      {"MOUSE\n", 8, 0, 0},
      {"MOUSE ;20\n", 8, 0, 0},
      {"MOUSE 2\n", 4, 0, 0},
      {"MOUSE 0\n", 4, 0, 0},
      {"MOUSE -5\n", 4, 0, 0},
      {"MOUSE +16\n", 16, 0, 0},
      {"MOUSE X\n", 4, 0, 0},
      {"MOUSE 0x10\n", 4, 0, 0},
      {"MOUSE 12X\n", 12, 0, 0},
      {"MOUSE 40\n", 32, 0, 0},
      {"MOUSE 40000\n", 4, 0, 0},   // -25536 as a 16-bit number
      {"MOUSE 65548\n", 12, 0, 0},  // wraps to 12
      {"MOUSE -65516\n", 20, 0, 0},
      {"\xEF\xBB\xBFNOBEEP\n", 8, 1, 0},  // a UTF-8 byte order mark before the first keyword
      {"\xEF\xBB\xBF; settings\r\nMOUSE 12\r\n", 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = load("PIXOR.CFG", c.text);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.speed, c.speed);
    EXPECT_EQ(o.beep_off, c.beep_off);
    EXPECT_EQ(o.right_erases, c.right_erases);
    EXPECT_EQ(o.printed, "");
  }
}

TEST(load_config, is_found_under_any_case_and_is_optional) {
  EXPECT_EQ(load("pixor.cfg", "nobeep\n").beep_off, 1);
  EXPECT_EQ(load("Pixor.Cfg", "mouse 16\n").speed, 16);
  const Outcome missing = load("", "");
  EXPECT_EQ(missing.result, 1);
  EXPECT_EQ(missing.speed, 8);
  EXPECT_EQ(missing.printed, "");
}

TEST(load_config, stops_at_an_unknown_keyword_and_prints_it) {
  struct Case {
    const char* text;
    const char* printed;
    uint16_t beep_off;  // lines before the bad one were applied, lines after it not
  };
  const Case cases[] = {
      {"beep on\n", "Unknown keyword : BEEP\n", 0},
      {"NOBEEPS\n", "Unknown keyword : NOBEEPS\n", 0},
      {"mouse12\n", "Unknown keyword : MOUSE12\n", 0},
      {"\tBeep;x\nNOBEEP\n", "Unknown keyword : BEEP\n", 0},
      {"NOBEEP\n12 MOUSE\n", "Unknown keyword : 12\n", 1},
      {"NOBEEP\n\xEF\xBB\xBFMOUSE 12\n", "Unknown keyword : \xEF\xBB\xBFMOUSE\n", 1},  // only first
      {"caf\xC3\xA9\n", "Unknown keyword : CAF\xC3\xA9\n", 0},  // UTF-8 text goes out as it is
      // Control characters are shown, never sent: a terminal would obey them.
      {"\x1B]0;title\x07\n", "Unknown keyword : ^[]0\n", 0},
      {"be\x7F\x01p\rx\n", "Unknown keyword : BE^?^AP^MX\n", 0},
      {"\xC2\x9B"
       "31m\n",
       "Unknown keyword : M-^[31M\n", 0},  // C1 CSI, written in UTF-8
      {"\x9B"
       "31m\n",
       "Unknown keyword : M-^[31M\n", 0},                 // the same as one byte, which is no UTF-8
      {"\xE2\x9B\n", "Unknown keyword : \xE2M-^[\n", 0},  // a sequence cut short
      {"\xE2\x82\xAC\xC3\x85\n", "Unknown keyword : \xE2\x82\xAC\xC3\x85\n",
       0},  // a euro sign and an A with a ring
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = load("PIXOR.CFG", c.text);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.printed, c.printed);
    EXPECT_EQ(o.beep_off, c.beep_off);
  }
}

TEST(load_config, reads_long_lines_in_pieces_of_127_characters) {
  const std::string comment = ";" + std::string(126, 'a');  // exactly one piece
  EXPECT_EQ(load("PIXOR.CFG", comment + "\nNOBEEP\n").result, 1);
  const Outcome second = load("PIXOR.CFG", comment + "nobeep\n");
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.beep_off, 1);
  const Outcome unknown = load("PIXOR.CFG", comment + "zz top\n");
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.printed, "Unknown keyword : ZZ\n");
  const std::string word(127, 'Q');
  EXPECT_EQ(load("PIXOR.CFG", word + "\n").printed, "Unknown keyword : " + word + "\n");
}

TEST(pixor_main, unknown_keyword_ends_with_status_255_before_any_mode_change) {
  app_test::Workspace ws;
  ws.write_text("pixor.cfg", "NOBEEP\nmouse 12\nturbo\n");
  const app_test::RunResult r = ws.run(app_test::QUIT);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Unknown keyword : TURBO\n");
  for (const std::string& line : r.trace) EXPECT_NE(line.rfind("mode", 0), 0u) << line;
}

TEST(pixor_main, nobeep_silences_the_error_tone) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    app_test::Workspace ws;
    if (quiet) ws.write_text("PIXOR.CFG", "NOBEEP\n");
    const app_test::RunResult r = ws.run("key Enter\n" + app_test::QUIT, {"missing.fnt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.find("beep 1200 50") >= 0, !quiet);
  }
}

}  // namespace
