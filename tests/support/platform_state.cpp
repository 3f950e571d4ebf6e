// Resets every service of the platform layer and removes the host.
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/safe_replace.h"
#include "platform/settings.h"
#include "platform/vga.h"
#include "support/state.h"

void reset_platform_state() {
  host_install(nullptr);
  vga_reset();
  bios_kbd_reset();
  mouse_driver_reset();
  dos_files_reset();
  replace_reset();
  settings_reset_state();
}
