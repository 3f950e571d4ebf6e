// Reads and writes PNG font sheets and renders text through libpng's
// simplified API; the pictures are 8-bit grey, white ink on black.
#include "pixorfont/sheet.h"

#include <png.h>

#include <cstring>

namespace {

constexpr uint8_t INK = 0xFF;
constexpr uint8_t PAPER = 0x00;

std::vector<uint8_t> encode_grey(const std::vector<uint8_t>& pixels, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

void draw_glyph(std::vector<uint8_t>& pixels, int width, const uint8_t rows[8], int x0, int y0, int scale) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (!(rows[r] & (0x80 >> c))) continue;
      for (int dy = 0; dy < scale; ++dy) {
        std::memset(&pixels[size_t(y0 + r * scale + dy) * width + x0 + c * scale], INK, size_t(scale));
      }
    }
  }
}

}  // namespace

bool png_is(const std::vector<uint8_t>& data) {
  return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

Problem sheet_read(const std::vector<uint8_t>& data, GlyphSet& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    return std::string("not a readable PNG (") + image.message + ")";
  }
  image.format = PNG_FORMAT_GA;
  const int width = int(image.width), height = int(image.height);
  const int scale = width / (SHEET_COLUMNS * 8);
  if (scale < 1 || width != scale * SHEET_COLUMNS * 8 || height != scale * SHEET_ROWS * 8) {
    png_image_free(&image);
    return "a font sheet is 128 x 48 pixels or a whole multiple of that, not " +
           std::to_string(width) + " x " + std::to_string(height);
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return std::string("not a readable PNG (") + image.message + ")";
  }
  auto opaque_grey = [&](int x, int y) -> int {
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 2];
    return p[1] < 128 ? -1 : p[0];
  };
  const int corner = opaque_grey(0, 0);
  const bool light_paper = corner >= 128;
  out = GlyphSet{};
  for (int cell = 0; cell < SHEET_COLUMNS * SHEET_ROWS; ++cell) {
    const int code = SHEET_FIRST + cell;
    const int cx = (cell % SHEET_COLUMNS) * 8 * scale, cy = (cell / SHEET_COLUMNS) * 8 * scale;
    for (int r = 0; r < 8; ++r) {
      uint8_t row = 0;
      for (int c = 0; c < 8; ++c) {
        const int grey = opaque_grey(cx + c * scale + scale / 2, cy + r * scale + scale / 2);
        const bool set = grey >= 0 && (light_paper ? grey < 128 : grey >= 128);
        if (set) row |= uint8_t(0x80 >> c);
      }
      out.rows[code][r] = row;
    }
    out.present[code] = true;
  }
  return {};
}

std::vector<uint8_t> sheet_write(const GlyphSet& glyphs, int scale) {
  const int width = SHEET_COLUMNS * 8 * scale, height = SHEET_ROWS * 8 * scale;
  std::vector<uint8_t> pixels(size_t(width) * height, PAPER);
  for (int cell = 0; cell < SHEET_COLUMNS * SHEET_ROWS; ++cell) {
    const int code = SHEET_FIRST + cell;
    if (!glyphs.present[code]) continue;
    draw_glyph(pixels, width, glyphs.rows[code], (cell % SHEET_COLUMNS) * 8 * scale,
               (cell / SHEET_COLUMNS) * 8 * scale, scale);
  }
  return encode_grey(pixels, width, height);
}

std::vector<uint8_t> render_write(const GlyphSet& glyphs, const std::string& text, int scale) {
  int lines = 1, longest = 0, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else if (++current > longest) {
      longest = current;
    }
  }
  const int width = (longest > 0 ? longest : 1) * 8 * scale, height = lines * 8 * scale;
  std::vector<uint8_t> pixels(size_t(width) * height, PAPER);
  int column = 0, line = 0;
  for (char c : text) {
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    const uint8_t code = uint8_t(c);
    if (glyphs.present[code]) draw_glyph(pixels, width, glyphs.rows[code], column * 8 * scale, line * 8 * scale, scale);
    ++column;
  }
  return encode_grey(pixels, width, height);
}
