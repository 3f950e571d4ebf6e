// Runs the pixorfont command on synthetic fonts and on real console fonts from
// Debian's packages (unpacked by the test set-up), checking round trips, the
// formats' layouts, refusals and exit statuses.
#include <gtest/gtest.h>
#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class PixorfontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pixorfont-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs pixorfont with the arguments; returns its exit status, stderr in err_.
  int run(const std::string& args) {
    const std::string err_file = path("stderr.txt");
    const std::string command = std::string(PIXORFONT_BINARY) + " " + args + " >" + path("stdout.txt") +
                                " 2>" + err_file;
    const int status = std::system(command.c_str());
    err_ = read_text(err_file);
    out_ = read_text(path("stdout.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static Bytes read_bytes(const std::string& file) {
    const std::string s = read_text(file);
    return Bytes(s.begin(), s.end());
  }
  static void write_bytes(const std::string& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::string dir_, err_, out_;
};

// 752 bytes in which every glyph differs and every bit position is exercised.
Bytes random_font(unsigned seed) {
  std::mt19937 rng(seed);
  Bytes font(752);
  for (auto& b : font) b = uint8_t(rng());
  return font;
}

std::string fonts_dir() { return PIXOR_TEST_FONTS; }

bool have_console_fonts() {
  struct stat st;
  return stat((fonts_dir() + "/cp850-8x8.psf.gz").c_str(), &st) == 0;
}

// Reads a PNG as 8-bit grey through libpng.
bool read_grey_png(const std::string& file, int& width, int& height, Bytes& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_GRAY;
  pixels.resize(PNG_IMAGE_SIZE(image));
  width = int(image.width);
  height = int(image.height);
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

TEST_F(PixorfontTest, export_then_import_gives_back_the_same_752_bytes) {
  const Bytes font = random_font(7);
  write_bytes(path("a.fnt"), font);
  const struct {
    const char* format;
    const char* extra;
  } cases[] = {{"psf2", ""}, {"bdf", ""}, {"raw1024", ""}, {"png", ""}, {"png", "--scale 3"}, {"text", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.extra);
    const std::string out = path(std::string("out-") + c.format + (c.extra[0] ? "-scaled" : ""));
    ASSERT_EQ(run("export " + path("a.fnt") + " " + out + " --format " + c.format + " " + c.extra), 0) << err_;
    ASSERT_EQ(run("import " + out + " " + out + ".fnt"), 0) << err_;
    EXPECT_EQ(read_bytes(out + ".fnt"), font);
  }
}

TEST_F(PixorfontTest, real_console_fonts_round_trip_and_map_by_their_unicode_tables) {
  if (!have_console_fonts()) GTEST_SKIP() << "console fonts not unpacked at " << fonts_dir();
  // cp850-8x8 orders its glyphs by code; Lat15-VGA8 has its own order and a
  // Unicode table. Both draw ASCII from the same VGA glyphs.
  ASSERT_EQ(run("import " + fonts_dir() + "/cp850-8x8.psf.gz " + path("cp850.fnt")), 0) << err_;
  ASSERT_EQ(run("import " + fonts_dir() + "/Lat15-VGA8.psf.gz " + path("lat15.fnt")), 0) << err_;
  const Bytes cp850 = read_bytes(path("cp850.fnt"));
  ASSERT_EQ(cp850.size(), 752u);
  EXPECT_EQ(read_bytes(path("lat15.fnt")), cp850);
  const uint8_t vga_A[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
  EXPECT_EQ(0, std::memcmp(&cp850[(0x41 - 0x21) * 8], vga_A, 8));
  for (const char* font : {"cp850-8x8.psf.gz", "alt-8x8.psf.gz", "Lat15-VGA8.psf.gz", "lat9w-08.psf.gz"}) {
    SCOPED_TRACE(font);
    const std::string fnt = path(std::string(font) + ".fnt");
    ASSERT_EQ(run("import " + fonts_dir() + "/" + font + " " + fnt), 0) << err_;
    for (const char* format : {"psf2", "bdf", "png", "raw1024", "text"}) {
      SCOPED_TRACE(format);
      const std::string out = fnt + "." + format;
      ASSERT_EQ(run("export " + fnt + " " + out + " --format " + format), 0) << err_;
      ASSERT_EQ(run("import " + out + " " + out + ".fnt"), 0) << err_;
      EXPECT_EQ(read_bytes(out + ".fnt"), read_bytes(fnt));
    }
  }
}

TEST_F(PixorfontTest, fonts_that_are_not_8_by_8_are_refused_naming_the_file) {
  if (!have_console_fonts()) GTEST_SKIP() << "console fonts not unpacked at " << fonts_dir();
  const std::string in = fonts_dir() + "/cp850-8x16.psf.gz";
  EXPECT_EQ(run("import " + in + " " + path("x.fnt")), 1);
  EXPECT_NE(err_.find(in + ": glyphs are 8 x 16, not 8 x 8"), std::string::npos) << err_;
  EXPECT_EQ(access(path("x.fnt").c_str(), F_OK), -1);

  const std::string bdf = "STARTFONT 2.1\nFONTBOUNDINGBOX 10 12 0 -2\nCHARS 0\nENDFONT\n";
  write_bytes(path("wide.bdf"), Bytes(bdf.begin(), bdf.end()));
  EXPECT_EQ(run("import " + path("wide.bdf") + " " + path("y.fnt")), 1);
  EXPECT_NE(err_.find("wide.bdf: glyphs are 10 x 12, not 8 x 8"), std::string::npos) << err_;
}

TEST_F(PixorfontTest, bad_files_and_bad_usage_have_their_own_statuses) {
  write_bytes(path("a.fnt"), random_font(1));
  write_bytes(path("short.fnt"), Bytes(751, 0));
  write_bytes(path("junk.bin"), Bytes(1000, 0x55));
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"", 2, "no command given"},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
      {"import " + path("a.fnt"), 2, "import takes IN and OUT.fnt"},
      {"export " + path("a.fnt") + " " + path("o"), 2, "export needs --format"},
      {"export " + path("a.fnt") + " " + path("o") + " --format gif", 2, "unknown format 'gif'"},
      {"export " + path("a.fnt") + " " + path("o") + " --format png --scale 0", 2, "--scale takes"},
      {"import " + path("missing") + " " + path("o.fnt"), 1, "missing: No such file or directory"},
      {"import " + path("junk.bin") + " " + path("o.fnt"), 1, "junk.bin: not a font pixorfont can read"},
      {"export " + path("short.fnt") + " " + path("o") + " --format bdf", 1,
       "short.fnt: not a Pixor font (751 bytes, a Pixor font has 752)"},
      {"import " + dir_ + " " + path("o.fnt"), 1, ": not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(out_.find("Usage: pixorfont"), std::string::npos);
}

TEST_F(PixorfontTest, an_existing_output_is_replaced_only_with_force) {
  write_bytes(path("a.fnt"), random_font(2));
  write_bytes(path("b.fnt"), random_font(3));
  EXPECT_EQ(run("import " + path("a.fnt") + " " + path("b.fnt")), 1);
  EXPECT_NE(err_.find("b.fnt: exists (use --force to replace it)"), std::string::npos) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt")), random_font(3));
  EXPECT_EQ(run("import " + path("a.fnt") + " " + path("b.fnt") + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt")), random_font(2));
  // A link is kept; the file it points to is replaced.
  ASSERT_EQ(symlink(path("b.fnt").c_str(), path("link.fnt").c_str()), 0);
  EXPECT_EQ(run("import " + path("a.fnt") + " " + path("link.fnt") + " --force"), 0) << err_;
  struct stat st;
  ASSERT_EQ(lstat(path("link.fnt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A failed write leaves no output and no temporary file behind.
  EXPECT_EQ(run("import " + path("a.fnt") + " " + path("nodir/c.fnt")), 1);
  DIR* d = opendir(dir_.c_str());
  ASSERT_NE(d, nullptr);
  for (dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    EXPECT_EQ(std::string(e->d_name).find(".fnt."), std::string::npos) << e->d_name;
  }
  closedir(d);
}

TEST_F(PixorfontTest, raw_files_start_at_their_first_code) {
  // 768 bytes: 96 glyphs from 0x20; glyph i holds the byte i in every row.
  Bytes raw96(768);
  for (size_t i = 0; i < raw96.size(); ++i) raw96[i] = uint8_t(i / 8);
  write_bytes(path("r96.bin"), raw96);
  ASSERT_EQ(run("import " + path("r96.bin") + " " + path("a.fnt")), 0) << err_;
  Bytes a = read_bytes(path("a.fnt"));
  EXPECT_EQ(a[0], 1);                    // '!' is the second glyph of the file
  EXPECT_EQ(a[(0x7E - 0x21) * 8], 0x5E);  // '~'
  // 2048 bytes: 256 glyphs from 0 unless --first says otherwise.
  Bytes raw256(2048);
  for (size_t i = 0; i < raw256.size(); ++i) raw256[i] = uint8_t(i / 8);
  write_bytes(path("r256.bin"), raw256);
  ASSERT_EQ(run("import " + path("r256.bin") + " " + path("b.fnt")), 0) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt"))[0], 0x21);
  ASSERT_EQ(run("import " + path("r256.bin") + " " + path("c.fnt") + " --first 0x10"), 0) << err_;
  EXPECT_EQ(read_bytes(path("c.fnt"))[0], 0x11);
  // raw1024 export: code n at offset 8n, codes without a glyph blank.
  ASSERT_EQ(run("export " + path("a.fnt") + " " + path("a.raw") + " --format raw1024"), 0) << err_;
  const Bytes out = read_bytes(path("a.raw"));
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out[0x21 * 8], 1);
  EXPECT_EQ(out[0x20 * 8], 0);
  EXPECT_EQ(out[0x7F * 8], 0);
}

TEST_F(PixorfontTest, gzip_compressed_psf2_and_bdf_glyphs_smaller_than_the_box_are_read) {
  write_bytes(path("a.fnt"), random_font(4));
  ASSERT_EQ(run("export " + path("a.fnt") + " " + path("a.psf") + " --format psf2"), 0) << err_;
  const Bytes psf = read_bytes(path("a.psf"));
  gzFile gz = gzopen(path("a.psf.gz").c_str(), "wb");
  gzwrite(gz, psf.data(), unsigned(psf.size()));
  gzclose(gz);
  ASSERT_EQ(run("import " + path("a.psf.gz") + " " + path("b.fnt")), 0) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt")), random_font(4));

  // A 3 x 2 glyph at x offset 2, 1 above the baseline of a box that descends by 1.
  const std::string bdf =
      "STARTFONT 2.1\nFONT t\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\nCHARS 1\n"
      "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 3 2 2 1\nBITMAP\nE0\nA0\nENDCHAR\nENDFONT\n";
  write_bytes(path("t.bdf"), Bytes(bdf.begin(), bdf.end()));
  ASSERT_EQ(run("import " + path("t.bdf") + " " + path("t.fnt")), 0) << err_;
  const Bytes t = read_bytes(path("t.fnt"));
  const uint8_t expected[8] = {0, 0, 0, 0, 0x38, 0x28, 0, 0};
  EXPECT_EQ(0, std::memcmp(&t[(0x41 - 0x21) * 8], expected, 8));
  EXPECT_NE(err_.find("93 of the characters 0x21 to 0x7E have no glyph"), std::string::npos) << err_;
}

TEST_F(PixorfontTest, bdf_rows_too_short_or_boxes_out_of_reach_are_refused_and_a_glyph_keeps_its_place) {
  // The glyph for 'A' in a box that descends by 1; line 6 is its BBX, line 8 its first row.
  const auto bdf = [](const std::string& glyph) {
    return "STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 -1\nCHARS 1\nSTARTCHAR A\nENCODING 65\n" + glyph +
           "ENDCHAR\nENDFONT\n";
  };
  const std::string full_rows = "FF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\n";
  const struct {
    std::string glyph;
    std::string message;
  } refused[] = {
      {"BBX 8 8 0 -1\nBITMAP\nF\n", "line 8: bad bitmap row"},
      {"BBX 8 8 2147483645 -1\nBITMAP\n" + full_rows, "line 6: glyph does not fit the 8 x 8 box"},
      {"BBX 8 8 0 2147483647\nBITMAP\n" + full_rows, "line 6: glyph does not fit the 8 x 8 box"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.glyph);
    const std::string text = bdf(c.glyph);
    write_bytes(path("bad.bdf"), Bytes(text.begin(), text.end()));
    EXPECT_EQ(run("import " + path("bad.bdf") + " " + path("bad.fnt")), 1);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  // A bounding box given again inside the glyph does not move the rows already placed by BBX.
  const std::string moved = bdf("BBX 8 8 0 -1\nFONTBOUNDINGBOX 8 8 0 100\nBITMAP\n" + full_rows);
  write_bytes(path("moved.bdf"), Bytes(moved.begin(), moved.end()));
  ASSERT_EQ(run("import " + path("moved.bdf") + " " + path("moved.fnt")), 0) << err_;
  const Bytes font = read_bytes(path("moved.fnt"));
  EXPECT_EQ(Bytes(font.begin() + (0x41 - 0x21) * 8, font.begin() + (0x42 - 0x21) * 8), Bytes(8, 0xFF));
}

TEST_F(PixorfontTest, render_sets_text_in_the_font_and_show_draws_a_glyph) {
  Bytes font(752, 0);
  font[(0x41 - 0x21) * 8] = 0x81;  // 'A': top row, leftmost and rightmost pixels
  write_bytes(path("a.fnt"), font);
  ASSERT_EQ(run("render " + path("a.fnt") + " \"A A\\\\nA\" " + path("t.png") + " --scale 2"), 0) << err_;
  int w = 0, h = 0;
  Bytes px;
  ASSERT_TRUE(read_grey_png(path("t.png"), w, h, px));
  EXPECT_EQ(w, 3 * 8 * 2);
  EXPECT_EQ(h, 2 * 8 * 2);
  auto at = [&](int x, int y) { return px[size_t(y) * w + x]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(15, 1), 255);
  EXPECT_EQ(at(16, 0), 0);   // the space
  EXPECT_EQ(at(32, 0), 255);
  EXPECT_EQ(at(0, 16), 255);  // second line
  EXPECT_EQ(at(0, 2), 0);

  ASSERT_EQ(run("show " + path("a.fnt") + " A"), 0) << err_;
  EXPECT_NE(out_.find("|##            ##|"), std::string::npos) << out_;
  EXPECT_EQ(run("show " + path("a.fnt") + " 0x20"), 2);
}

TEST_F(PixorfontTest, the_c_header_compiles_and_holds_every_glyph) {
  write_bytes(path("my-font.fnt"), random_font(5));
  ASSERT_EQ(run("export " + path("my-font.fnt") + " " + path("font.h") + " --format c"), 0) << err_;
  const std::string header = read_text(path("font.h"));
  EXPECT_NE(header.find("static const unsigned char my_font[94][8] = {"), std::string::npos);
  EXPECT_NE(header.find("/* 0x7E '~' */"), std::string::npos);
  const std::string check = path("check.c");
  std::ofstream(check) << "#include \"font.h\"\nint main(void) { return my_font[93][7]; }\n";
  const int status = std::system(("cc -Wall -Werror -o " + path("check") + " " + check).c_str());
  ASSERT_EQ(status, 0);
  const int run_status = std::system(path("check").c_str());
  EXPECT_EQ(WEXITSTATUS(run_status), random_font(5)[751]);
}

}  // namespace
