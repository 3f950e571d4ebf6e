// The extras' costs: one undo of a one-dot step (the step's one dot flipped
// back and drawn), a script of dot keys in Dot mode with and without the
// extras (the history, the info and the sample lines are the difference), and
// the info and sample lines after a dot: a dot of 'o', which the default
// sample holds four times, set and cleared in turn, the preview and sample
// included.
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/document.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "platform/vga.h"

namespace {

uint8_t bench_canvas[CANVAS_BYTES];

void start_editor(bool with_extras) {
  host_install(nullptr);
  vga_reset();
  dos_files_reset();
  display_reset_state();
  events_reset_state();
  mouse_reset_state();
  settings_reset_state();
  grid_reset_state();
  document_reset_state();
  history_reset_state();
  info_reset_state();
  std::memset(bench_canvas, 0, sizeof bench_canvas);
  canvas = bench_canvas;
  settings.extras = with_extras ? 1 : 0;
  gr_init();
  font_load_default();
  document_replace_font(font_data, "");
  show_editor();
  document_refresh();
}

void start_extras() { start_editor(true); }

// Undo and redo in turn: each gives one dot back.
void undo_of_one_dot(benchmark::State& state) {
  start_extras();
  if (history_alloc() == 0) state.SkipWithError("no memory for the history");
  document_begin_step();
  pointer_hide();
  dot_set(0, 0);
  pointer_show();
  document_end_step();
  bool undo = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(undo ? document_undo() : document_redo());
    undo = !undo;
  }
}
BENCHMARK(undo_of_one_dot)->Unit(benchmark::kMicrosecond);

// Dot mode through a script of 62 keys and Esc, as many as the key queue
// holds: a step right and Z or X in turn along row 33, each dot a step of the
// history with the extras.
void dot_keys(benchmark::State& state, bool with_extras) {
  start_editor(with_extras);
  if (with_extras && history_alloc() == 0) state.SkipWithError("no memory for the history");
  bool on = true;
  for (auto _ : state) {
    cursor_move_to(0, 33);
    for (int k = 0; k < (KEY_QUEUE_SLOTS - 2) / 2; ++k) {
      queue_push(MOTION_RIGHT);
      queue_push(on ? 'Z' : 'X');
    }
    on = !on;
    queue_push(KEY_ESC);
    dot_mode();
  }
}
void dot_keys_classic(benchmark::State& state) { dot_keys(state, false); }
BENCHMARK(dot_keys_classic)->Unit(benchmark::kMicrosecond);
void dot_keys_with_extras(benchmark::State& state) { dot_keys(state, true); }
BENCHMARK(dot_keys_with_extras)->Unit(benchmark::kMicrosecond);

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
