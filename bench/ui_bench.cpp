// The popup menu's costs: opening and closing the File menu's popup with no
// input between, and one step of its highlight bar (one poll and two XOR fills).
#include <benchmark/benchmark.h>

#include "gfx/display.h"
#include "input/events.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "ui/popup.h"

namespace {

constexpr uint16_t KEY_WORD_ESC = 0x011B;
constexpr uint16_t KEY_WORD_UP = 0x4800;
constexpr uint16_t KEY_WORD_DOWN = 0x5000;

const char* const file_items[] = {"Load", "Save", "Ms-dos", "Quit", "Initialize"};
constexpr int16_t FILE_ITEMS = 5;
uint8_t save_buffer[SAVE_UNDER_BYTES];

void start_graphics() {
  host_install(nullptr);
  vga_reset();
  bios_kbd_reset();
  display_reset_state();
  events_reset_state();
  gr_init();
}

void BM_popup_open_close(benchmark::State& state) {
  start_graphics();
  for (auto _ : state) {
    bios_kbd_push(KEY_WORD_ESC);
    benchmark::DoNotOptimize(
        popup_menu(FILE_ITEMS, file_items, FILE_ITEMS, 0, 20, save_buffer, "LSMQI"));
  }
}
BENCHMARK(BM_popup_open_close);

// The popup's own loop runs the benchmark: each poll of the host starts an
// iteration and hands over the next step, Down and Up in turn, and Esc at the end.
benchmark::State* bar_state = nullptr;
bool bar_down = true;

void feed_bar_step() {
  if (bios_kbd_available()) return;
  if (!bar_state->KeepRunning()) {
    bios_kbd_push(KEY_WORD_ESC);
    return;
  }
  bios_kbd_push(bar_down ? KEY_WORD_DOWN : KEY_WORD_UP);
  bar_down = !bar_down;
}

void BM_popup_bar_step(benchmark::State& state) {
  start_graphics();
  static const HostOps feeder = [] {
    HostOps ops = host_silent;
    ops.poll = feed_bar_step;
    return ops;
  }();
  bar_state = &state;
  bar_down = true;
  host_install(&feeder);
  benchmark::DoNotOptimize(
      popup_menu(FILE_ITEMS, file_items, FILE_ITEMS, 0, 20, save_buffer, "LSMQI"));
  host_install(nullptr);
}
BENCHMARK(BM_popup_bar_step);

}  // namespace
