// Runs the pixorfont command on synthetic fonts and on real console fonts from
// Debian's packages (unpacked by the test set-up), checking round trips, the
// formats' layouts, refusals and exit statuses.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pixorfont/pixorfont_run.h"

namespace {

class PixorfontTest : public PixorfontRun {};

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
  } cases[] = {{"psf2", ""}, {"bdf", ""},          {"raw1024", ""},
               {"png", ""},  {"png", "--scale 3"}, {"text", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.extra);
    const std::string out = path(std::string("out-") + c.format + (c.extra[0] ? "-scaled" : ""));
    ASSERT_EQ(run("export " + path("a.fnt") + " " + out + " --format " + c.format + " " + c.extra),
              0)
        << err_;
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
  for (const char* font :
       {"cp850-8x8.psf.gz", "alt-8x8.psf.gz", "Lat15-VGA8.psf.gz", "lat9w-08.psf.gz"}) {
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
      {"import " + path("junk.bin") + " " + path("o.fnt"), 1,
       "junk.bin: not a font pixorfont can read"},
      {"export " + path("short.fnt") + " " + path("o") + " --format bdf", 1,
       "short.fnt: not a font pixorfont can read"},
      {"import " + dir_ + " " + path("o.fnt"), 1, ": not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(out_.find("Usage: pixorfont"), std::string::npos);
  EXPECT_EQ(run("show " + path("a.fnt") + " A --version"), 0);
  EXPECT_EQ(out_, "pixorfont 0.50\n");
  // After "--" an option's words are file names.
  write_bytes(path("--help"), random_font(4));
  EXPECT_EQ(run("export -- --help --version --format c"), 2);
  EXPECT_NE(err_.find("export takes IN"), std::string::npos) << err_;
  EXPECT_EQ(run("export --format c -- --help --version"), 0) << err_;
  EXPECT_NE(read_text(path("--version")).find("[94][8]"), std::string::npos);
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
  EXPECT_EQ(a[0], 1);                     // '!' is the second glyph of the file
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
      "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 3 2 2 "
      "1\nBITMAP\nE0\nA0\nENDCHAR\nENDFONT\n";
  write_bytes(path("t.bdf"), Bytes(bdf.begin(), bdf.end()));
  ASSERT_EQ(run("import " + path("t.bdf") + " " + path("t.fnt")), 0) << err_;
  const Bytes t = read_bytes(path("t.fnt"));
  const uint8_t expected[8] = {0, 0, 0, 0, 0x38, 0x28, 0, 0};
  EXPECT_EQ(0, std::memcmp(&t[(0x41 - 0x21) * 8], expected, 8));
  EXPECT_NE(err_.find("93 of the characters 0x21 to 0x7E have no glyph"), std::string::npos)
      << err_;
}

TEST_F(PixorfontTest,
       bdf_rows_too_short_or_boxes_out_of_reach_are_refused_and_a_glyph_keeps_its_place) {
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
  EXPECT_EQ(Bytes(font.begin() + (0x41 - 0x21) * 8, font.begin() + (0x42 - 0x21) * 8),
            Bytes(8, 0xFF));
}

TEST_F(PixorfontTest, render_sets_text_in_the_font_and_show_draws_a_glyph) {
  Bytes font(752, 0);
  font[(0x41 - 0x21) * 8] = 0x81;  // 'A': top row, leftmost and rightmost pixels
  write_bytes(path("a.fnt"), font);
  ASSERT_EQ(run("render " + path("a.fnt") + " \"A A\\\\nA\" " + path("t.png") + " --scale 2"), 0)
      << err_;
  int w = 0, h = 0;
  Bytes px;
  ASSERT_TRUE(read_grey_png(path("t.png"), w, h, px));
  EXPECT_EQ(w, 3 * 8 * 2);
  EXPECT_EQ(h, 2 * 8 * 2);
  auto at = [&](int x, int y) { return px[size_t(y) * w + x]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(15, 1), 255);
  EXPECT_EQ(at(16, 0), 0);  // the space
  EXPECT_EQ(at(32, 0), 255);
  EXPECT_EQ(at(0, 16), 255);  // second line
  EXPECT_EQ(at(0, 2), 0);

  ASSERT_EQ(run("show " + path("a.fnt") + " A"), 0) << err_;
  EXPECT_NE(out_.find("|##            ##|"), std::string::npos) << out_;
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

TEST_F(PixorfontTest, force_refuses_what_is_not_a_regular_file_and_leaves_it_as_it_was) {
  write_bytes(path("a.fnt"), random_font(1));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("sock").c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(symlink(path("fifo").c_str(), path("to-fifo").c_str()), 0);
  std::vector<std::string> names = {"fifo", "sock", "to-fifo"};
  // A device node of its own, where the test may make one (as root): the null device.
  if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("null");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct stat before, after;
    ASSERT_EQ(lstat(path(name).c_str(), &before), 0);
    EXPECT_EQ(run("import " + path("a.fnt") + " " + path(name) + " --force"), 1);
    EXPECT_NE(err_.find(name + ": not a regular file"), std::string::npos) << err_;
    ASSERT_EQ(lstat(path(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  close(sock);
}

TEST_F(PixorfontTest, force_keeps_the_owner_and_mode_of_the_file_it_replaces) {
  write_bytes(path("a.fnt"), random_font(1));
  write_bytes(path("b.fnt"), random_font(2));
  ASSERT_EQ(chmod(path("b.fnt").c_str(), 0604), 0);
  // Another user's file where the test may give one away (as root), else the caller's.
  const bool other_owner = geteuid() == 0 && chown(path("b.fnt").c_str(), 65534, 65534) == 0;
  struct stat before, after;
  ASSERT_EQ(stat(path("b.fnt").c_str(), &before), 0);
  ASSERT_EQ(run("import " + path("a.fnt") + " " + path("b.fnt") + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt")), random_font(1));
  ASSERT_EQ(stat(path("b.fnt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (!other_owner) GTEST_SKIP() << "the owner of another user's file is tried only as root";
}

TEST_F(PixorfontTest, force_keeps_the_acl_and_extended_attributes_of_the_file_it_replaces) {
  write_bytes(path("a.fnt"), random_font(1));
  write_bytes(path("b.fnt"), random_font(2));
  const std::string b = path("b.fnt");
  if (std::system(("setfacl -m u:daemon:rw-,g::r-- " + b + " && setfattr -n user.note -v kept " + b)
                      .c_str()) != 0) {
    GTEST_SKIP()
        << "this file system takes no ACL or user attribute (or acl and attr are not installed)";
  }
  const auto acl_and_attributes = [&] {
    EXPECT_EQ(std::system(
                  ("(getfacl -c " + b + "; getfattr -d " + b + ") >" + path("perms.txt") + " 2>&1")
                      .c_str()),
              0);
    return read_text(path("perms.txt"));
  };
  const std::string before = acl_and_attributes();
  ASSERT_NE(before.find("user:daemon:rw-"), std::string::npos) << before;
  ASSERT_NE(before.find("user.note=\"kept\""), std::string::npos) << before;
  ASSERT_EQ(run("import " + path("a.fnt") + " " + b + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(b), random_font(1));
  EXPECT_EQ(acl_and_attributes(), before);
}

TEST_F(PixorfontTest,
       force_rewrites_a_file_with_other_links_in_place_and_a_failed_write_leaves_it_whole) {
  write_bytes(path("a.fnt"), random_font(1));
  write_bytes(path("b.fnt"), random_font(2));
  ASSERT_EQ(link(path("b.fnt").c_str(), path("other-name").c_str()), 0);
  ASSERT_EQ(run("import " + path("a.fnt") + " " + path("b.fnt") + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(path("other-name")), random_font(1));
  EXPECT_TRUE(leftovers(dir_).empty());
  // The text form (about 8 KB) cannot be written past a limit of 1 KB per file:
  // the file keeps its old 752 bytes under both names, and no copy stays.
  EXPECT_EQ(run("export " + path("a.fnt") + " " + path("b.fnt") + " --format text --force",
                "ulimit -f 2; trap '' XFSZ;"),
            1);
  EXPECT_NE(err_.find("b.fnt: cannot be written (File too large)"), std::string::npos) << err_;
  EXPECT_EQ(read_bytes(path("other-name")), random_font(1));
  EXPECT_TRUE(leftovers(dir_).empty());
}

// A PNG whose header declares a width x height grey picture, with a token of pixel data.
Bytes png_declaring(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, const Bytes& data) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(data.size() >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(crc >> shift));
  };
  Bytes header;
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(v >> shift));
  }
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  chunk("IEND", {});
  return png;
}

// A shell's limit on the address space, in KB; none under AddressSanitizer,
// which reserves far more address space than any such limit allows.
std::string address_space_limit(int kb) {
#ifdef __SANITIZE_ADDRESS__
  (void)kb;
  return "";
#else
  return "ulimit -v " + std::to_string(kb) + ";";
#endif
}

TEST_F(PixorfontTest, pictures_too_large_are_refused_before_memory_is_taken_for_them) {
  const struct { uint32_t width, height; } sheets[] = {{75648, 28368}, {65 * 128, 65 * 48}};
  for (const auto& c : sheets) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    write_bytes(path("bomb.png"), png_declaring(c.width, c.height));
    EXPECT_EQ(run("import " + path("bomb.png") + " " + path("x.fnt"), address_space_limit(1000000)),
              1);
    EXPECT_NE(
        err_.find(
            "bomb.png: a font sheet is 128 x 48 pixels times a whole scale from 1 to 64, not " +
            std::to_string(c.width) + " x " + std::to_string(c.height)),
        std::string::npos)
        << err_;
  }
  write_bytes(path("a.fnt"), random_font(1));
  EXPECT_EQ(run("render " + path("a.fnt") + " " + std::string(300, 'A') + " " + path("t.png") +
                " --scale 64"),
            1);
  EXPECT_NE(
      err_.find("t.png: would be 153600 x 512 pixels, more than the 67108864 pixorfont draws"),
      std::string::npos)
      << err_;
  // A picture within the bounds, in less memory than it takes.
  if (!address_space_limit(40000).empty()) {
    EXPECT_EQ(run("render " + path("a.fnt") + " " + std::string(200, 'A') + " " + path("t.png") +
                      " --scale 64",
                  address_space_limit(40000)),
              1);
    EXPECT_NE(err_.find("pixorfont: out of memory"), std::string::npos) << err_;
  }
  EXPECT_EQ(access(path("t.png").c_str(), F_OK), -1);
}

TEST_F(PixorfontTest, numbers_beyond_range_and_overlong_utf8_are_refused_naming_where) {
  // A PSF 2 font of one glyph whose Unicode table entry is the given bytes.
  const auto psf2 = [](const Bytes& entry) {
    Bytes font = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t v : {0u, 32u, 1u, 1u, 8u, 8u, 8u}) {
      for (int shift = 0; shift < 32; shift += 8) font.push_back(uint8_t(v >> shift));
    }
    font.insert(font.end(), 8, 0xFF);
    font.insert(font.end(), entry.begin(), entry.end());
    font.push_back(0xFF);
    return font;
  };
  const std::string glyph = "BITMAP\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nENDCHAR\nENDFONT\n";
  const std::string rows =
      "########\n########\n########\n########\n########\n########\n########\n########\n";
  const struct {
    const char* name;
    std::string text;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"encoding.bdf",
       "STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 1\nSTARTCHAR A\nENCODING 4294967361\nBBX 8 8 "
       "0 0\n" +
           glyph,
       {},
       "line 5: ENCODING has a number out of range"},
      {"bbx.bdf",
       "STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 1\nSTARTCHAR A\nENCODING 65\nBBX 4294967304 "
       "4294967304 0 0\n" +
           glyph,
       {},
       "line 6: BBX has a number out of range"},
      {"box.bdf",
       "STARTFONT 2.1\nFONTBOUNDINGBOX 4294967304 8 0 0\nCHARS 0\nENDFONT\n",
       {},
       "line 2: FONTBOUNDINGBOX has a number out of range"},
      {"code.txt",
       "0x41 'A'\n" + rows + "\n0x100000042\n" + rows,
       {},
       "line 11: code 0x100000042 is above 0xFF"},
      {"overlong.psf", "", psf2({0xC1, 0x81}),
       "bad UTF-8 in the PSF 2 Unicode table at byte 40 (glyph 0)"},
      {"overlong3.psf", "", psf2({0xE0, 0x81, 0x81}),
       "bad UTF-8 in the PSF 2 Unicode table at byte 40"},
      {"surrogate.psf", "", psf2({0xED, 0xA0, 0x80}),
       "bad UTF-8 in the PSF 2 Unicode table at byte 40"},
      {"beyond.psf", "", psf2({0xF4, 0x90, 0x80, 0x80}),
       "bad UTF-8 in the PSF 2 Unicode table at byte 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path(c.name), c.bytes.empty() ? Bytes(c.text.begin(), c.text.end()) : c.bytes);
    EXPECT_EQ(run("import " + path(c.name) + " " + path("x.fnt")), 1);
    EXPECT_NE(err_.find(std::string(c.name) + ": " + c.message), std::string::npos) << err_;
  }
  // The same font with a proper 'A' in its table is taken.
  write_bytes(path("good.psf"), psf2({'A'}));
  EXPECT_EQ(run("import " + path("good.psf") + " " + path("good.fnt")), 0) << err_;
}

// Writes font as an RGBA sheet at scale 2, each pixel of a glyph ink, every other pixel paper.
void write_sheet(const std::string& file, const Bytes& font, const png_byte ink[4],
                 const png_byte paper[4]) {
  constexpr int scale = 2, width = 128 * scale, height = 48 * scale;
  Bytes pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int code = 0x20 + (y / scale / 8) * 16 + x / scale / 8;
      const bool set =
          code >= 0x21 && code <= 0x7E &&
          (font[size_t(code - 0x21) * 8 + size_t(y / scale % 8)] & (0x80 >> (x / scale % 8)));
      std::memcpy(&pixels[(size_t(y) * width + x) * 4], set ? ink : paper, 4);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
}

TEST_F(PixorfontTest, png_sheets_of_any_two_colours_are_read_and_one_without_ink_is_refused) {
  const Bytes font = random_font(9);
  const struct {
    const char* name;
    png_byte ink[4], paper[4];
  } sheets[] = {
      {"red on black", {255, 0, 0, 255}, {0, 0, 0, 255}},
      {"blue on black", {0, 0, 255, 255}, {0, 0, 0, 255}},
      {"black on white", {0, 0, 0, 255}, {255, 255, 255, 255}},
      {"dark red on blue", {128, 0, 0, 255}, {0, 0, 255, 255}},
      {"navy on light yellow", {0, 0, 96, 255}, {255, 255, 200, 255}},
      {"blue on transparent", {0, 0, 255, 255}, {255, 255, 255, 0}},
  };
  for (const auto& c : sheets) {
    SCOPED_TRACE(c.name);
    write_sheet(path("sheet.png"), font, c.ink, c.paper);
    ASSERT_EQ(run("import " + path("sheet.png") + " " + path("x.fnt") + " --force"), 0) << err_;
    EXPECT_EQ(read_bytes(path("x.fnt")), font);
  }
  const png_byte red[4] = {255, 0, 0, 255};
  write_sheet(path("blank.png"), Bytes(752, 0), red, red);
  EXPECT_EQ(run("import " + path("blank.png") + " " + path("blank.fnt")), 1);
  EXPECT_NE(err_.find("blank.png: the sheet has no ink"), std::string::npos) << err_;
  EXPECT_EQ(access(path("blank.fnt").c_str(), F_OK), -1);
}

TEST_F(PixorfontTest, without_libpng_the_png_commands_say_so_and_the_others_still_work) {
  const Bytes font = random_font(11);
  write_bytes(path("a.fnt"), font);
  ASSERT_EQ(run("export a.fnt sheet.png"), 0) << err_;
  ASSERT_EQ(run("export a.fnt a.psf.gz"), 0) << err_;
  // An empty file of the library's name, found first, fails to load.
  ASSERT_EQ(mkdir(path("lib").c_str(), 0700), 0);
  write_bytes(path("lib/" PIXOR_PNG_LIBRARY), {});
  const std::string without = "export LD_LIBRARY_PATH='" + path("lib") + "';";
  const struct {
    const char* args;
    const char* blamed;
  } cases[] = {{"export a.fnt o.png", "o.png"},
               {"import sheet.png o.fnt", "sheet.png"},
               {"render a.fnt Hi o.png", "o.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args, without), 1);
    EXPECT_EQ(err_, std::string("pixorfont: ") + c.blamed +
                        ": PNG needs the library " PIXOR_PNG_LIBRARY " (Debian's " PIXOR_PNG_PACKAGE
                        ")\n");
    EXPECT_EQ(access(path("o.png").c_str(), F_OK), -1);
    EXPECT_EQ(access(path("o.fnt").c_str(), F_OK), -1);
  }
  ASSERT_EQ(run("import a.psf.gz b.fnt", without), 0) << err_;
  EXPECT_EQ(read_bytes(path("b.fnt")), font);
}

TEST_F(PixorfontTest, a_pixor_font_that_starts_like_another_format_is_read_as_a_pixor_font) {
  const struct {
    const char* name;
    Bytes start;
  } fonts[] = {
      {"text form", {'0', 'x', '3', '0'}},
      {"PSF 1", {0x36, 0x04}},
      {"PSF 2", {0x72, 0xB5, 0x4A, 0x86}},
      {"BDF", {'S', 'T', 'A', 'R', 'T', 'F', 'O', 'N', 'T'}},
      {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
  };
  for (const auto& c : fonts) {
    SCOPED_TRACE(c.name);
    Bytes font = random_font(3);
    std::copy(c.start.begin(), c.start.end(), font.begin());
    write_bytes(path("in.fnt"), font);
    ASSERT_EQ(run("import " + path("in.fnt") + " " + path("out.fnt") + " --force"), 0) << err_;
    EXPECT_EQ(read_bytes(path("out.fnt")), font);
  }
}

TEST_F(PixorfontTest, render_and_show_read_utf8_and_say_which_characters_have_no_glyph) {
  Bytes font(752, 0);
  font[(0x41 - 0x21) * 8] = 0x80;
  write_bytes(path("a.fnt"), font);
  // One blank cell for é (two bytes), none for the space; each missing character named once.
  ASSERT_EQ(
      run("render " + path("a.fnt") + " 'A\xC3\xA9 A\xC3\xA9\t' " + path("t.png") + " --scale 1"),
      0)
      << err_;
  int w = 0, h = 0;
  Bytes px;
  ASSERT_TRUE(read_grey_png(path("t.png"), w, h, px));
  EXPECT_EQ(w, 6 * 8);
  EXPECT_EQ(px[24], 255);  // the second 'A', after 'A', 'é' and the space
  EXPECT_NE(
      err_.find(
          "pixorfont: no glyph for U+00E9 '\xC3\xA9', 0x09 in a Pixor font (it has 0x21 to 0x7E); "
          "drawn blank"),
      std::string::npos)
      << err_;
  const struct {
    const char* character;
    const char* heading;
    const char* warning;
  } shown[] = {
      {"\xC3\xA9", "U+00E9 '\xC3\xA9'", "no glyph for U+00E9 '\xC3\xA9' in a Pixor font"},
      {"0xE9", "U+00E9 '\xC3\xA9'", "no glyph for U+00E9 '\xC3\xA9' in a Pixor font"},
      {"0x20", "0x20", ""},
      {"A", "0x41 'A'", ""},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.character);
    ASSERT_EQ(run("show " + path("a.fnt") + " '" + c.character + "'"), 0) << err_;
    EXPECT_EQ(out_.rfind(std::string(c.heading) + "\n+-", 0), 0u) << out_;
    if (*c.warning)
      EXPECT_NE(err_.find(c.warning), std::string::npos) << err_;
    else
      EXPECT_EQ(err_, "");
  }
  EXPECT_EQ(run("render " + path("a.fnt") + " '\xE9t\xE9' " + path("u.png")), 2);
  EXPECT_NE(err_.find("TEXT is not valid UTF-8"), std::string::npos) << err_;
  EXPECT_EQ(run("show " + path("a.fnt") + " AB"), 2);
}

}  // namespace
