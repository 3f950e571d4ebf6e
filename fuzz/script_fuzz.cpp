// The headless host's script language: any text is parsed, and a script that
// parses is applied poll by poll to the BIOS keyboard and the mouse driver,
// up to a bounded number of polls (idle counts run to 2^64).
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script;
  char error[ERROR_BYTES];
  error[0] = '\0';
  if (!script_parse(reinterpret_cast<const char*>(data), size, script, error, sizeof error)) {
    if (error[0] == '\0') std::abort();
    return 0;
  }
  if (script.inputs_end > script.lines.size()) std::abort();
  int previous_line = 0;
  for (const ScriptLine& line : script.lines) {
    if (line.line_number <= previous_line) std::abort();
    previous_line = line.line_number;
  }

  bios_kbd_reset();
  mouse_driver_reset();
  mouse_driver_install(!script.no_mouse);
  ScriptRun run;
  run.script = &script;
  for (int poll = 0; poll < MAX_POLLS; ++poll) {
    if (script_step(run, count_shot) == ScriptStep::ended) {
      if (!script_inputs_done(run)) std::abort();
      break;
    }
    while (bios_kbd_available()) bios_kbd_read();
  }
  return 0;
}
