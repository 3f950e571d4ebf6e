// The extras' pen and big view: one pen report (the line from the last dot
// drawn, through the document, with the big view, the sample and the info
// line following, and the cursor moved to its end), inside one glyph cell and
// into the next one, where the big view draws its whole cell; and the big
// view's whole redraw.
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/document.h"
#include "editor/grid.h"
#include "editor/history.h"
#include "editor/info.h"
#include "editor/pen.h"
#include "editor/zoom.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/mouse.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "platform/vga.h"

namespace {

uint8_t bench_canvas[CANVAS_BYTES];

void start_extras_editor() {
  host_install(nullptr);
  vga_reset();
  display_reset_state();
  mouse_reset_state();
  grid_reset_state();
  settings_reset_state();
  document_reset_state();
  history_reset_state();
  info_reset_state();
  zoom_reset_state();
  settings.extras = 1;
  std::memset(bench_canvas, 0, sizeof bench_canvas);
  canvas = bench_canvas;
  gr_init();
  show_editor();
}

// A report as the pen handles one: the line with the pointer hidden, then
// the cursor to its end. The reports go there and back, with the other value
// every second time, so that the dots keep changing.
void report(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t value) {
  pointer_hide();
  pen_line(x0, y0, x1, y1, value);
  pointer_show();
  cursor_move_to(x1, y1);
}

void pen_report(benchmark::State& state, int16_t length) {
  start_extras_editor();
  // From dot 4 of cell (2, 1): within it, or across into cell (3, 1).
  const int16_t x0 = 2 * GLYPH_WIDTH + 4 - length / 2;
  const int16_t x1 = x0 + length;
  const int16_t y = GLYPH_HEIGHT + 3;
  cursor_move_to(x0, y);
  uint8_t value = 1;
  bool forth = true;
  for (auto _ : state) {
    if (forth) {
      report(x0, y, x1, y, value);
    } else {
      report(x1, y, x0, y, value);
      value = static_cast<uint8_t>(value ^ 1);
    }
    forth = !forth;
  }
  benchmark::DoNotOptimize(bench_canvas[y * CANVAS_STRIDE + x0]);
}

void pen_report_of_3_dots_within_a_cell(benchmark::State& state) { pen_report(state, 3); }
BENCHMARK(pen_report_of_3_dots_within_a_cell)->Unit(benchmark::kMicrosecond);

void pen_report_of_8_dots_into_another_cell(benchmark::State& state) { pen_report(state, 8); }
BENCHMARK(pen_report_of_8_dots_into_another_cell)->Unit(benchmark::kMicrosecond);

// A glyph with half its dots set, as the view redraws over the editor.
void zoom_whole_redraw(benchmark::State& state) {
  start_extras_editor();
  for (int16_t y = 0; y < GLYPH_HEIGHT; ++y)
    for (int16_t x = 0; x < GLYPH_WIDTH; ++x) bench_canvas[y * CANVAS_STRIDE + x] = (x + y) & 1;
  for (auto _ : state) zoom_draw(3, 5);
}
BENCHMARK(zoom_whole_redraw)->Unit(benchmark::kMicrosecond);

}  // namespace
