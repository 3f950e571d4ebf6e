// pixor_main run twice in this process under the headless host: the second
// run must begin like the first.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main.h"
#include "app/pixor_run.h"
#include "host/headless.h"
#include "support/state.h"
#include "ui/bar.h"

namespace {

using app_test::QUIT;
using app_test::Shot;
using app_test::shows_font;
using app_test::Workspace;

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
  EXPECT_EQ(no_beep, 0);
  EXPECT_EQ(ws.read("X.FNT"), app_test::default_font());
  const Shot s = ws.picture("second");
  EXPECT_TRUE(shows_font(s, app_test::default_font()));
  EXPECT_EQ(s.at(22, 146), 15) << "the pointer is on dot (0, 0) again";
}
