// Sessions with the extras on the fonts people have: real console fonts
// (PSF 1 with and without a Unicode table, 512 glyphs, gzip-compressed), a
// PSF 2 and BDF fonts made here; each opens by its contents, an edited dot
// saves back with every other byte as it was, a name's ending picks the
// format of a new file, and fonts Pixor cannot edit are refused with the font
// being edited kept whole.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/font_file.h"
#include "formats/bdf.h"
#include "formats/gzip.h"
#include "formats/psf.h"
#include "support/session.h"

namespace {

using session::Bytes;
using session::Canvas;
using session::Outcome;
using session::Session;
using session::Shot;

const char BEEP[] = "beep 1200 50";

// The info line's name field: the name and the format of its file.
std::string name_field(const Shot& shot) { return session::text_at(shot, 24 + 8 * 20, 352, 40); }

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool have_test_fonts() {
  return !read_file(std::string(PIXOR_TEST_FONTS) + "/Lat15-VGA8.psf.gz").empty();
}

Bytes console_font(const std::string& name) {
  return read_file(std::string(PIXOR_TEST_FONTS) + "/" + name);
}

using session::gunzip;
using session::gzip;

GlyphSet glyphs_of(const Bytes& file) {
  const Bytes data = gunzip(file);
  GlyphSet set;
  FormatError error;
  const bool read = psf_is(data.data(), data.size())
                        ? psf_read(data.data(), data.size(), set, error)
                        : bdf_read(data.data(), data.size(), set, error);
  EXPECT_TRUE(read) << error.text;
  return set;
}

void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF 2 of 128 glyphs (glyph i: i in its first row and its complement in
// the last) whose table names each glyph by its own code, but 'B' also
// by 'b' (whose own glyph names nothing), 'A' also by Greek Alpha, and '~' by
// nothing at all.
Bytes made_psf2() {
  Bytes f = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v : {0u, 32u, 1u, 128u, 8u, 8u, 8u}) put32(f, v);
  for (int i = 0; i < 128; ++i) {
    const uint8_t rows[8] = {static_cast<uint8_t>(i), 0x18, 0x24, 0, 0, 0x42, 0x81,
                             static_cast<uint8_t>(~i)};
    f.insert(f.end(), rows, rows + 8);
  }
  for (int i = 0; i < 128; ++i) {
    if (i != 'b' && i != '~') f.push_back(static_cast<uint8_t>(i));
    if (i == 'B') f.push_back('b');
    if (i == 'A') f.insert(f.end(), {0xCE, 0x91});
    f.push_back(0xFF);
  }
  return f;
}

// A BDF with a comment, properties and glyphs for 'A' (a box smaller than
// the font's), 'B' and the space, with CRLF line breaks in one glyph.
const char MADE_BDF[] =
    "STARTFONT 2.1\n"
    "COMMENT made by hand, kept as it is\n"
    "FONT -misc-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 -1\n"
    "STARTPROPERTIES 3\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "COPYRIGHT \"nobody\"\n"
    "ENDPROPERTIES\n"
    "CHARS 3\n"
    "STARTCHAR space\n"
    "ENCODING 32\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 8 8 0 -1\n"
    "BITMAP\n"
    "00\n00\n00\n00\n00\n00\n00\n00\n"
    "ENDCHAR\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 5 6 1 0\n"
    "BITMAP\n"
    "20\n50\n88\nf8\n88\n88\n"
    "ENDCHAR\n"
    "STARTCHAR B\r\n"
    "ENCODING 66\r\n"
    "BBX 8 8 0 -1\r\n"
    "BITMAP\r\n"
    "00\r\nF0\r\n88\r\nF0\r\n88\r\n88\r\nF0\r\n00\r\n"
    "ENDCHAR\r\n"
    "ENDFONT\n";

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Script: the cursor to the dot (column, row) of character c's cell, Z
// (set) or X (clear) there in Dot mode.
std::string flip(char c, int column, int row, bool set) {
  std::string keys = std::string("key G\ntype ") + c + "\nkey Enter\nkey D\n";
  for (int i = 0; i < column; ++i) keys += "key Right\n";
  for (int i = 0; i < row; ++i) keys += "key Down\n";
  return keys + (set ? "key Z\n" : "key X\n") + "key Esc\n";
}
// Save onto the offered name, answering the overwrite question.
const std::string SAVE_BACK = "key F\nkey S\nkey Enter\nkey Y\nkey Esc\n";

// PSF fonts open, show their format and save back with only the edited
// glyph's bits changed (decompressed, for a compressed file, which stays so).
TEST(font_files, a_psf_saves_back_with_only_the_edited_dot_changed) {
  if (!have_test_fonts()) GTEST_SKIP() << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
  struct Case {
    const char* file;
    Bytes bytes;
    const char* format;
    bool warns;  // of a missing glyph, which Enter acknowledges
  };
  const Case cases[] = {
      {"Lat15-VGA8.psf.gz", console_font("Lat15-VGA8.psf.gz"), "PSF 1 gz", false},
      {"Uni2-VGA8.psf.gz", console_font("Uni2-VGA8.psf.gz"), "PSF 1 gz", false},
      {"cp850-8x8.psf", gunzip(console_font("cp850-8x8.psf.gz")), "PSF 1", false},
      {"made.psf", made_psf2(), "PSF 2", true},
  };
  for (const Case& c : cases) {
    Session s(PIXOR_BINARY);
    s.put(c.file, c.bytes);
    const Bytes before = gunzip(c.bytes);
    PsfInfo psf;
    FormatError error;
    ASSERT_TRUE(psf_parse(before.data(), before.size(), psf, error)) << c.file;
    int32_t index_of[256];
    ASSERT_TRUE(psf_glyph_map(before.data(), before.size(), psf, index_of, error));
    // The dot at column 2 of the top row of 'K', which the font's glyph may
    // have or not.
    const size_t at = psf.glyphs_at + size_t(index_of['K']) * 8;
    const bool was_set = (before[at] & 0x20) != 0;
    const Outcome r = s.run(std::string(c.warns ? "key Enter\n" : "") + flip('K', 2, 0, !was_set) +
                                s.shot("edited") + SAVE_BACK + session::QUIT,
                            session::with_args({"--extras", c.file}));
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    std::string name = c.file;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(name_field(s.picture("edited")), name + "  " + c.format) << c.file;
    const Bytes saved = s.read(c.file);
    EXPECT_EQ(gzip_is(saved.data(), saved.size()), gzip_is(c.bytes.data(), c.bytes.size()));
    Bytes want = before;
    want[at] ^= 0x20;
    EXPECT_EQ(gunzip(saved), want) << c.file;
    EXPECT_EQ(r.count(BEEP), c.warns ? 1 : 0) << c.file;
  }
}

// The table maps 'B' and 'b' to one glyph: a dot drawn in one is drawn in
// both (and undone in both), and the glyph changes once. The made font lacks '~', so it opens
// with a warning and its cell is not saved; it has 0x7F, whose cell is.
TEST(font_files, two_characters_of_one_glyph_edit_together_and_a_missing_glyph_is_named) {
  Session s(PIXOR_BINARY);
  const Bytes font = made_psf2();
  s.put("made.psf", font);
  // Shift+Right from '~' goes to the cell of 0x7F.
  const std::string script =
      s.shot("warning") + "key Enter\n" + flip('b', 7, 3, true) + s.shot("both") + "key U\n" +
      s.shot("undone") + "key Y\n" + flip('~', 0, 3, true) +
      "key G\ntype ~\nkey Enter\nkey Shift+Right\nkey D\n" +
      "key Down\nkey Down\nkey Down\nkey Z\nkey Esc\n" + SAVE_BACK + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"--extras", "made.psf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning = "Font lacks 1 of ! to ~: their cells are not saved.";
  EXPECT_EQ(session::bar_row(s.picture("warning"), 1).substr(0, warning.size()), warning);
  EXPECT_EQ(r.count(BEEP), 1);
  const Canvas both = session::grid_of(s.picture("both"));
  EXPECT_EQ(both.dot[4 * 8 + 3][2 * 8 + 7], 1) << "'b'";
  EXPECT_EQ(both.dot[2 * 8 + 3][2 * 8 + 7], 1) << "'B'";
  const Canvas undone = session::grid_of(s.picture("undone"));
  EXPECT_EQ(undone.dot[4 * 8 + 3][2 * 8 + 7], 0) << "undo takes the dot from 'b'";
  EXPECT_EQ(undone.dot[2 * 8 + 3][2 * 8 + 7], 0) << "and from 'B'";
  Bytes want = font;
  want[32 + 'B' * 8 + 3] |= 0x01;
  want[32 + 0x7F * 8 + 3] |= 0x80;
  EXPECT_EQ(s.read("made.psf"), want);
}

// An undo of a Load goes back to a font whose file is no longer held: the
// info line names its format again, and a Save onto it reads it again and
// keeps every other byte.
TEST(font_files, a_font_an_undo_brings_back_saves_back_whole) {
  Session s(PIXOR_BINARY);
  const Bytes font = made_psf2();
  s.put("made.psf", font);
  s.put("other.fnt", session::pattern_font(2));
  const std::string script =
      "key Enter\nkey F\nkey L\ntype other.fnt\nkey Enter\nkey Esc\nkey U\n" + s.shot("undone") +
      flip('K', 0, 1, true) + SAVE_BACK + session::QUIT;
  const Outcome r = s.run(script, session::with_args({"--extras", "made.psf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(name_field(s.picture("undone")), "MADE.PSF  PSF 2");
  Bytes want = font;
  want[32 + 'K' * 8 + 1] |= 0x80;
  EXPECT_EQ(s.read("made.psf"), want);
}

// A BDF keeps its comment, properties and other glyphs; a dot that leaves
// its glyph's box gives that glyph the box that holds it, and a glyph with
// CRLF lines keeps them.
TEST(font_files, a_bdf_saves_back_with_only_the_edited_glyphs_lines_changed) {
  Session s(PIXOR_BINARY);
  s.put("made.bdf", bytes_of(MADE_BDF));
  // 'A' sits in rows 1 to 6 and columns 1 to 5 of its cell (the font's
  // baseline is one row above the cell's bottom); a dot at (0, 0) grows its box.
  const Outcome r = s.run("key Enter\n" + flip('A', 0, 0, true) + flip('B', 7, 1, true) +
                              s.shot("edited") + SAVE_BACK + session::QUIT,
                          session::with_args({"--extras", "made.bdf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(name_field(s.picture("edited")), "MADE.BDF  BDF");
  std::string want = MADE_BDF;
  const std::string a_before = "BBX 5 6 1 0\nBITMAP\n20\n50\n88\nf8\n88\n88\n";
  const std::string a_after = "BBX 6 7 0 0\nBITMAP\n80\n10\n28\n44\n7C\n44\n44\n";
  want.replace(want.find(a_before), a_before.size(), a_after);
  const std::string b_before = "00\r\nF0\r\n88\r\n";
  want.replace(want.find(b_before), b_before.size(), "00\r\nF1\r\n88\r\n");
  const Bytes saved = s.read("made.bdf");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), want);
}

// Save under another name writes the format the name's ending names, with
// the glyphs of the font it came from beside the edited ones.
TEST(font_files, save_under_another_name_writes_the_format_its_ending_names) {
  if (!have_test_fonts()) GTEST_SKIP() << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
  const Bytes lat15 = console_font("Lat15-VGA8.psf.gz");
  GlyphSet want = glyphs_of(lat15);
  want.rows['K'][0] ^= 0x20;
  const char* names[] = {"NEW.PSF", "NEW.PSF.GZ", "NEW.BDF", "NEW.FNT"};
  for (const char* name : names) {
    Session s(PIXOR_BINARY);
    // A short name, which save_as rubs out whole.
    s.put("lat15.psf.gz", lat15);
    const bool set = (want.rows['K'][0] & 0x20) != 0;
    const Outcome r =
        s.run(flip('K', 2, 0, set) + session::save_as(name) + s.shot("saved") + session::QUIT,
              session::with_args({"--extras", "lat15.psf.gz"}));
    ASSERT_EQ(r.status, 0) << name << r.err;
    const Bytes saved = s.read(name);
    EXPECT_EQ(s.read("lat15.psf.gz"), lat15) << name << ": the original is untouched";
    const std::string kind = name + 4;
    if (kind == "FNT") {
      EXPECT_EQ(saved, Bytes(&want.rows[0x21][0], &want.rows[0x7F][0])) << name;
      EXPECT_EQ(name_field(s.picture("saved")), "NEW.FNT");
      continue;
    }
    EXPECT_EQ(gzip_is(saved.data(), saved.size()), kind == "PSF.GZ") << name;
    const GlyphSet got = glyphs_of(saved);
    for (int code = 0; code < 256; ++code) {
      // A new file also names the space, blank when the font has none.
      if (!want.present[code] && code == ' ') continue;
      EXPECT_EQ(got.present[code], want.present[code]) << name << " code " << code;
      if (want.present[code]) {
        EXPECT_EQ(std::memcmp(got.rows[code], want.rows[code], 8), 0) << name << " code " << code;
      }
    }
    const std::string format = kind == "BDF" ? "BDF" : kind == "PSF" ? "PSF 2" : "PSF 2 gz";
    EXPECT_EQ(name_field(s.picture("saved")), std::string(name) + "  " + format);
  }
}

// Fonts Pixor cannot edit are refused with the error box and its tone; the
// font being edited, its name and its file stay as they were.
TEST(font_files, fonts_that_cannot_be_edited_are_refused_and_the_font_kept) {
  Bytes truncated = made_psf2();
  truncated.resize(500);
  Bytes big(FONT_FILE_MAX_BYTES + 1, 0);
  std::string tall_bdf = MADE_BDF;
  tall_bdf.replace(tall_bdf.find("FONTBOUNDINGBOX 8 8"), 19, "FONTBOUNDINGBOX 6 12");
  std::string wide_glyph_bdf = MADE_BDF;
  wide_glyph_bdf.replace(wide_glyph_bdf.find("BBX 5 6 1 0"), 11, "BBX 5 6 4 0");
  struct Case {
    const char* file;
    Bytes bytes;
    std::string message;
  };
  std::vector<Case> cases = {
      {"odd.bin", Bytes(800, 0x55), "File \"ODD.BIN\":not a font."},
      {"short.psf", truncated, "File \"SHORT.PSF\":damaged font."},
      {"big.bin", big, "File \"BIG.BIN\":too large."},
      {"big.psf.gz", gzip(big), "File \"BIG.PSF.GZ\":too large."},
      {"tall.bdf", bytes_of(tall_bdf), "Glyphs are 6 x 12: Pixor edits 8 x 8."},
      {"wide.bdf", bytes_of(wide_glyph_bdf), "File \"WIDE.BDF\":damaged font."},
  };
  if (have_test_fonts()) {
    cases.push_back({"Lat15-VGA16.psf.gz", console_font("Lat15-VGA16.psf.gz"),
                     "Glyphs are 8 x 16: Pixor edits 8 x 8."});
  }
  const Bytes font = session::pattern_font(7);
  for (const Case& c : cases) {
    Session s(PIXOR_BINARY);
    s.put("mine.fnt", font);
    s.put(c.file, c.bytes);
    const Outcome r =
        s.run(std::string("key F\nkey L\ntype ") + c.file + "\nkey Enter\n" + s.shot("refused") +
                  "key Enter\nkey Esc\n" + s.shot("kept") + SAVE_BACK + session::QUIT,
              session::with_args({"--extras", "mine.fnt"}));
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_EQ(session::bar_row(s.picture("refused"), 1).substr(0, c.message.size()), c.message)
        << c.file;
    EXPECT_EQ(r.count(BEEP), 1) << c.file;
    const Shot kept = s.picture("kept");
    EXPECT_TRUE(session::shows(kept, Canvas::of_font(font))) << c.file;
    EXPECT_EQ(name_field(kept), "MINE.FNT") << c.file;
    EXPECT_EQ(s.read("mine.fnt"), font) << c.file;
    EXPECT_EQ(s.read(c.file), c.bytes) << c.file;
  }
}

// Without the extras a console font is read as the design reads any file:
// its first 752 bytes, and Save writes 752 bytes.
TEST(font_files, without_the_extras_a_font_file_is_its_first_752_bytes) {
  const Bytes font = made_psf2();
  Session s(PIXOR_BINARY);
  s.put("made.psf", font);
  const Outcome r =
      s.run(s.shot("loaded") + SAVE_BACK + session::QUIT, session::with_args({"made.psf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes head(font.begin(), font.begin() + 752);
  EXPECT_TRUE(session::shows(s.picture("loaded"), Canvas::of_font(head)));
  EXPECT_EQ(s.read("made.psf"), head);
}

}  // namespace
