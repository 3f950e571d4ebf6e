// Resets the platform and the modules of gfx, input and ui, with a clear
// save-under buffer of the test's own.
#include <cstring>

#include "gfx/display.h"
#include "input/events.h"
#include "input/mouse.h"
#include "support/state.h"
#include "ui/bar.h"
#include "ui/popup.h"

namespace {
uint8_t test_save_under[SAVE_UNDER_BYTES];
}  // namespace

void reset_ui_state() {
  reset_platform_state();
  display_reset_state();
  events_reset_state();
  mouse_reset_state();
  bar_reset_state();
  popup_reset_state();
  std::memset(test_save_under, 0, sizeof test_save_under);
  save_under = test_save_under;
}
