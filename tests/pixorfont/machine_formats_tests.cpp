// pixorfont on the fonts of 8-bit machines and in C sources: files built here
// from a font in ASCII order through each machine's layout must import back
// exactly and export byte for byte; C sources come in the shapes people write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pixorfont/pixorfont_run.h"

namespace {

// The codes a Pixor font holds, both ends included: 94 glyphs of 8 bytes, 752 bytes in all. The
// space, 0x20, is not among them.
constexpr int FIRST = 0x21, LAST = 0x7E;

class MachineFormatsTest : public PixorfontRun {};

// 256 glyphs in ASCII order, every one different.
Bytes ascii_font(unsigned seed) {
  // A fixed seed gives the same font on every run, so a failure can be repeated; the tests use
  // different seeds for different fonts.
  std::mt19937 rng(seed);
  Bytes font(256 * 8);
  for (auto& b : font) b = uint8_t(rng());
  return font;
}

// The Pixor font that holds codes 0x21..0x7E of an ASCII-order font, with
// the codes in blank left blank.
Bytes pixor_of(const Bytes& ascii, const std::vector<int>& blank = {}) {
  // Copies bytes 264 to 1015 of the ASCII font, which makes code 0x21 glyph 0 of the result.
  Bytes font(ascii.begin() + FIRST * 8, ascii.begin() + (LAST + 1) * 8);
  // Offsets count from FIRST here: code 0x60 is glyph 63 and starts at byte 504.
  for (int code : blank) std::fill_n(font.begin() + (code - FIRST) * 8, 8, 0);
  return font;
}

// ASCII-order glyphs with every code outside 0x21..0x7E and in blank cleared:
// what an export of pixor_of(ascii, blank) can hold.
Bytes exportable(const Bytes& ascii, const std::vector<int>& blank = {}) {
  // The result stays in ASCII order at full size, so that laid_out can take it; offsets are
  // therefore code * 8, without the FIRST that pixor_of subtracts.
  Bytes font(ascii.size(), 0);
  std::copy(ascii.begin() + FIRST * 8, ascii.begin() + (LAST + 1) * 8, font.begin() + FIRST * 8);
  for (int code : blank) std::fill_n(font.begin() + code * 8, 8, 0);
  return font;
}

// Runs of a layout: count glyphs from index in the file hold the codes from code.
struct Run {
  // All three count glyphs, not bytes; laid_out multiplies by 8.
  int index, code, count;
};
// The runs fill all 128 slots. 'A' (0x41) lies 0x21 into the first run and so at index 33, while
// 'a' (0x61) keeps its own code, 97, as index.
const std::vector<Run> ATARI = {{0, 0x20, 64}, {64, 0x00, 32}, {96, 0x60, 32}};
// Letters move but digits and punctuation don't: 'A' is at index 1, '0' at 48 as in ASCII. No run
// holds lower case, so an import of this set lacks those 26 letters too.
const std::vector<Run> C64_SET_1 = {{0, '@', 1}, {1, 'A', 26}, {27, '[', 5}, {32, ' ', 32}};
// Here 'a' takes index 1 and 'A' index 65. Indexes 64 and 91 to 127 belong to no run and keep the
// filler.
const std::vector<Run> C64_SET_2 = {
    {0, '@', 1}, {1, 'a', 26}, {27, '[', 5}, {32, ' ', 32}, {65, 'A', 26}};
// Codes within 0x21..0x7E that neither C64 layout has a slot for. Imports leave them blank and
// warn of 5 characters, or of 31 with set 1, where the 26 lower-case letters are missing as well.
const std::vector<int> C64_LACKS = {0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// Glyphs of an ASCII-order font placed by a layout; other glyphs keep filler.
Bytes laid_out(const Bytes& ascii, const std::vector<Run>& runs, Bytes filler) {
  // filler is passed by value and becomes the result, so the caller's copy stays as it was. It
  // must be long enough for the last run, as nothing here checks its size: 1024 bytes for ATARI.
  for (const Run& r : runs) {
    std::copy_n(ascii.begin() + r.code * 8, r.count * 8, filler.begin() + r.index * 8);
  }
  return filler;
}

// A Commodore 64 set: 128 glyphs by layout, then their inverses.
Bytes c64_set(const Bytes& ascii, const std::vector<Run>& runs, const Bytes& filler) {
  Bytes set = laid_out(ascii, runs, filler);
  // Runs after the layout is in place, so the inverses cover the filler glyphs too. The set must
  // be 2048 bytes long; whatever filler held in its second half is overwritten. The cast drops the
  // high bits that ~ sets after promotion to int, so 0x00 gives 0xFF.
  for (size_t i = 0; i < 1024; ++i) set[1024 + i] = uint8_t(~set[i]);
  return set;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MachineFormatsTest, atari_fonts_are_read_and_written_in_the_machines_order) {
  const Bytes ascii = ascii_font(1);
  // The file also holds codes 0x00 to 0x20 and 0x7F, which a Pixor font can't keep. That is why
  // the export below is compared with exportable(ascii) and not with this file.
  write_bytes(path("font.atari"), laid_out(ascii, ATARI, Bytes(1024)));
  ASSERT_EQ(run("import " + path("font.atari") + " " + path("a.fnt") + " --format atari"), 0)
      << err_;
  EXPECT_EQ(read_bytes(path("a.fnt")), pixor_of(ascii));
  // Every code of a Pixor font has an Atari slot, so there is no warning about missing characters.
  EXPECT_EQ(err_, "");
  ASSERT_EQ(run("export " + path("a.fnt") + " " + path("out.atari") + " --format atari"), 0)
      << err_;
  EXPECT_EQ(read_bytes(path("out.atari")), laid_out(exportable(ascii), ATARI, Bytes(1024)));
}

TEST_F(MachineFormatsTest, c64_sets_map_screen_codes_with_or_without_a_load_address) {
  const Bytes ascii = ascii_font(2);
  const Bytes graphics =
      ascii_font(3);  // in the slots no code of Pixor's reaches, and the reversed half
  const Bytes set1 = c64_set(ascii, C64_SET_1, graphics);
  const Bytes set2 = c64_set(ascii, C64_SET_2, graphics);
  // The address is stored low byte first: 00 30 means 0x3000.
  const Bytes load_address = {0x00, 0x30};
  write_bytes(path("set2.bin"), set2);
  // 2 + 2048 + 2048 = 4098 bytes, with set 1 ahead of set 2.
  write_bytes(path("both.64c"), concat(load_address, concat(set1, set2)));
  write_bytes(path("set1.bin"), set1);
  // The 5 codes missing from both sets and the 26 lower-case letters that set 1 lacks make the 31
  // in the warnings below.
  const std::vector<int> lacks_lower_case = [] {
    std::vector<int> codes = C64_LACKS;
    for (int c = 'a'; c <= 'z'; ++c) codes.push_back(c);
    return codes;
  }();
  // Without --set, the single set and the pair are both read as set 2; for the pair that means the
  // second 2048 bytes.
  const struct {
    std::string args;
    Bytes expected;
    const char* warning;
  } cases[] = {
      {"set2.bin --format c64", pixor_of(ascii, C64_LACKS), "5 of the characters"},
      {"set2.bin --format c64 --set 2", pixor_of(ascii, C64_LACKS), "5 of the characters"},
      {"both.64c", pixor_of(ascii, C64_LACKS),
       "5 of the characters"},  // the size shows the load address
      {"both.64c --set 1", pixor_of(ascii, lacks_lower_case), "31 of the characters"},
      {"set1.bin --format c64 --set 1", pixor_of(ascii, lacks_lower_case), "31 of the characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // path goes in front of the whole of args, so each args has to begin with the file name. All
    // cases write the same c.fnt, hence --force.
    ASSERT_EQ(run("import " + path(c.args) + " " + path("c.fnt") + " --force"), 0) << err_;
    EXPECT_EQ(read_bytes(path("c.fnt")), c.expected);
    EXPECT_NE(err_.find(c.warning), std::string::npos) << err_;
  }
  // Export writes set 2: graphics slots blank, so their reverses solid.
  ASSERT_EQ(run("import " + path("set2.bin") + " " + path("a.fnt") + " --format c64"), 0) << err_;
  const Bytes written = c64_set(exportable(ascii, C64_LACKS), C64_SET_2, Bytes(2048));
  ASSERT_EQ(run("export " + path("a.fnt") + " " + path("out.bin") + " --format c64"), 0) << err_;
  EXPECT_EQ(read_bytes(path("out.bin")), written);
  // The address is hex even without a prefix: 3800 becomes the bytes 00 38.
  ASSERT_EQ(
      run("export " + path("a.fnt") + " " + path("out.64c") + " --format c64 --load-address 3800"),
      0)
      << err_;
  EXPECT_EQ(read_bytes(path("out.64c")), concat({0x00, 0x38}, written));
  // The single quotes keep a shell from expanding $2 in the address. The byte checked next is the
  // high one, stored second.
  ASSERT_EQ(run("export " + path("a.fnt") + " " + path("out2.64c") +
                " --format c64 --load-address '$2000'"),
            0);
  EXPECT_EQ(read_bytes(path("out2.64c"))[1], 0x20);
}

uint8_t mirrored(uint8_t b) {
  uint8_t m = 0;
  // Bit 0 goes to bit 7, bit 1 to bit 6 and so on: 0x06 becomes 0x60.
  for (int bit = 0; bit < 8; ++bit) m |= uint8_t(((b >> bit) & 1) << (7 - bit));
  return m;
}

std::string hex(uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

std::string decimal(uint8_t b) { return std::to_string(b); }

// 0b0001'1000: binary, the nibbles apart.
std::string binary(uint8_t b) {
  std::string s = "0b";
  for (int bit = 7; bit >= 0; --bit)
    s += std::string(bit == 3 ? "'" : "") + char('0' + ((b >> bit) & 1));
  return s;
}

std::string octal_unsigned(uint8_t b) {
  char s[8];
  // The # flag puts a leading 0 before the digits, which is what makes the literal octal: 8
  // becomes 010u and 255 becomes 0377u, while 0 stays 0u.
  std::snprintf(s, sizeof s, "%#ou", b);
  return s;
}

// The glyphs of codes first..first+count-1 as C initialisers: one glyph a
// line in braces with a comment naming it, or a flat list four glyphs a line.
std::string c_glyphs(const Bytes& ascii, int first, int count, std::string (*literal)(uint8_t),
                     bool braced, bool lsb = false) {
  std::string s;
  for (int code = first; code < first + count; ++code) {
    if (braced) s += "  {";
    for (int r = 0; r < 8; ++r) {
      const uint8_t b = ascii[size_t(code) * 8 + r];
      // Mirroring the bytes here and importing with --lsb cancel out, so the expected font is the
      // same as for the other shapes.
      s += literal(lsb ? mirrored(b) : b);
      // A braced glyph ends without a comma inside its braces. The flat form puts one after every
      // value, the last included, so its arrays end in a trailing comma.
      if (r < 7 || !braced) s += ", ";
    }
    // The comment for code 0x7D also contains a closing brace, which would end the array early for
    // a reader that counted braces inside comments.
    if (braced)
      s += "}, // " + hex(uint8_t(code)) + (code == '}' ? " '}'" : "") + "\n";
    else if (code % 4 == 3)
      s += "\n";
  }
  return s;
}

TEST_F(MachineFormatsTest, c_sources_are_read_in_the_shapes_people_write) {
  const Bytes ascii = ascii_font(4);
  // Braces and numbers that are not the font, placed in a macro, a comment, a struct, a function
  // body and a string. The importer has to pass over all of them to reach the array.
  const std::string preamble =
      "#ifndef FONT_H\n#define FONT_H 1\n#include <stdint.h>\n#define GLYPH(x) { x, \\\n  0 }\n"
      "/* A table {of glyphs}, 8 bytes each: 0x01, 0x02 */\n"
      "struct font_info { int width; const char *name; };\n"
      "static int glyph_width(void) { return 8; }  // not the font { 1, 2 }\n"
      "static const char *title = \"{ 1, 2, 3 }\";\n";
  // Each shape describes the same glyphs, so one expected font serves all. With no --first, 1024
  // values start at code 0 and 768 at 0x20; the binary case has 1024 values that start at 0x10 and
  // so must say so. In the struct cases the width and height lie outside the braces that hold the
  // glyphs.
  const struct {
    const char* shape;
    std::string source;
    std::string args;
  } cases[] = {
      {"[128][8], one glyph a line with comments, after code with braces",
       preamble + "const uint8_t font8x8[128][8] = {\n" + c_glyphs(ascii, 0, 128, hex, true) +
           "};\n#endif\n",
       ""},
      {"flat decimal from 0x20, PROGMEM, trailing comma",
       "static const unsigned char font[] PROGMEM = {\n" +
           c_glyphs(ascii, 0x20, 96, decimal, false) + "};\n",
       ""},
      {"0b literals with digit separators from --first",
       "unsigned char const glyphs[1024]={" + c_glyphs(ascii, 0x10, 128, binary, false) + "};",
       " --first 0x10"},
      {"bit 0 leftmost, 256 glyphs",
       "const uint8_t f[256][8] = {\n" + c_glyphs(ascii, 0, 256, hex, true, true) + "};\n",
       " --lsb"},
      {"octal with suffixes inside a struct initialiser, CRLF line ends",
       "const struct font f = {\r\n  8, 8,\r\n  {\r\n" +
           c_glyphs(ascii, 0x20, 96, octal_unsigned, false) + "  },\r\n  \"name\",\r\n};\r\n",
       ""},
      {"designated struct member",
       "const struct font f = { .width = 8, .bits = {" + c_glyphs(ascii, 0x20, 96, hex, false) +
           "} };",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    write_text(path("font.h"), c.source);
    ASSERT_EQ(run("import " + path("font.h") + " " + path("c.fnt") + " --force" + c.args), 0)
        << err_;
    EXPECT_EQ(read_bytes(path("c.fnt")), pixor_of(ascii));
  }
}

TEST_F(MachineFormatsTest, every_export_imports_back_synthetic_and_real_fonts_alike) {
  write_bytes(path("synthetic.fnt"), pixor_of(ascii_font(5)));
  std::vector<std::string> fonts = {path("synthetic.fnt")};
  const std::string console = std::string(PIXOR_TEST_FONTS) + "/cp850-8x8.psf.gz";
  struct stat st;
  // The console font may not be there. The synthetic font is still tested in full, and the skip is
  // left to the end.
  const bool have_console_font = stat(console.c_str(), &st) == 0;
  if (have_console_font) {
    ASSERT_EQ(run("import " + console + " " + path("cp850.fnt")), 0) << err_;
    fonts.push_back(path("cp850.fnt"));
  }
  const struct {
    const char* name;
    // import_args stays empty where the import needs no hint: a C source, or a C64 file with its
    // load address in front.
    std::string export_args, import_args;
    bool c64;  // loses the codes the machine lacks
  } cases[] = {
      {"c", "--format c", "", false},
      {"c-lsb", "--format c --lsb", "--lsb", false},
      {"raw-lsb", "--format raw1024 --lsb", "--lsb", false},
      {"atari", "--format atari", "--format atari", false},
      {"c64", "--format c64", "--format c64", true},
      {"c64-address", "--format c64 --load-address 0x3000", "", true},
  };
  for (const std::string& font : fonts) {
    const Bytes original = read_bytes(font);
    Bytes without_c64_lacks = original;
    // These glyphs come back blank from a C64 file, which has no slot to carry them. The offsets
    // count from FIRST because the font is in Pixor order.
    for (int code : C64_LACKS) std::fill_n(without_c64_lacks.begin() + (code - FIRST) * 8, 8, 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(font + " " + c.name);
      // The checks after the loop open these files by name, such as synthetic.fnt.c-lsb and
      // cp850.fnt.c64, so a change to a case's name must be made there too.
      const std::string out = font + "." + c.name;
      ASSERT_EQ(run("export " + font + " " + out + " " + c.export_args), 0) << err_;
      ASSERT_EQ(run("import " + out + " " + out + ".fnt " + c.import_args), 0) << err_;
      EXPECT_EQ(read_bytes(out + ".fnt"), c.c64 ? without_c64_lacks : original);
    }
  }
  const std::string header = read_text(path("synthetic.fnt.c-lsb"));
  EXPECT_NE(header.find("the least significant bit is the leftmost pixel"), std::string::npos)
      << header;
  // GTEST_SKIP returns from the test, so it has to come after every check that works without the
  // console font; the lines below read a file made from it.
  if (!have_console_font) GTEST_SKIP() << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
  // The VGA glyph of 'a' lands at screen code 1 of a Commodore 64 set.
  const Bytes set = read_bytes(path("cp850.fnt.c64"));
  const Bytes vga_a = {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00};
  EXPECT_EQ(Bytes(set.begin() + 8, set.begin() + 16), vga_a);
}

TEST_F(MachineFormatsTest, files_and_options_that_do_not_fit_are_refused) {
  const Bytes ascii = ascii_font(6);
  write_bytes(path("a.fnt"), pixor_of(ascii));
  // The size of 96 glyphs: a font size the importer knows, but neither an Atari nor a C64 one.
  write_bytes(path("r768.bin"), Bytes(768, 0));
  // 95 glyphs give 760 values, one glyph short of 768.
  write_text(path("short.h"),
             "const unsigned char f[] = {\n" + c_glyphs(ascii, 0x20, 95, hex, true) + "};\n");
  write_text(path("big.h"), "const unsigned short f[] = {\n  0x00,\n  0x100, 0x1FF,\n};\n");
  // A leading 0 makes the literal octal, and 9 is not an octal digit.
  write_text(path("typo.h"), "const unsigned char f[] = {\n  0x00, 09,\n};\n");
  write_text(path("none.h"), "int main(void) { return 0; }\n");
  // Status 1 means the contents of a file don't fit, 2 that the options don't. Options win where
  // both are wrong: 768 bytes is no C64 size, yet --set 3 and --first are what gets reported.
  // 10000 is one more than FFFF, and 0x0x10 and $0x10 fail because a single prefix is accepted.
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"import short.h o.fnt", 1,
       "short.h: its array has 760 values; a font is 752 (a Pixor font), 768,"},
      {"import big.h o.fnt", 1, "big.h: line 3: 0x100 does not fit in a byte"},
      {"import typo.h o.fnt", 1, "typo.h: line 2: 09 is not an integer literal"},
      {"import none.h o.fnt", 1, "none.h: has no array of integer literals"},
      {"import r768.bin o.fnt --format atari", 1, "r768.bin: an Atari font is 1024 bytes, not 768"},
      {"import r768.bin o.fnt --format c64", 1,
       "r768.bin: a Commodore 64 character set is 2048 or 4096 bytes"},
      {"import r768.bin o.fnt --format c", 1, "r768.bin: has no array of integer literals"},
      {"import r768.bin o.fnt --format psf2", 2, "import --format takes atari, c64, c or raw"},
      {"import r768.bin o.fnt --set 1", 2, "--set goes with Commodore 64 character sets"},
      {"import r768.bin o.fnt --format atari --lsb", 2, "--lsb goes with raw files and C sources"},
      {"import r768.bin o.fnt --format c64 --first 0x20", 2,
       "--first goes with raw files and C sources"},
      {"import r768.bin o.fnt --format c64 --set 3", 2, "--set takes 1 or 2"},
      {"export a.fnt o --format atari --lsb", 2, "--lsb goes with --format raw1024 and c"},
      {"export a.fnt o --format atari --load-address 3000", 2,
       "--load-address goes with --format c64"},
      {"export a.fnt o --format c64 --load-address 10000", 2,
       "--load-address takes a hex address, 0 to FFFF"},
      {"export a.fnt o --format c64 --load-address 0xG", 2, "--load-address takes a hex address"},
      {"export a.fnt o --format c64 --load-address 0x0x10", 2,
       "--load-address takes a hex address"},
      {"export a.fnt o --format c64 --load-address '$0x10'", 2, "--load-address takes a hex"},
      {"export a.fnt o --format c64 --set 1", 2, "c64 exports are set 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The names in args are bare, without path(), and the messages repeat them that way.
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    // No case may create o.fnt: a refused import must not leave an output file behind, not even a
    // partial one.
    EXPECT_EQ(access(path("o.fnt").c_str(), F_OK), -1);
  }
}

}  // namespace
