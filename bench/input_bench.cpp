// One empty get_input poll with a mouse present and at rest: the shift state,
// the mouse status and the key check, and 0 returned; through the headless
// host running an idle script, and with the silent default host.
#include <benchmark/benchmark.h>

#include "host/headless.h"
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

// Each poll spends one poll of a script's idle line.
void get_input_empty_poll_headless(benchmark::State& state) {
  start_input();
  char error[128];
  if (!headless_start("idle 1000000000000\n", error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(get_input());
  headless_stop();
}
BENCHMARK(get_input_empty_poll_headless);

}  // namespace
