// Reads a palette PNG through libpng into one index per pixel, for tests that
// check the pictures of the headless host's shot command.
#include "support/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

// Kept apart from the setjmp in png_read, so that nothing it changes lives in
// the frame that libpng's longjmp returns to.
static bool read_rows(png_structp png, png_infop info, PngImage& image) {
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return false;
  png_set_packing(png);  // indices of fewer bits come as one byte each
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  image.palette.clear();
  for (int i = 0; i < count; ++i) {
    image.palette.push_back(static_cast<uint32_t>(colours[i].red) << 16 |
                            static_cast<uint32_t>(colours[i].green) << 8 | colours[i].blue);
  }
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width, nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

bool png_read(const char* path, PngImage& image) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  const bool ok = read_rows(png, info, image);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}
