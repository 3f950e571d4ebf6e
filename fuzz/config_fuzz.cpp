// The configuration file reader: any bytes as PIXOR.CFG, read through the DOS
// file layer in text mode. Whatever the file holds, the reader goes on or
// stops cleanly and leaves every setting in its range.
#include <cstdint>
#include <cstdlib>

#include "app/config.h"
#include "fuzz_support.h"
#include "input/mouse.h"
#include "platform/dos_file.h"
#include "platform/settings.h"
#include "ui/bar.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mouse_reset_state();
  settings_reset_state();
  dos_files_reset();
  fuzz_write_file("PIXOR.CFG", data, size);
  const int16_t go_on = load_config();
  if (go_on != 0 && go_on != 1) std::abort();
  if (mouse.mouse_speed < MOUSE_SPEED_MIN || mouse.mouse_speed > MOUSE_SPEED_MAX) std::abort();
  if (settings.no_beep > 1 || settings.rb_dot_off > 1) std::abort();
  return 0;
}
