// Long random sessions through the headless host: after every input no crash,
// no hang and a canvas of 0 and 1 bytes; at every return to the main menu an
// editor area that a fresh redraw would draw, with the pointer at the cursor.
// A failure prints the shortest prefix of its script that still fails, ready
// to become a scenario. Each seed is a test of its own so that they run side
// by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "support/random_session.h"

namespace {

using random_session::Outcome;
using random_session::Script;

struct Case {
  const char* name;
  uint64_t seed;
  const char* config;  // PIXOR.CFG, empty for none
  bool no_mouse;
};

constexpr uint64_t INPUTS_PER_SEED = 30000;
// Runs spent on reducing a failing prefix; a hang costs seconds a run.
constexpr int REDUCING_RUNS = 400;
constexpr int REDUCING_RUNS_OF_A_HANG = 20;

// Every configuration switch appears, and two runs have no mouse driver.
const Case CASES[] = {
    {"defaults_1", 1, "", false},
    {"defaults_2", 2, "", false},
    {"right_button_erases", 3, "RB_DOT_OFF\n", false},
    {"slowest_mouse_and_no_beep", 4, "mouse 32 ; slow\nNOBEEP\n", false},
    {"fastest_mouse_right_button_erases", 5, "MOUSE 4\nRB_DOT_OFF\n", false},
    {"defaults_6", 6, "", false},
    {"keyboard_alone", 7, "", true},
    {"defaults_8", 8, "", false},
    {"extras", 9, "EXTRAS\n", false},
    {"extras_keyboard_alone", 10, "extras\nnobeep\n", true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class random_input : public ::testing::TestWithParam<Case> {};

TEST_P(random_input, keeps_the_canvas_and_the_screen_sound) {
  const Case& c = GetParam();
  Script script = random_session::generate(c.seed, INPUTS_PER_SEED);
  script.config = c.config;
  script.no_mouse = c.no_mouse;
  const Outcome o = random_session::run(script, script.lines.size());
  std::printf("seed %llu: %llu inputs, %llu returns to the main menu checked\n",
              static_cast<unsigned long long>(c.seed), static_cast<unsigned long long>(o.inputs),
              static_cast<unsigned long long>(o.menu_checks));
  if (!o.failed()) {
    EXPECT_GE(o.inputs, INPUTS_PER_SEED);
    return;
  }
  const size_t lines = random_session::shortest_failing_prefix(script, o);
  const std::string prefix = script.text(lines);
  const std::string file = std::string("random_input_failure_") + c.name + ".txt";
  std::ofstream(file) << prefix;
  Script prefix_script = script;
  prefix_script.lines.resize(lines);
  const Script reduced = random_session::reduce(
      prefix_script, o.verdict,
      o.verdict == random_session::Verdict::hung ? REDUCING_RUNS_OF_A_HANG : REDUCING_RUNS);
  ADD_FAILURE() << "seed " << c.seed << ": " << random_session::verdict_name(o.verdict)
                << " after input " << o.inputs << ": " << o.detail << "\n"
                << random_session::fixture_description(script) << "\n"
                << "shortest failing prefix: " << lines << " lines, " << script.inputs(lines)
                << " inputs, in " << file << "\n"
                << "the same failure with only " << reduced.lines.size() << " of its lines:\n"
                << reduced.text(reduced.lines.size()) << "program output:\n"
                << o.log.substr(0, 6000);
}

INSTANTIATE_TEST_SUITE_P(seeds, random_input, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
