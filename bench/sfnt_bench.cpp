// The TrueType and OpenType bitmap writers on a full font of random glyphs
// (holes, runs and pixels meeting at corners in every glyph), into a buffer
// of their bound: the whole font each time, tracing and tables together.
#include <benchmark/benchmark.h>

#include <random>

#include "formats/otb.h"
#include "formats/truetype.h"

namespace {

GlyphSet random_glyphs() {
  std::mt19937 rng(1);
  GlyphSet glyphs;
  for (int code = PIXOR_FIRST; code <= PIXOR_LAST; ++code) {
    for (uint8_t& row : glyphs.rows[code]) row = uint8_t(rng());
    glyphs.present[code] = true;
  }
  return glyphs;
}

uint8_t font_buffer[TTF_MAX_BYTES];

template <size_t (*write)(const GlyphSet&, const SfntOptions&, uint8_t*, size_t)>
void BM_write(benchmark::State& state) {
  const GlyphSet glyphs = random_glyphs();
  SfntOptions options;
  options.name = "Bench";
  size_t size = 0;
  for (auto _ : state) {
    size = write(glyphs, options, font_buffer, sizeof font_buffer);
    benchmark::DoNotOptimize(font_buffer);
  }
  state.counters["bytes"] = double(size);
}

void BM_ttf_write_full_font(benchmark::State& state) { BM_write<ttf_write>(state); }
void BM_otb_write_full_font(benchmark::State& state) { BM_write<otb_write>(state); }
BENCHMARK(BM_ttf_write_full_font);
BENCHMARK(BM_otb_write_full_font);

}  // namespace
