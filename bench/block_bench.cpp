// The H mirror command on a block of the whole canvas holding the default font:
// the selection with its frame, the read pass and the write pass over all 6144
// dots, started from the Edit menu and left with Esc.
#include <benchmark/benchmark.h>

#include "editor/block.h"
#include "editor/grid.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/events.h"
#include "ui/popup.h"

namespace {

uint8_t bench_canvas[CANVAS_BYTES];
uint8_t bench_scratch[SCRATCH_BYTES];
uint8_t bench_save_under[SAVE_UNDER_BYTES];

// From dot (0, 0) to dot (127, 47): the largest steps a motion code carries.
constexpr InputCode SELECT_RIGHT_63_DOWN_47 = MOTION_MARKERS | 63 << 8 | 47;
constexpr InputCode SELECT_RIGHT_63 = MOTION_MARKERS | 63 << 8;

void BM_h_mirror_whole_canvas(benchmark::State& state) {
  canvas = bench_canvas;
  block.scratch = bench_scratch;
  save_under = bench_save_under;
  gr_init();
  cursor_home();
  font_load_default();
  font_to_canvas();
  show_editor();
  for (auto _ : state) {
    cursor_move_to(0, 0);
    queue_push('H');
    queue_push(SELECT_RIGHT_63_DOWN_47);
    queue_push(SELECT_RIGHT_63);
    queue_push(MOTION_RIGHT);
    queue_push(KEY_ENTER);
    queue_push(KEY_ESC);
    edit_menu();
  }
  benchmark::DoNotOptimize(canvas[0]);
}
BENCHMARK(BM_h_mirror_whole_canvas)->Unit(benchmark::kMicrosecond);

}  // namespace
