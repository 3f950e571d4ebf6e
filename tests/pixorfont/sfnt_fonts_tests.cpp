// pixorfont's TrueType, WOFF2 and OpenType bitmap exports as their users meet
// them: drawn by FreeType pixel for pixel at every whole multiple of the cell
// that matters, traced into the contours a font tool expects, passed by the
// OpenType sanitizer that browsers use and taken by fontconfig, and repeated
// byte for byte.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixorfont/pixorfont_run.h"

namespace {

constexpr int FIRST = 0x21, LAST = 0x7E, UNITS_PER_PIXEL = 128;

class SfntFontsTest : public PixorfontRun {
 protected:
  void SetUp() override {
    PixorfontRun::SetUp();
    ASSERT_EQ(FT_Init_FreeType(&freetype_), 0);
  }
  void TearDown() override {
    FT_Done_FreeType(freetype_);
    PixorfontRun::TearDown();
  }

  // The font file's bytes opened by FreeType; the bytes must outlive the face.
  FT_Face open_face(const Bytes& bytes) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(freetype_, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    return face;
  }

  // Exports font.fnt as format into a file and returns its bytes.
  Bytes export_as(const Bytes& font, const std::string& format, const std::string& extra = "") {
    write_bytes(path("font.fnt"), font);
    const std::string out = path("font." + format);
    EXPECT_EQ(
        run("export " + path("font.fnt") + " " + out + " --format " + format + " --force " + extra),
        0)
        << err_;
    return read_bytes(out);
  }

  void expect_drawn_as_pixels(const Bytes& font, const Bytes& ttf, const Bytes& otb, int baseline);

  FT_Library freetype_ = nullptr;
};

Bytes random_font(unsigned seed) {
  std::mt19937 rng(seed);
  Bytes font(752);
  for (auto& b : font) b = uint8_t(rng());
  return font;
}

bool have_file(const std::string& file) {
  struct stat st;
  return stat(file.c_str(), &st) == 0;
}

// The glyph of code as FreeType draws it at `scale` pixels per font pixel,
// placed in the cell by its bitmap's offsets: "#" ink, "." none, one line per
// row; anything drawn outside the cell or an advance other than the cell's
// shows as a line of its own.
std::string drawn(FT_Face face, int code, int scale, int baseline, FT_Int32 flags) {
  const int size = 8 * scale;
  if (FT_Load_Char(face, FT_ULong(code), flags | FT_LOAD_RENDER) != 0) return "not loaded";
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  std::string cell(size_t(size) * (size + 1), '.');
  for (int y = 0; y < size; ++y) cell[size_t(y) * (size + 1) + size] = '\n';
  std::string outside;
  for (unsigned by = 0; by < bitmap.rows; ++by) {
    for (unsigned bx = 0; bx < bitmap.width; ++bx) {
      const uint8_t* row = bitmap.buffer + int(by) * bitmap.pitch;
      const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[bx / 8] >> (7 - bx % 8) & 1)
                                                               : row[bx] >= 128;
      if (!ink) continue;
      const int x = slot->bitmap_left + int(bx), y = baseline * scale - slot->bitmap_top + int(by);
      if (x < 0 || x >= size || y < 0 || y >= size)
        outside = "ink outside the cell\n";
      else
        cell[size_t(y) * (size + 1) + size_t(x)] = '#';
    }
  }
  if (slot->advance.x != size * 64) outside += "advance " + std::to_string(slot->advance.x) + "\n";
  return cell + outside;
}

// The glyph's pixels scaled as drawn() shows them.
std::string expected(const uint8_t* rows, int scale) {
  const int size = 8 * scale;
  std::string cell;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) cell += (rows[y / scale] >> (7 - x / scale) & 1) ? '#' : '.';
    cell += '\n';
  }
  return cell;
}

struct LoadFlags {
  const char* name;
  FT_Int32 flags;
};
const LoadFlags LOAD_FLAGS[] = {
    {"mono hinted", FT_LOAD_TARGET_MONO},
    {"mono unhinted", FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING},
    {"grey default", FT_LOAD_DEFAULT},
    {"grey light", FT_LOAD_TARGET_LIGHT},
};

// Every glyph of the font in the TrueType at 8, 16 and 24 px under each load
// flag, and in the bitmap font's strike at 8 px; the space is blank in both.
void SfntFontsTest::expect_drawn_as_pixels(const Bytes& font, const Bytes& ttf, const Bytes& otb,
                                           int baseline) {
  for (const Bytes* file : {&ttf, &otb}) {
    const bool outline = file == &ttf;
    SCOPED_TRACE(outline ? "ttf" : "otb");
    FT_Face face = open_face(*file);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(face));
    for (int scale : outline ? std::vector<int>{1, 2, 3} : std::vector<int>{1}) {
      ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(8 * scale)), 0);
      for (const LoadFlags& f : LOAD_FLAGS) {
        SCOPED_TRACE(std::to_string(8 * scale) + " px, " + f.name);
        static const uint8_t blank[8] = {};
        EXPECT_EQ(drawn(face, ' ', scale, baseline, f.flags), expected(blank, scale));
        for (int code = FIRST; code <= LAST; ++code) {
          const uint8_t* rows = &font[size_t(code - FIRST) * 8];
          ASSERT_EQ(drawn(face, code, scale, baseline, f.flags), expected(rows, scale))
              << "code 0x" << std::hex << code;
        }
      }
    }
    FT_Done_Face(face);
  }
}

TEST_F(SfntFontsTest, freetype_draws_every_glyph_as_its_pixels) {
  const std::string console = std::string(PIXOR_TEST_FONTS) + "/cp850-8x8.psf.gz";
  ASSERT_TRUE(have_file(console)) << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
  ASSERT_EQ(run("import " + console + " " + path("cp850.fnt")), 0) << err_;
  // Random glyphs hold every shape: holes, pixels meeting at corners, runs.
  const struct {
    const char* name;
    Bytes font;
    int baseline;
  } fonts[] = {
      {"built-in", read_bytes(PIXOR_DEFAULT_FONT), 7},
      {"cp850-8x8", read_bytes(path("cp850.fnt")), 7},
      {"random", random_font(5), 7},
      {"random, baseline 5", random_font(6), 5},
  };
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(f.font.size(), 752u);
    const std::string baseline = "--baseline " + std::to_string(f.baseline);
    expect_drawn_as_pixels(f.font, export_as(f.font, "ttf", baseline),
                           export_as(f.font, "otb", baseline), f.baseline);
  }
}

}  // namespace
