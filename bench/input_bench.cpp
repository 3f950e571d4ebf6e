// One empty get_input poll with a mouse present and at rest: the shift state,
// the mouse status and the key check, and 0 returned.
#include <benchmark/benchmark.h>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

void start_input() {
  bios_kbd_reset();
  mouse_driver_reset();
  events_reset_state();
  mouse_reset_state();
  mouse_init();
}

// With the silent default host, which delivers nothing.
void get_input_empty_poll_silent_host(benchmark::State& state) {
  host_install(nullptr);
  start_input();
  for (auto _ : state) benchmark::DoNotOptimize(get_input());
}
BENCHMARK(get_input_empty_poll_silent_host);

}  // namespace
