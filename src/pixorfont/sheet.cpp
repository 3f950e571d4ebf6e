// Reads and writes PNG font sheets and renders text through libpng's
// simplified API; the pictures written are 8-bit grey, white ink on black, and
// sheets of any two colours are read. Owns libpng, loaded on first use.
#include "pixorfont/sheet.h"

#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t PAPER = 0x00;
// Colours this close to the background (in any of red, green and blue) are
// taken for the background.
constexpr int SHEET_NOISE = 32;
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The few functions of libpng that pixorfont calls, typed by libpng's own
// declarations. Loaded at run time because only the PNG commands need them:
// linked, libpng would be loaded at every start of every command.
struct PngLibrary {
  decltype(&png_image_begin_read_from_memory) begin_read = nullptr;
  decltype(&png_image_finish_read) finish_read = nullptr;
  decltype(&png_image_free) free_image = nullptr;
  decltype(&png_image_write_to_memory) write = nullptr;
};
PngLibrary png;

template <typename Function>
void find(void* library, const char* symbol, Function& out) {
  out = reinterpret_cast<Function>(dlsym(library, symbol));
}

std::vector<uint8_t> encode_grey(const std::vector<uint8_t>& pixels, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png.write(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png.write(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace

Problem png_load() {
  if (png.write != nullptr) return {};
  void* library = dlopen(PIXOR_PNG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) {
    find(library, "png_image_begin_read_from_memory", png.begin_read);
    find(library, "png_image_finish_read", png.finish_read);
    find(library, "png_image_free", png.free_image);
    find(library, "png_image_write_to_memory", png.write);
  }
  if (png.begin_read == nullptr || png.finish_read == nullptr || png.free_image == nullptr ||
      png.write == nullptr) {
    png = PngLibrary{};
    return "PNG needs the library " PIXOR_PNG_LIBRARY " (Debian's " PIXOR_PNG_PACKAGE ")";
  }
  return {};
}

bool png_is(const uint8_t* data, size_t size) {
  return size >= sizeof PNG_SIGNATURE &&
         std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
}

bool sheet_read(const uint8_t* data, size_t size, GlyphSet& out, FormatError& error) {
  const Problem missing = png_load();
  if (!missing.empty()) return format_fail(error, "%s", missing.c_str());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png.begin_read(&image, data, size)) {
    return format_fail(error, "not a readable PNG (%s)", image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  // The size is checked before any pixel is read: a few bytes may declare a
  // picture of gigabytes.
  const png_uint_32 width = image.width, height = image.height;
  const png_uint_32 scale = width / (SHEET_COLUMNS * 8);
  if (scale < 1 || scale > png_uint_32(SHEET_MAX_SCALE) || width != scale * SHEET_COLUMNS * 8 ||
      height != scale * SHEET_ROWS * 8) {
    png.free_image(&image);
    return format_fail(error,
                       "a font sheet is 128 x 48 pixels times a whole scale from 1 to %d, not "
                       "%u x %u",
                       SHEET_MAX_SCALE, unsigned(width), unsigned(height));
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png.finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return format_fail(error, "not a readable PNG (%s)", image.message);
  }
  // Each font pixel is read at the centre of its square; the first, the top
  // left one of the space, gives the background. Ink is any colour farther from
  // it than half the farthest colour of the sheet, so two colours of any hue
  // work, and slight noise in a picture does not count as ink.
  auto sample = [&](int cell, int r, int c) {
    const size_t x = size_t(cell % SHEET_COLUMNS) * 8 * scale + size_t(c) * scale + scale / 2;
    const size_t y = size_t(cell / SHEET_COLUMNS) * 8 * scale + size_t(r) * scale + scale / 2;
    return &pixels[(y * width + x) * 4];
  };
  const uint8_t* background = sample(0, 0, 0);
  auto distance = [&](const uint8_t* p) {
    const bool clear = p[3] < 128, background_clear = background[3] < 128;
    if (clear || background_clear) return clear == background_clear ? 0 : 255;
    int most = 0;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(p[k]) - int(background[k])));
    return most;
  };
  int farthest = 0;
  for (int cell = 0; cell < SHEET_COLUMNS * SHEET_ROWS; ++cell) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) farthest = std::max(farthest, distance(sample(cell, r, c)));
    }
  }
  if (farthest <= SHEET_NOISE)
    return format_fail(error, "the sheet has no ink: every pixel is the colour of its background");
  out = GlyphSet{};
  for (int cell = 0; cell < SHEET_COLUMNS * SHEET_ROWS; ++cell) {
    const int code = SHEET_FIRST + cell;
    for (int r = 0; r < 8; ++r) {
      uint8_t row = 0;
      for (int c = 0; c < 8; ++c) {
        if (distance(sample(cell, r, c)) * 2 > farthest) row |= uint8_t(0x80 >> c);
      }
      out.rows[code][r] = row;
    }
    out.present[code] = true;
  }
  return true;
}

std::vector<uint8_t> sheet_write(const GlyphSet& glyphs, int scale) {
  if (!png_load().empty()) return {};
  const int width = SHEET_COLUMNS * 8 * scale, height = SHEET_ROWS * 8 * scale;
  std::vector<uint8_t> pixels(size_t(width) * height, PAPER);
  sheet_draw(glyphs, scale, pixels.data());
  return encode_grey(pixels, width, height);
}

Problem render_write(const GlyphSet& glyphs, const std::u32string& text, int scale,
                     std::vector<uint8_t>& picture) {
  const Problem missing = png_load();
  if (!missing.empty()) return missing;
  size_t lines = 1, longest = 0, current = 0;
  for (char32_t c : text) {
    if (c == U'\n') {
      ++lines;
      current = 0;
    } else if (++current > longest) {
      longest = current;
    }
  }
  // Checked before allocating: the text and the scale give the picture's size.
  const size_t width = std::max<size_t>(longest, 1) * 8 * size_t(scale),
               height = lines * 8 * size_t(scale);
  if (width > RENDER_MAX_PIXELS || height > RENDER_MAX_PIXELS ||
      width * height > RENDER_MAX_PIXELS) {
    return "would be " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(RENDER_MAX_PIXELS) + " pixorfont draws";
  }
  std::vector<uint8_t> pixels(width * height, PAPER);
  int column = 0, line = 0;
  for (char32_t c : text) {
    if (c == U'\n') {
      ++line;
      column = 0;
      continue;
    }
    if (c < 256 && glyphs.present[c]) {
      sheet_draw_glyph(pixels.data(), width, glyphs.rows[c], column * 8 * scale, line * 8 * scale,
                       scale);
    }
    ++column;
  }
  picture = encode_grey(pixels, int(width), int(height));
  if (picture.empty()) return "could not be encoded";
  return {};
}
