// Resets every module of the program and of the platform layer, so that no
// state leaks from one test into the next.
#include "support/state.h"

#include <cstring>

#include "app/main.h"
#include "editor/block.h"
#include "font/font.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/safe_replace.h"
#include "platform/vga.h"
#include "ui/popup.h"

namespace {
uint8_t test_canvas[CANVAS_BYTES];
uint8_t test_scratch[SCRATCH_BYTES];
uint8_t test_save_under[SAVE_UNDER_BYTES];
}  // namespace

void reset_program_state() {
  host_install(nullptr);
  vga_reset();
  bios_kbd_reset();
  mouse_driver_reset();
  dos_files_reset();
  replace_reset();
  reset_program_modules();
  std::memset(test_canvas, 0, sizeof test_canvas);
  std::memset(test_scratch, 0, sizeof test_scratch);
  std::memset(test_save_under, 0, sizeof test_save_under);
  canvas = test_canvas;
  block.scratch = test_scratch;
  save_under = test_save_under;
}
