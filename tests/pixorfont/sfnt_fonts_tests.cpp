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
#include <cstdio>
#include <random>
#include <string>
#include <utility>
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

// Every glyph a checkerboard: 32 pixels meeting only at corners, the most
// contours a glyph can have.
Bytes checkerboard_font() {
  Bytes font(752);
  for (size_t i = 0; i < font.size(); ++i) font[i] = i % 2 ? 0x55 : 0xAA;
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
  struct Font {
    std::string name;
    Bytes font;
    int baseline;
  };
  // Random glyphs hold every shape: holes, pixels meeting at corners, runs.
  std::vector<Font> fonts = {
      {"built-in", read_bytes(PIXOR_DEFAULT_FONT), 7},
      {"random", random_font(5), 7},
      {"random, baseline 5", random_font(6), 5},
      {"checkerboard", checkerboard_font(), 7},
  };
  // A real console font where the suite has unpacked them (a package build has not).
  const std::string console = std::string(PIXOR_TEST_FONTS) + "/cp850-8x8.psf.gz";
  if (have_file(console)) {
    ASSERT_EQ(run("import " + console + " " + path("cp850.fnt")), 0) << err_;
    fonts.push_back({"cp850-8x8", read_bytes(path("cp850.fnt")), 7});
  }
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(f.font.size(), 752u);
    const std::string baseline = "--baseline " + std::to_string(f.baseline);
    expect_drawn_as_pixels(f.font, export_as(f.font, "ttf", baseline),
                           export_as(f.font, "otb", baseline), f.baseline);
  }
}

// A font of blank glyphs but for the pictures given, each a code and its
// rows ("#" ink).
Bytes font_of(const std::vector<std::pair<int, std::vector<std::string>>>& glyphs) {
  Bytes font(752, 0);
  for (const auto& [code, rows] : glyphs) {
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (rows[r][c] == '#') font[size_t(code - FIRST) * 8 + r] |= uint8_t(0x80 >> c);
      }
    }
  }
  return font;
}

TEST_F(SfntFontsTest, outlines_are_one_contour_per_boundary_with_points_only_at_corners) {
  const struct {
    int code;
    std::vector<std::string> rows;
    std::vector<int> points;  // of each contour, outer ones positive, holes negative
  } cases[] = {
      {'a', {"#"}, {4}},
      {'b', {"########"}, {4}},
      {'c', {"##", "##"}, {4}},
      {'d', {"#", "##"}, {6}},
      {'e', {"###", "#.#", "###"}, {4, -4}},
      {'f', {"#.", ".#"}, {4, 4}},
      {'g', {".#", "#."}, {4, 4}},
      {'h', {"###", "#.#", "###", "#.#", "###"}, {4, -4, -4}},
      {'i', {"##.", "#.#", ".##"}, {6, 6}},
      {'j', {".#.", "#.#", ".#."}, {4, 4, 4, 4}},
      {'k', {"#.#.#.#.", ".#.#.#.#"}, {4, 4, 4, 4, 4, 4, 4, 4}},
      {'l', {"#####", "#...#", "#.#.#", "#...#", "#####"}, {4, -4, 4}},
      // A ring broken at a corner: one contour, which meets itself there.
      {'m', {"###", "#.#", "##."}, {10}},
  };
  std::vector<std::pair<int, std::vector<std::string>>> glyphs;
  for (const auto& c : cases) glyphs.push_back({c.code, c.rows});
  const Bytes ttf = export_as(font_of(glyphs), "ttf");
  FT_Face face = open_face(ttf);
  ASSERT_NE(face, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.code)));
    ASSERT_EQ(FT_Load_Char(face, FT_ULong(c.code), FT_LOAD_NO_SCALE), 0);
    const FT_Outline& o = face->glyph->outline;
    std::vector<int> points;
    int first = 0, left = 1 << 30;
    for (int k = 0; k < o.n_contours; ++k) {
      const int last = o.contours[k], n = last - first + 1;
      long twice_area = 0;
      for (int i = first; i <= last; ++i) {
        const FT_Vector& p = o.points[i];
        const FT_Vector& q = o.points[i == last ? first : i + 1];
        const FT_Vector& r = o.points[i == first ? last : i - 1];
        EXPECT_TRUE(FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON);
        EXPECT_TRUE(p.x % UNITS_PER_PIXEL == 0 && p.y % UNITS_PER_PIXEL == 0);
        // A corner: the edges before and after run one across, one along.
        EXPECT_TRUE((r.x == p.x) != (p.x == q.x)) << "point " << i << " is no corner";
        twice_area += p.x * q.y - q.x * p.y;
        if (p.x < left) left = int(p.x);
      }
      // TrueType fills the right of each contour: clockwise around the ink.
      points.push_back(twice_area < 0 ? n : -n);
      first = last + 1;
    }
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(face->glyph->metrics.horiBearingX, left);
    EXPECT_EQ(face->glyph->metrics.horiAdvance, 8 * UNITS_PER_PIXEL);
  }
  FT_Done_Face(face);
}

// The field of a table of the font: its bytes at offset in the table tagged tag.
uint64_t table_field(const Bytes& font, const char* tag, size_t offset, int bytes) {
  const int tables = font[4] << 8 | font[5];
  for (int t = 0; t < tables; ++t) {
    const uint8_t* entry = &font[12 + 16 * size_t(t)];
    if (std::string(entry, entry + 4) != tag) continue;
    const size_t at = size_t(entry[8]) << 24 | entry[9] << 16 | entry[10] << 8 | entry[11];
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | font[at + offset + size_t(i)];
    return v;
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

// The sum of the bytes as big-endian 32-bit words, zeros padding the last.
uint32_t checksum(const uint8_t* p, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += uint32_t(p[i]) << (8 * (3 - i % 4));
  return sum;
}

// Each table's checksum in the directory is its own (head's counted without
// its adjustment), and the whole font sums to the magic number.
void expect_checksums(const Bytes& font) {
  const int tables = font[4] << 8 | font[5];
  for (int t = 0; t < tables; ++t) {
    const uint8_t* entry = &font[12 + 16 * size_t(t)];
    const std::string tag(entry, entry + 4);
    const auto field = [&](int at) {
      return uint32_t(entry[at]) << 24 | entry[at + 1] << 16 | entry[at + 2] << 8 | entry[at + 3];
    };
    uint32_t sum = checksum(&font[field(8)], field(12));
    if (tag == "head") sum -= uint32_t(table_field(font, "head", 8, 4));
    EXPECT_EQ(sum, field(4)) << tag;
  }
  EXPECT_EQ(checksum(font.data(), font.size()), 0xB1B0AFBAu);
}

std::string command_output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  const int status = pclose(pipe);
  return text + (status == 0 ? "" : "exit " + std::to_string(status));
}

TEST_F(SfntFontsTest, the_sanitizer_passes_the_fonts_and_fontconfig_takes_them_as_monospaced) {
  const Bytes font = random_font(9);
  for (const Bytes& glyphs : {font, checkerboard_font()}) {
    for (const char* format : {"ttf", "woff2"}) {
      SCOPED_TRACE(format);
      export_as(glyphs, format);
      EXPECT_EQ(command_output("ots-sanitize " + path(std::string("font.") + format) + " 2>&1"),
                "File sanitized successfully!\n");
    }
  }
  EXPECT_EQ(err_, "") << "the WOFF2 encoder keeps its report to itself";
  for (const char* format : {"ttf", "otb"}) {
    SCOPED_TRACE(format);
    export_as(font, format, "--name 'Dot Matrix 8'");
    EXPECT_EQ(command_output("fc-scan --format '%{family}|%{style}|%{spacing}|%{scalable}\\n' " +
                             path(std::string("font.") + format)),
              std::string("Dot Matrix 8|Regular|100|") +
                  (format == std::string("ttf") ? "True" : "False") + "\n");
  }
}

TEST_F(SfntFontsTest, fonts_repeat_byte_for_byte_with_checksums_dated_by_source_date_epoch) {
  constexpr uint64_t SECONDS_1904_TO_1970 = 2082844800;
  const Bytes font = random_font(11);
  for (const char* format : {"ttf", "woff2", "otb"}) {
    SCOPED_TRACE(format);
    const Bytes bytes = export_as(font, format);
    EXPECT_EQ(export_as(font, format), bytes);
    if (format != std::string("woff2")) expect_checksums(bytes);
  }
  const struct {
    const char* environment;
    uint64_t unix_seconds;
  } dates[] = {{"unset SOURCE_DATE_EPOCH;", 946684800},
               {"export SOURCE_DATE_EPOCH=1700000000;", 1700000000}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.environment);
    write_bytes(path("font.fnt"), font);
    for (const char* format : {"ttf", "otb"}) {
      const std::string out = path(std::string("dated.") + format);
      ASSERT_EQ(run("export " + path("font.fnt") + " " + out + " --force --format " + format,
                    d.environment),
                0)
          << err_;
      const Bytes bytes = read_bytes(out);
      EXPECT_EQ(table_field(bytes, "head", 20, 8), d.unix_seconds + SECONDS_1904_TO_1970);
      EXPECT_EQ(table_field(bytes, "head", 28, 8), d.unix_seconds + SECONDS_1904_TO_1970);
    }
  }
}

TEST_F(SfntFontsTest, name_and_baseline_set_the_family_and_the_line) {
  const Bytes font = random_font(12);
  write_bytes(path("Pixel Sans.v2.fnt"), font);
  ASSERT_EQ(run("export '" + path("Pixel Sans.v2.fnt") + "' " + path("a.ttf") + " --format ttf"), 0)
      << err_;
  const struct {
    std::string file, family, postscript;
    int ascender;
  } cases[] = {
      {"a.ttf", "Pixel Sans", "PixelSans-Regular", 7},
      {"b.ttf", "Other", "Other-Regular", 5},
      {"c.otb", "Other", "Other-Regular", 8},
  };
  write_bytes(path("font.fnt"), font);
  ASSERT_EQ(run("export " + path("font.fnt") + " " + path("b.ttf") +
                " --format ttf --name Other --baseline 5"),
            0)
      << err_;
  ASSERT_EQ(run("export " + path("font.fnt") + " " + path("c.otb") +
                " --format otb --name Other --baseline 8"),
            0)
      << err_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = read_bytes(path(c.file));
    FT_Face face = open_face(bytes);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(std::string(face->family_name), c.family);
    EXPECT_EQ(std::string(face->style_name), "Regular");
    EXPECT_EQ(std::string(FT_Get_Postscript_Name(face)), c.postscript);
    // The line at 8 px, in 26.6 fixed point: the strike has no other size.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 8), 0);
    EXPECT_EQ(face->size->metrics.ascender, c.ascender * 64);
    EXPECT_EQ(face->size->metrics.descender, -(8 - c.ascender) * 64);
    EXPECT_EQ(face->size->metrics.height, 8 * 64);
    FT_Done_Face(face);
  }
}

TEST_F(SfntFontsTest, names_baselines_and_dates_that_do_not_fit_are_usage_errors) {
  write_bytes(path("font.fnt"), random_font(13));
  const std::string export_ttf =
      "export " + path("font.fnt") + " " + path("o.ttf") + " --format ttf ";
  const struct {
    std::string args, environment, message;
  } cases[] = {
      {export_ttf + "--baseline 9", "", "--baseline takes the rows above the baseline, 0 to 8"},
      {export_ttf + "--baseline x", "", "--baseline takes"},
      {export_ttf + "--name ''", "", "--name needs a name"},
      {export_ttf + "--name \"$(printf 'caf\\303\\251')\"", "",
       "the name must be printable ASCII characters"},
      {export_ttf + "--name " + std::string(64, 'n'), "",
       "the name must be 1 to 63 characters long"},
      {"export " + path("font.fnt") + " " + path("o.psf") + " --format psf2 --name X", "",
       "--baseline and --name go with --format ttf, woff2 and otb"},
      {export_ttf, "export SOURCE_DATE_EPOCH=yesterday;",
       "SOURCE_DATE_EPOCH is not a whole number of seconds"},
      {export_ttf, "export SOURCE_DATE_EPOCH=99999999999999999999;",
       "SOURCE_DATE_EPOCH is not a whole number of seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args, c.environment), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_FALSE(have_file(path("o.ttf")));
  }
}

}  // namespace
