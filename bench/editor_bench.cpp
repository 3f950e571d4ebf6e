// The editing view's costs: a whole redraw of the editor area (as its callers
// make it, between pointer_hide and pointer_show) for an empty and for a full
// canvas, and one dot drawn and stored with its pointer hide and show.
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/vga.h"

namespace {

uint8_t bench_canvas[CANVAS_BYTES];
constexpr int FONT_AREA_BYTES = CANVAS_STRIDE * CANVAS_HEIGHT;

void start_editor(uint8_t dot_value) {
  host_install(nullptr);
  vga_reset();
  display_reset_state();
  mouse_reset_state();
  grid_reset_state();
  std::memset(bench_canvas, 0, sizeof bench_canvas);
  std::memset(bench_canvas, dot_value, FONT_AREA_BYTES);
  canvas = bench_canvas;
  gr_init();
}

// The counters give the adapter accesses of one redraw, which the model's speed
// must not change.
void redraw(benchmark::State& state, uint8_t dot_value) {
  start_editor(dot_value);
  vga_counters_reset();
  for (auto _ : state) {
    pointer_hide();
    benchmark::DoNotOptimize(redraw_editor());
    pointer_show();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["port_writes"] = static_cast<double>(vga_port_write_count()) / n;
  state.counters["reads"] = static_cast<double>(vga_read_count()) / n;
  state.counters["writes"] = static_cast<double>(vga_write_count()) / n;
}

void redraw_editor_empty_canvas(benchmark::State& state) { redraw(state, 0); }
BENCHMARK(redraw_editor_empty_canvas)->Unit(benchmark::kMicrosecond);

void redraw_editor_full_canvas(benchmark::State& state) { redraw(state, 1); }
BENCHMARK(redraw_editor_full_canvas)->Unit(benchmark::kMicrosecond);

// The cursor stays on (0, 0) while the dots set walk along a row, so the pointer
// is hidden and shown at every dot as in Dot mode.
void dot_set_with_pointer(benchmark::State& state) {
  start_editor(0);
  pointer_hide();
  redraw_editor();
  pointer_show();
  int16_t x = 0;
  for (auto _ : state) {
    pointer_hide();
    dot_set(x, 10);
    pointer_show();
    x = static_cast<int16_t>((x + 1) % CANVAS_WIDTH);
  }
  benchmark::DoNotOptimize(bench_canvas[10 * CANVAS_STRIDE]);
}
BENCHMARK(dot_set_with_pointer);

}  // namespace
