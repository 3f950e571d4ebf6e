// Reading the headless host's shots back in tests: an indexed PNG as one
// palette index per pixel, with its palette.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;    // palette indices, row after row
  std::vector<uint32_t> palette;  // 0xRRGGBB per entry
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False when path is not a readable palette PNG.
bool png_read(const char* path, PngImage& image);
