// Loading a font file: any bytes as the file named on the command line, read
// by file_load through the DOS file layer. A file of 752 bytes or more gives
// its first 752 bytes as the font and a canvas that packs back to them; a
// shorter one is refused with the read error and leaves the canvas alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/file_menu.h"
#include "editor/document.h"
#include "font/font.h"
#include "fuzz_support.h"
#include "gfx/display.h"
#include "input/events.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/settings.h"
#include "platform/vga.h"
#include "ui/bar.h"

namespace {

constexpr uint16_t ENTER_KEY_WORD = 0x1C0D;
constexpr char FONT_FILE[] = "FONT.FNT";

uint8_t canvas_buffer[CANVAS_BYTES];
uint8_t before[CANVAS_BYTES];

// The error message waits for Enter: every poll finds one.
void press_enter() {
  if (!bios_kbd_available()) bios_kbd_push(ENTER_KEY_WORD);
}

const HostOps enter_host = [] {
  HostOps ops = host_silent;
  ops.poll = press_enter;
  return ops;
}();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_work_dir();
  canvas = canvas_buffer;
  host_install(&enter_host);
  gr_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bios_kbd_reset();
  events_reset_state();
  settings_reset_state();
  dos_files_reset();
  document_reset_state();
  font_load_default();
  canvas_clear();
  font_to_canvas();
  std::memcpy(before, canvas, sizeof before);
  fuzz_write_file(FONT_FILE, data, size);
  document_set_name(FONT_FILE);

  const int16_t loaded = file_load();
  if (size < FONT_BYTES) {
    if (loaded != 0 || std::memcmp(before, canvas, sizeof before) != 0) std::abort();
    return 0;
  }
  if (loaded != 1 || std::memcmp(font_data, data, FONT_BYTES) != 0) std::abort();
  for (uint8_t dot : canvas_buffer) {
    if (dot > 1) std::abort();
  }
  canvas_to_font();
  if (std::memcmp(font_data, data, FONT_BYTES) != 0) std::abort();
  return 0;
}
