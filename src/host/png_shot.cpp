// Writes the VGA model's current picture as an indexed PNG through libpng.
// Owns one row buffer and the file being replaced; relies on vga.h for the
// mode's size, pixels and palette and on safe_replace.h to put the file in place.
#include "host/png_shot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>

#include "platform/safe_replace.h"
#include "platform/vga.h"

static constexpr int MAX_WIDTH_PX = 800;
static constexpr int PALETTE_SIZE = 16;
static constexpr int BIT_DEPTH = 8;

static png_byte row[MAX_WIDTH_PX];
static SafeReplace shot = {};

static void write_to_shot(png_structp png, png_bytep data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(shot.fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) png_error(png, "write failed");
    data += put;
    size -= static_cast<size_t>(put);
  }
}

static void flush_shot(png_structp) {}

// Kept apart from the setjmp in png_shot_write, so that nothing it changes
// lives in the frame that libpng's longjmp returns to.
static void write_picture(png_structp png, png_infop info, int width, int height) {
  png_color palette[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const uint32_t rgb = vga_palette_rgb[i];
    palette[i].red = static_cast<png_byte>(rgb >> 16);
    palette[i].green = static_cast<png_byte>(rgb >> 8);
    palette[i].blue = static_cast<png_byte>(rgb);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               BIT_DEPTH, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, PALETTE_SIZE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = static_cast<png_byte>(vga_pixel(x, y));
    png_write_row(png, row);
  }
  png_write_end(png, info);
}

bool png_shot_write(const char* path) {
  const int width = vga_width();
  const int height = vga_height();
  if (width <= 0 || width > MAX_WIDTH_PX || height <= 0) return false;
  if (replace_open(path, shot) != ReplaceOpen::opened) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    replace_discard(shot);
    return false;
  }
  png_set_write_fn(png, nullptr, write_to_shot, flush_shot);
  write_picture(png, info, width, height);
  png_destroy_write_struct(&png, &info);
  return replace_commit(shot) == ReplaceClose::done;
}
