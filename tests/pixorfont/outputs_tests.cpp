// pixorfont's outputs: the format an output's name asks for, the blank space
// of console and X11 fonts, names made safe for the file's text, any font as
// the input of every command, and outputs that survive a kill mid-write.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixorfont/pixorfont_run.h"

namespace {

class OutputsTest : public PixorfontRun {
 protected:
  void SetUp() override {
    PixorfontRun::SetUp();
    write_bytes(path("a.fnt"), random_font(1));
  }
};

bool starts_with(const Bytes& bytes, const std::string& head) {
  return bytes.size() >= head.size() && std::memcmp(bytes.data(), head.data(), head.size()) == 0;
}

TEST_F(OutputsTest, the_format_follows_from_the_outputs_extension) {
  const struct {
    const char* out;
    std::string head;  // the output's first bytes
  } cases[] = {
      {"o.psf", "\x72\xB5\x4A\x86"}, {"o.psfu", "\x72\xB5\x4A\x86"},
      {"o.psf.gz", "\x1F\x8B"},      {"o.bdf", "STARTFONT 2.1\n"},
      {"o.png", "\x89PNG"},          {"o.h", "/* 8 x 8 font"},
      {"o.c", "/* 8 x 8 font"},      {"o.txt", "0x21 '!'\n"},
      {"O.BDF", "STARTFONT"},        {"o.ttf", std::string("\0\1\0\0", 4)},
      {"o.woff2", "wOF2"},           {"o.otb", std::string("\0\1\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    ASSERT_EQ(run("export a.fnt " + std::string(c.out)), 0) << err_;
    EXPECT_TRUE(starts_with(read_bytes(path(c.out)), c.head));
    // A header is no C source with a 752 array; OpenType fonts are not imported.
    const std::string out = c.out;
    if (out == "o.h" || out == "o.ttf" || out == "o.woff2" || out == "o.otb") continue;
    ASSERT_EQ(run("import " + std::string(c.out) + " back.fnt --force"), 0) << err_;
    EXPECT_EQ(read_bytes(path("back.fnt")), random_font(1));
  }
  ASSERT_EQ(run("export o.psf.gz copy.FNT"), 0) << err_;
  EXPECT_EQ(read_bytes(path("copy.FNT")), random_font(1));

  const struct {
    const char* args;
    const char* message;
  } refused[] = {
      {"export a.fnt o.bin", "export needs --format to write 'o.bin' (the extension names none)"},
      {"export a.fnt o", ".psf, .psf.gz, .psfu, .bdf, .png"},
      {"export a.fnt o.xyz", "psf2, bdf, png, text, c, c64, pixor, raw1024, atari, ttf"},
      {"export a.fnt o.ttf --scale 2", "--scale goes with --format png"},
      {"export a.fnt o.psf --baseline 5", "--baseline and --name go with --format ttf"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}

TEST_F(OutputsTest, psf_and_bdf_exports_name_a_blank_space) {
  ASSERT_EQ(run("export a.fnt o.psf"), 0) << err_;
  const Bytes psf = read_bytes(path("o.psf"));
  // The table after 32 + 256 * 8 bytes: codes 0 to 0x1F have no glyph, the
  // space names glyph 32, then '!' and the others the font has.
  const size_t table = 32 + 256 * 8;
  ASSERT_GT(psf.size(), table + 36);
  EXPECT_EQ(Bytes(psf.begin() + table + 30, psf.begin() + table + 36),
            (Bytes{0xFF, 0xFF, 0x20, 0xFF, 0x21, 0xFF}));
  ASSERT_EQ(run("export a.fnt o.bdf"), 0) << err_;
  const std::string bdf = read_text(path("o.bdf"));
  EXPECT_NE(bdf.find("CHARS 95\n"), std::string::npos);
  EXPECT_NE(bdf.find("ENCODING 32\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n00\n00\n00\n00\n"
                     "00\n00\n00\n00\nENDCHAR\n"),
            std::string::npos);
}

TEST_F(OutputsTest, names_that_reach_the_files_text_are_made_safe) {
  const std::string odd = "x\nSTARTCHAR evil\n9";
  write_bytes(path(odd + ".fnt"), random_font(2));
  ASSERT_EQ(run("export '" + odd + ".fnt' o.bdf"), 0) << err_;
  const std::string bdf = read_text(path("o.bdf"));
  EXPECT_NE(bdf.find("\nFONT x_STARTCHAR evil_9\n"), std::string::npos) << bdf.substr(0, 80);
  EXPECT_EQ(bdf.find("STARTCHAR evil\n"), std::string::npos);
  ASSERT_EQ(run("import o.bdf back.fnt"), 0) << err_;
  EXPECT_EQ(read_bytes(path("back.fnt")), random_font(2));

  write_bytes(path("9 lives.fnt"), random_font(2));
  ASSERT_EQ(run("export '9 lives.fnt' o.h"), 0) << err_;
  EXPECT_NE(read_text(path("o.h")).find("static const unsigned char font_9_lives[94][8]"),
            std::string::npos);
}

TEST_F(OutputsTest, show_render_and_export_take_any_font_import_reads) {
  // Glyphs of 5 x 8 in a box with a descent: the A stands on the baseline.
  write_text(path("small.bdf"),
             "STARTFONT 2.1\nFONT small\nSIZE 8 75 75\nFONTBOUNDINGBOX 5 8 0 -1\nCHARS 1\n"
             "STARTCHAR A\nENCODING 65\nSWIDTH 625 0\nDWIDTH 5 0\nBBX 5 7 0 0\nBITMAP\n"
             "20\n50\n88\n88\nF8\n88\n88\nENDCHAR\nENDFONT\n");
  ASSERT_EQ(run("show small.bdf A"), 0) << err_;
  EXPECT_EQ(out_,
            "0x41 'A'\n+----------------+\n"
            "|    ##          |\n|  ##  ##        |\n|##      ##      |\n|##      ##      |\n"
            "|##########      |\n|##      ##      |\n|##      ##      |\n|                |\n"
            "+----------------+\n");
  ASSERT_EQ(run("export small.bdf small.psf.gz"), 0) << err_;
  ASSERT_EQ(run("render small.psf.gz AB ab.png"), 0) << err_;
  EXPECT_NE(err_.find("no glyph for 0x42 'B' in small.psf.gz"), std::string::npos) << err_;
  ASSERT_EQ(run("show small.psf.gz A"), 0) << err_;
  EXPECT_NE(out_.find("|##########      |"), std::string::npos) << out_;
}

TEST_F(OutputsTest, a_c_source_the_size_of_a_c64_set_is_read_as_c) {
  std::string source = "static const unsigned char f[752] = {";
  for (int i = 0; i < 752; ++i) source += std::to_string(random_font(3)[i]) + ",";
  source += "};\n/*";
  source += std::string(4098 - source.size() - 3, ' ') + "*/\n";
  ASSERT_EQ(source.size(), 4098u);
  write_text(path("font.c"), source);
  ASSERT_EQ(run("import font.c o.fnt"), 0) << err_;
  EXPECT_EQ(read_bytes(path("o.fnt")), random_font(3));
}

TEST_F(OutputsTest, names_of_255_bytes_are_written_new_replaced_and_rewritten_in_place) {
  const std::string name(251, 'n');
  const std::string longest = name + ".fnt";
  ASSERT_EQ(longest.size(), 255u);
  ASSERT_EQ(run("import a.fnt " + longest), 0) << err_;
  EXPECT_EQ(read_bytes(path(longest)), random_font(1));
  write_bytes(path("b.fnt"), random_font(2));
  ASSERT_EQ(run("import b.fnt " + longest + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(path(longest)), random_font(2));
  // Another link makes the replacement go in place, behind a copy of the old file.
  ASSERT_EQ(link(path(longest).c_str(), path("other").c_str()), 0);
  ASSERT_EQ(run("import a.fnt " + longest + " --force"), 0) << err_;
  EXPECT_EQ(read_bytes(path("other")), random_font(1));
  EXPECT_TRUE(leftovers(dir_).empty());
}

TEST_F(OutputsTest, killed_while_writing_it_leaves_the_old_output_whole_and_no_other_file) {
  write_bytes(path("b.fnt"), random_font(2));
  // Past a limit of 2 KB per file, SIGXFSZ ends pixorfont in the middle of
  // writing the text form (about 8 KB), at a new output and at a replacement.
  for (const char* out : {"new.fnt", "b.fnt"}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(run("export a.fnt " + std::string(out) + " --format text --force", "ulimit -f 2;"),
              -1);
    EXPECT_TRUE(leftovers(dir_).empty());
  }
  EXPECT_EQ(access(path("new.fnt").c_str(), F_OK), -1);
  EXPECT_EQ(read_bytes(path("b.fnt")), random_font(2));
}

}  // namespace
