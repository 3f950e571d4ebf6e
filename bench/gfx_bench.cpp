// Speed of the graphics library and the adapter model: the whole-screen operations,
// the small drawings every command makes, and the host's frame conversion measured
// against a memcpy of the same 1,228,800 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "platform/host.h"
#include "platform/vga.h"

namespace {

constexpr int FRAME_PIXELS = 640 * 480;
constexpr size_t FRAME_BYTES = FRAME_PIXELS * sizeof(uint32_t);  // 1,228,800

// The mouse pointer's crosshair, 16 x 16.
constexpr uint8_t POINTER_SPRITE[4 + 32] = {
    16,   0,    16,   0,    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFE, 0x01, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
};

// Resets the adapter model and the display state before gr_init, so no benchmark starts from what
// an earlier one left on the screen.
void start_screen() {
  host_install(nullptr);
  vga_reset();
  display_reset_state();
  gr_init();
  // Paints 48 bands of 5 rows with 5 rows between them. The colour y % 16 runs 0, 10, 4, 14, 8, 2,
  // 12, 6 and repeats every 80 rows, so the conversion benchmarks read a mixed picture and not a
  // blank one.
  for (int16_t y = 0; y < 480; y += 10)
    gr_fill_box(0, y, 639, static_cast<int16_t>(y + 4), y % 16, 0);
}

void BM_gr_clear_screen(benchmark::State& state) {
  start_screen();
  // Only the first pass meets the bands; later ones clear a screen that is already clear.
  for (auto _ : state) gr_clear_screen();
}
BENCHMARK(BM_gr_clear_screen);

void BM_gr_fill_box_full_screen(benchmark::State& state) {
  start_screen();
  for (auto _ : state) gr_fill_box(0, 0, 639, 479, 9, 0);
}
BENCHMARK(BM_gr_fill_box_full_screen);

void BM_gr_hline_640(benchmark::State& state) {
  start_screen();
  // XOR makes passes alternate between drawing the line and taking it away, so the screen never
  // drifts however many iterations run.
  for (auto _ : state) gr_hline(0, 639, 240, 10, GR_XOR);
}
BENCHMARK(BM_gr_hline_640);

void BM_gr_puts_64(benchmark::State& state) {
  start_screen();
  const char* line = "The quick brown fox jumps over the lazy dog; PIXOR 0123456789 !?";
  for (auto _ : state) gr_puts(3, 100, line, GR_XOR);
}
BENCHMARK(BM_gr_puts_64);

void BM_gr_put_bitmap_pointer(benchmark::State& state) {
  start_screen();
  // 293 is 36 * 8 + 5, so the sprite starts 5 dots into a screen byte and each 16-dot row touches
  // three bytes, not two.
  for (auto _ : state) gr_put_bitmap(293, 89, POINTER_SPRITE, 15, GR_XOR);
}
BENCHMARK(BM_gr_put_bitmap_pointer);

void BM_gr_get_put_image_file_popup(benchmark::State& state) {
  start_screen();
  // Both corners count, so the area is 104 x 60 dots: at four bits a dot that is 3,120 bytes, and
  // the buffer has 6 more. A larger area needs a larger block.
  static uint8_t block[3126];
  for (auto _ : state) {
    gr_get_image(0, 20, 103, 79, block);
    gr_put_image(0, 20, block);
  }
}
BENCHMARK(BM_gr_get_put_image_file_popup);

void BM_gr_scroll_50_rows(benchmark::State& state) {
  start_screen();
  for (auto _ : state) gr_scroll(0, 30, 103, 79, 40);
}
BENCHMARK(BM_gr_scroll_50_rows);

void BM_vga_to_rgb_640x480(benchmark::State& state) {
  start_screen();
  // Static, so allocation and first filling happen once, before the timed loop, even when the
  // library calls the function again.
  static std::vector<uint32_t> frame(FRAME_PIXELS);
  for (auto _ : state) {
    vga_to_rgb(frame.data());
    // Makes the compiler treat the frame as read, so the stores can't be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}
BENCHMARK(BM_vga_to_rgb_640x480);

void BM_memcpy_1228800(benchmark::State& state) {
  static std::vector<uint32_t> from(FRAME_PIXELS, 0x00AAAAAA);
  static std::vector<uint32_t> to(FRAME_PIXELS);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), FRAME_BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FRAME_BYTES);
}
BENCHMARK(BM_memcpy_1228800);

// Both, interleaved in each iteration so they see the same machine state; the
// ratio counter is the conversion's time over the memcpy's (target: at most 1.5).
void BM_vga_to_rgb_over_memcpy(benchmark::State& state) {
  start_screen();
  static std::vector<uint32_t> frame(FRAME_PIXELS);
  static std::vector<uint32_t> from(FRAME_PIXELS, 0x00AAAAAA);
  static std::vector<uint32_t> to(FRAME_PIXELS);
  using Clock = std::chrono::steady_clock;
  Clock::duration convert{};
  Clock::duration copy{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    vga_to_rgb(frame.data());
    benchmark::ClobberMemory();
    // One reading ends the conversion's span and starts the copy's. The clobber before it keeps
    // the conversion's stores from being moved past the clock.
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), FRAME_BYTES);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    convert += t1 - t0;
    copy += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rgb_us"] = std::chrono::duration<double, std::micro>(convert).count() / n;
  state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(copy).count() / n;
  // Both totals are in the same clock ticks, so the unit cancels: 300 us against 200 us gives 1.5.
  state.counters["ratio"] =
      static_cast<double>(convert.count()) / static_cast<double>(copy.count());
}
BENCHMARK(BM_vga_to_rgb_over_memcpy);

}  // namespace
