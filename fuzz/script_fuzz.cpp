// The headless host's script language: any text is checked whole, and a script
// that passes is read again and applied poll by poll to the BIOS keyboard and the mouse driver,
// up to a bounded number of polls (idle counts run to 10^9).
#include <cstdint>
#include <cstdlib>

#include "host/script.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

constexpr int MAX_POLLS = 4096;
constexpr size_t ERROR_BYTES = 48;  // short, so that long reasons are cut

// Shots are counted, never written.
int shots = 0;
void count_shot(const char*) { ++shots; }

}  // namespace

ScriptRun run;  // large: the reader's buffer and a line
ScriptLine checked;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script_run_reset(run);
  script_read_text(run.reader, reinterpret_cast<const char*>(data), size);
  char error[ERROR_BYTES];
  error[0] = '\0';
  uint64_t inputs = 0;
  const ScriptRead got = script_check(run.reader, checked, inputs, error, sizeof error);
  if (got != ScriptRead::end) {
    if (got != ScriptRead::bad || error[0] == '\0') std::abort();
    return 0;
  }
  if (!script_rewind(run.reader)) std::abort();
  run.inputs_total = inputs;
  run.total_known = true;

  bios_kbd_reset();
  mouse_driver_reset();
  mouse_driver_install(!run.reader.no_mouse);
  int previous_line = 0;
  for (int poll = 0; poll < MAX_POLLS; ++poll) {
    const ScriptStep step = script_step(run, count_shot);
    // The second reading finds the same lines: nothing fails, and the lines come in order.
    if (step == ScriptStep::failed) std::abort();
    if (step == ScriptStep::ended) {
      if (!script_inputs_done(run)) std::abort();
      break;
    }
    if (run.line.line_number < previous_line) std::abort();
    previous_line = run.line.line_number;
    while (bios_kbd_available()) bios_kbd_read();
  }
  return 0;
}
