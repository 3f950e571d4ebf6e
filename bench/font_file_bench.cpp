// Opening and saving back a console font as the extras do: a gzip-compressed
// PSF 1 of 512 glyphs with a Unicode table, read whole, decompressed and
// mapped; then one glyph edited, patched into the file's bytes, compressed
// and written through the DOS file services (safe replace, flushed to disk);
// the same bytes made without the write, and a 752-byte save for the write's
// own cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "font/font_file.h"
#include "formats/gzip.h"
#include "platform/dos_file.h"

namespace {

constexpr int GLYPHS = 512;
constexpr char NAME[] = "CONSOLE.PSF.GZ";

// A PSF 1 of 512 glyphs whose table names glyph i by code i and, for the
// first 256, also by a Cyrillic letter, as console fonts name theirs.
std::vector<uint8_t> console_font() {
  std::vector<uint8_t> psf = {0x36, 0x04, 0x03, 8};
  for (int i = 0; i < GLYPHS; ++i) {
    for (int r = 0; r < 8; ++r) psf.push_back(static_cast<uint8_t>(i * 31 + r * 7));
  }
  auto put16 = [&](int v) {
    psf.push_back(static_cast<uint8_t>(v));
    psf.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (int i = 0; i < GLYPHS; ++i) {
    put16(i);
    if (i < 256) put16(0x400 + i);
    put16(0xFFFF);
  }
  std::vector<uint8_t> work(GZIP_WORK_BYTES), gz(psf.size() + 1024);
  size_t size = 0;
  FormatError error;
  gzip_deflate(psf.data(), psf.size(), gz.data(), gz.size(), size, work.data(), work.size(), error);
  gz.resize(size);
  return gz;
}

// A fresh folder in TMPDIR (/tmp without it) as the current one, holding the font; its buffers from
// the DOS heap.
struct Fixture {
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::path dir;
  FontFile file;
  uint8_t cells[CELLS_BYTES] = {};
  bool saved[CANVAS_CELLS] = {};
  Fixture() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/pixor-bench-XXXXXX";
    dir = mkdtemp(folder.data());
    std::filesystem::current_path(dir);
    const std::vector<uint8_t> gz = console_font();
    std::FILE* f = std::fopen(NAME, "wb");
    std::fwrite(gz.data(), 1, gz.size(), f);
    std::fclose(f);
    font_file_alloc(file);
  }
  ~Fixture() {
    dos_files_reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }
  bool open() {
    FontFileReport report;
    if (font_file_open(NAME, file, cells, report) != FontFileResult::ok) return false;
    for (int c = 0; c < CANVAS_CELLS; ++c) saved[c] = file.has[c];
    return true;
  }
};

void open_console_font(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    if (!fixture.open()) state.SkipWithError("the font did not open");
  }
}

// Each pass edits a dot of 'A' and saves under name.
void save_each_edit(benchmark::State& state, const char* name) {
  Fixture fixture;
  if (!fixture.open()) state.SkipWithError("the font did not open");
  for (auto _ : state) {
    fixture.cells[8 * ('A' - 0x20)] ^= 0x80;
    if (font_file_save(name, fixture.file, fixture.cells, fixture.saved) != FontFileResult::ok)
      state.SkipWithError("the font was not saved");
  }
}

void save_console_font_back(benchmark::State& state) { save_each_edit(state, NAME); }

// The same edit saved as Pixor's own 752 bytes: what the write alone costs.
void save_pixor_font(benchmark::State& state) { save_each_edit(state, "PIXOR.FNT"); }

void encode_console_font(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.open()) state.SkipWithError("the font did not open");
  for (auto _ : state) {
    fixture.cells[8 * ('A' - 0x20)] ^= 0x80;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    benchmark::DoNotOptimize(
        font_file_encode(NAME, fixture.file, fixture.cells, fixture.saved, bytes, size));
  }
}

}  // namespace

BENCHMARK(open_console_font)->Unit(benchmark::kMicrosecond);
BENCHMARK(save_console_font_back)->Unit(benchmark::kMicrosecond);
BENCHMARK(save_pixor_font)->Unit(benchmark::kMicrosecond);
BENCHMARK(encode_console_font)->Unit(benchmark::kMicrosecond);
