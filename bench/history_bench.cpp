// The extras' costs: one undo of a one-dot step (the whole canvas compared
// with the step's copy, the differing dot drawn, the copy swapped), and the
// info and sample lines after a dot: a dot of 'o', which the default sample
// holds four times, set and cleared in turn, the preview and sample included.
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/mouse.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/vga.h"

namespace {

uint8_t bench_canvas[CANVAS_BYTES];

void start_extras() {
  host_install(nullptr);
  vga_reset();
  dos_files_reset();
  display_reset_state();
  mouse_reset_state();
  grid_reset_state();
  history_reset_state();
  info_reset_state();
  std::memset(bench_canvas, 0, sizeof bench_canvas);
  canvas = bench_canvas;
  extras = 1;
  gr_init();
  font_load_default();
  font_to_canvas();
  pointer_hide();
  redraw_editor();
  pointer_show();
  document_mark_clean();
}

// Undo and redo in turn: each gives one dot back.
void undo_of_one_dot(benchmark::State& state) {
  start_extras();
  if (history_alloc() == 0) state.SkipWithError("no memory for the history");
  history_begin();
  pointer_hide();
  dot_set(0, 0);
  pointer_show();
  history_end();
  bool undo = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(undo ? history_undo() : history_redo());
    undo = !undo;
  }
}
BENCHMARK(undo_of_one_dot)->Unit(benchmark::kMicrosecond);

// Dot (0, 0) of 'o' (0x6F: cell 15 of row 4): the grid, the preview, four
// glyphs of each sample row and the info line's changed field.
void dot_with_info_and_sample(benchmark::State& state) {
  start_extras();
  bool on = true;
  for (auto _ : state) {
    pointer_hide();
    if (on) {
      dot_set(120, 32);
    } else {
      dot_clear(120, 32);
    }
    pointer_show();
    on = !on;
  }
}
BENCHMARK(dot_with_info_and_sample);

void redraw_editor_with_extras(benchmark::State& state) {
  start_extras();
  for (auto _ : state) {
    pointer_hide();
    benchmark::DoNotOptimize(redraw_editor());
    pointer_show();
  }
}
BENCHMARK(redraw_editor_with_extras)->Unit(benchmark::kMicrosecond);

}  // namespace
