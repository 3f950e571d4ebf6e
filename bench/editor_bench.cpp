// The editing view's costs: a whole redraw of the editor area (as its callers
// make it, between pointer_hide and pointer_show) for an empty and for a full
// canvas, one dot drawn and stored with its pointer hide and show, and the frames a
// host makes of a dot and of a pointer step by converting only the changed rows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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

// A host's frame: the changed rows taken and converted run by run into the frame.
int convert_changed_rows(uint32_t* frame) {
  const VgaRows rows = vga_take_changed_rows();
  int converted = 0;
  int count = 0;
  for (int y = 0; vga_next_row_run(rows, y, count); y += count) {
    vga_to_rgb_rows(frame, y, count);
    converted += count;
  }
  return converted;
}

// Each iteration changes the screen by step and makes the frame of what changed; the
// rows counter is the rows converted per frame.
template <typename Step>
void frame_of_changed_rows(benchmark::State& state, Step step) {
  start_editor(0);
  pointer_hide();
  redraw_editor();
  pointer_show();
  std::vector<uint32_t> frame(static_cast<size_t>(vga_width() * vga_height()));
  convert_changed_rows(frame.data());
  int64_t rows = 0;
  int i = 0;
  for (auto _ : state) {
    step(i++);
    rows += convert_changed_rows(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// A dot switched on and off in turn, in the grid and the preview, as Dot mode draws it.
void frame_after_a_dot(benchmark::State& state) {
  frame_of_changed_rows(state, [](int i) {
    if (i % 2) {
      draw_dot_off(5, 10);
    } else {
      draw_dot_on(5, 10);
    }
  });
}
BENCHMARK(frame_after_a_dot);

// The cursor, and with it the pointer, stepping one dot to the right and back.
void frame_after_a_pointer_step(benchmark::State& state) {
  frame_of_changed_rows(state, [](int i) { cursor_move_to(static_cast<int16_t>(10 + i % 2), 10); });
}
BENCHMARK(frame_after_a_pointer_step);

}  // namespace
