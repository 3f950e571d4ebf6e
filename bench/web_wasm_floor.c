// The program of the wasm floor (bench/web_wasm_floor.html): the canvas
// floor's frame and band, drawn in wasm, with no runtime around it. Built by
// bench/web_bench.sh with emcc (-sSTANDALONE_WASM --no-entry).
#include <stdint.h>

enum { WIDTH = 640, HEIGHT = 480, BAND_TOP = 8, BAND_ROWS = 16, BAND_WIDTH = 8 * 40 };
static const uint32_t BLACK = 0xFF000000u, YELLOW = 0xFF55FFFFu;

static uint32_t pixels[WIDTH * HEIGHT];
static int left = 8;

static void band(void) {
  for (int y = BAND_TOP; y < BAND_TOP + BAND_ROWS; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      pixels[y * WIDTH + x] = x >= left && x < left + BAND_WIDTH ? YELLOW : BLACK;
    }
  }
}

// The whole frame, in RGBA bytes from the lowest.
__attribute__((export_name("floor_frame"))) uint32_t* floor_frame(void) {
  for (int i = 0; i < WIDTH * HEIGHT; ++i) pixels[i] = BLACK;
  band();
  return pixels;
}

// Moves the band by step pixels; its rows are drawn again.
__attribute__((export_name("floor_move"))) void floor_move(int step) {
  left += step;
  band();
}
