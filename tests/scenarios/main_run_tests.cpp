// pixor_main under the headless host: its command line, and a second run in
// this process, which must begin like the first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "app/pixor_run.h"
#include "host/headless.h"
#include "platform/settings.h"
#include "support/session.h"
#include "support/state.h"
#include "ui/bar.h"

namespace {

using app_test::Bytes;
using app_test::QUIT;
using app_test::RunResult;
using app_test::Shot;
using app_test::shows_font;
using app_test::Workspace;

const char MAIN_ROW[] = "File  Dot  Edit  Option";

}  // namespace

// pixor_main in this process, twice: the second run must begin like the first.
TEST(pixor_main, a_second_run_in_the_same_process_starts_afresh) {
  Workspace ws;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(ws.work());
  ws.write("in.fnt", app_test::pattern_font(3));
  ws.write_text("PIXOR.CFG", "NOBEEP\n");
  reset_program_state();
  char error[200] = "";
  char program[] = "pixor";
  char font[] = "in.fnt";
  char* with_file[] = {program, font, nullptr};
  char* alone[] = {program, nullptr};
  ASSERT_TRUE(headless_start(("key D\nkey Right\nkey Esc\n" + QUIT).c_str(), error, sizeof error))
      << error;
  EXPECT_EQ(pixor_main(2, with_file), 0);
  headless_stop();
  std::filesystem::remove(ws.work() / "PIXOR.CFG");
  ASSERT_TRUE(headless_start(
      (ws.shot("second") + "key F\nkey S\ntype x.fnt\nkey Enter\nkey Esc\n" + QUIT).c_str(), error,
      sizeof error))
      << error;
  EXPECT_EQ(pixor_main(1, alone), 0);
  headless_stop();
  std::filesystem::current_path(home);
  EXPECT_EQ(settings.no_beep, 0);
  EXPECT_EQ(ws.read("X.FNT"), app_test::default_font());
  const Shot s = ws.picture("second");
  EXPECT_TRUE(shows_font(s, app_test::default_font()));
  EXPECT_EQ(s.at(22, 146), 15) << "the pointer is on dot (0, 0) again";
}

// Only the exact words --extras, --help and --version are options, and only
// before "--"; every other argument is as without options, so exactly one
// names the font. --help and --version print and end before any display is
// needed: the window's host (PIXOR_SCRIPT empty) runs them without one.
TEST(pixor_main, reads_its_options_and_leaves_every_other_argument_as_a_name) {
  const std::string usage_start = "Usage: pixor [--extras] [--] [FONTFILE]\n";
  const std::vector<std::pair<std::string, std::string>> no_display = {
      {"PIXOR_SCRIPT", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    Workspace ws;
    const RunResult r = ws.run("", {option, "a.fnt"}, no_display);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (std::string(option) == "--help") {
      EXPECT_EQ(r.out.substr(0, usage_start.size()), usage_start);
    } else {
      EXPECT_EQ(r.out, "Pixor 0.50\n");
    }
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* row;     // the main menu's second row
    const char* loaded;  // the file whose font is shown, or null for the built-in one
    const char* error;   // the command bar's message at the start, or null
  };
  const std::string extras_row = "File  Dot  Edit  Option  U/Y:undo/redo  G:go to  T:text  ?:keys";
  const Case cases[] = {
      {"--extras and a name", {"--extras", "a.fnt"}, extras_row.c_str(), "a.fnt", nullptr},
      {"a name and --extras", {"a.fnt", "--extras"}, extras_row.c_str(), "a.fnt", nullptr},
      {"--extras alone", {"--extras"}, extras_row.c_str(), nullptr, nullptr},
      {"-- ends the options", {"--", "--extras"}, MAIN_ROW, "--extras", nullptr},
      {"no other word is an option",
       {"--extra"},
       MAIN_ROW,
       nullptr,
       "Can not open File \"--EXTRA\"."},
      {"two names load none", {"--extras", "a.fnt", "a.fnt"}, extras_row.c_str(), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.write("a.fnt", app_test::pattern_font(4));
    ws.write("--extras", app_test::pattern_font(6));
    const RunResult r = ws.run(ws.shot("start") + "key Esc\n" + ws.shot("main") + QUIT, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot main = ws.picture("main");
    EXPECT_EQ(session::bar_row(main, 1), c.row);
    const Bytes font = c.loaded == nullptr                   ? app_test::default_font()
                       : std::string(c.loaded) == "--extras" ? app_test::pattern_font(6)
                                                             : app_test::pattern_font(4);
    EXPECT_TRUE(shows_font(main, font));
    if (c.error != nullptr) {
      EXPECT_EQ(session::bar_row(ws.picture("start"), 1).substr(0, std::strlen(c.error)), c.error);
    }
  }
}
