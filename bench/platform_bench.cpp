// One empty poll of the platform services through the headless host, as
// get_input makes it when nothing happens: the shift-state read (which applies
// one poll of an idle line), the mouse status and the key check.
#include <benchmark/benchmark.h>

#include "host/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

constexpr uint16_t MOUSE_STATUS = 0x0003;

void BM_empty_poll_through_the_headless_host(benchmark::State& state) {
  char error[100];
  if (!headless_start("idle 18446744073709551615\n", error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bios_kbd_shift_state());
    MouseRegs regs{MOUSE_STATUS, 0, 0, 0};
    mouse_driver_int33(regs);
    benchmark::DoNotOptimize(regs);
    benchmark::DoNotOptimize(bios_kbd_available());
  }
  headless_stop();
}
BENCHMARK(BM_empty_poll_through_the_headless_host);

}  // namespace
