// Build tool: writes Pixor's built-in font as a 752-byte font file, from which
// the build draws the desktop icon and the example font.
#include <cstdio>

#include "gfx/text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_default_font OUT.fnt\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const size_t first = 0x21 * 8, bytes = 94 * 8;
  const bool ok = std::fwrite(builtin_font + first, 1, bytes, out) == bytes;
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
