// The format library as the editor and pixorfont call it: real console fonts
// opened, one glyph patched and saved back, BDF glyphs rewritten in place,
// gzip buffers, detection by content and writers held to their capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/bdf.h"
#include "formats/c64.h"
#include "formats/glyphs.h"
#include "formats/gzip.h"
#include "formats/kind.h"
#include "formats/psf.h"
#include "formats/raw.h"
#include "formats/text_forms.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every gzip call in this file borrows this one block as zlib's working memory. One call, at the
// end of the gzip test, declares only 1024 bytes of it to provoke a failure.
uint8_t work[GZIP_WORK_BYTES];

// The output is allocated at full capacity, 1 MiB by default, and then cut to the size the
// inflater reports. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value, so a failure is recorded and the caller carries on.
Bytes inflated(const Bytes& packed, size_t capacity = 1 << 20) {
  Bytes out(capacity);
  size_t size = 0;
  FormatError error;
  EXPECT_TRUE(gzip_inflate(packed.data(), packed.size(), out.data(), capacity, size, work,
                           sizeof work, error))
      << error.text;
  out.resize(size);
  return out;
}

Bytes deflated(const Bytes& plain) {
  // Data that does not compress comes out slightly longer than it went in, and a gzip member adds
  // a header and an 8-byte trailer. The extra 1024 bytes cover both, even for an empty input.
  Bytes out(plain.size() + 1024);
  size_t size = 0;
  FormatError error;
  EXPECT_TRUE(gzip_deflate(plain.data(), plain.size(), out.data(), out.size(), size, work,
                           sizeof work, error))
      << error.text;
  out.resize(size);
  return out;
}

// A console font of the suite's, decompressed; empty when it is not there.
Bytes console_font(const char* name) {
  std::ifstream in(std::string(PIXOR_TEST_FONTS) + "/" + name, std::ios::binary);
  // A file that cannot be opened yields no characters, so packed stays empty. It is then returned
  // without being inflated, which lets the callers skip instead of fail.
  const Bytes packed{std::istreambuf_iterator<char>(in), {}};
  return packed.empty() ? packed : inflated(packed);
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each font goes through the editor's whole path: detect, parse, map characters to glyphs, patch
// one glyph, read back, compress. The fonts differ in how a character finds its glyph, through a
// Unicode table or by position alone.
TEST(psf, real_fonts_map_characters_to_glyphs_and_a_patch_changes_only_that_glyph) {
  const struct {
    const char* file;
    FontKind kind;
    uint32_t glyphs;
    bool table;
  } fonts[] = {
      {"Lat15-VGA8.psf.gz", FontKind::psf1, 256, true},  // its own order, by the table
      {"Uni2-VGA8.psf.gz", FontKind::psf1, 512, true},
      {"cp850-8x8.psf.gz", FontKind::psf1, 256, false},  // by position
  };
  // The rows of the letter A from top to bottom, with bit 7 as the leftmost dot. All three fonts
  // are expected to hold this same picture, whatever index they keep it at.
  const uint8_t vga_A[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.file);
    const Bytes font = console_font(f.file);
    if (font.empty()) {
      // The skip leaves the whole test, not just this round of the loop, so one absent font also
      // ends the checks of those after it.
      GTEST_SKIP() << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
    }
    EXPECT_EQ(font_kind(font.data(), font.size()), f.kind);
    PsfInfo info;
    FormatError error;
    ASSERT_TRUE(psf_parse(font.data(), font.size(), info, error)) << error.text;
    EXPECT_EQ(info.glyph_count, f.glyphs);
    // A table_at of 0 means that the font has no Unicode table.
    EXPECT_EQ(info.table_at != 0, f.table);
    // The map is indexed by character code and holds glyph indices, with PSF_NO_GLYPH for a code
    // the font does not cover. The two numbers agree only where the font's order happens to match
    // the codes.
    int32_t index_of[256];
    ASSERT_TRUE(psf_glyph_map(font.data(), font.size(), info, index_of, error)) << error.text;
    const int32_t a = index_of['A'];
    ASSERT_NE(a, PSF_NO_GLYPH);
    if (!f.table) {
      // Without a table the position is the code, so A must be glyph 65.
      EXPECT_EQ(a, 'A');
    }
    // Glyphs are 8 bytes each, so glyph 65 would start 520 bytes after glyphs_at.
    EXPECT_EQ(0, std::memcmp(&font[info.glyphs_at + size_t(a) * 8], vga_A, 8));

    Bytes saved = font;
    uint8_t rows[8];
    std::memcpy(rows, vga_A, 8);
    // The bottom row of A is empty, so the XOR turns 0x00 into 0x01 and sets its rightmost dot.
    // Exactly one byte of the font should change.
    rows[7] ^= 0x01;
    // The patch takes the glyph index a, not the character code. In a font with its own order,
    // passing 'A' could overwrite a different character.
    psf_patch_glyph(saved.data(), info, uint32_t(a), rows);
    GlyphSet glyphs;
    ASSERT_TRUE(psf_read(saved.data(), saved.size(), glyphs, error)) << error.text;
    // Here the lookup is by character code again, which shows that the patched glyph is still
    // reached through the font's own mapping.
    EXPECT_EQ(0, std::memcmp(glyphs.rows['A'], rows, 8));
    size_t differ = 0;
    for (size_t i = 0; i < font.size(); ++i) differ += saved[i] != font[i];
    // A count of one proves that the header, the other glyphs and the Unicode table were left
    // alone.
    EXPECT_EQ(differ, 1u);
    EXPECT_EQ(inflated(deflated(saved)), saved);
  }
}

// Parsing and reading have different limits: psf_parse accepts the 16-row font and reports its
// size, while psf_read fills an 8 x 8 GlyphSet and refuses it with a message that names both
// sizes.
TEST(psf, an_8_by_16_font_parses_and_reading_it_as_8_by_8_is_refused) {
  const Bytes font = console_font("Lat15-VGA16.psf.gz");
  if (font.empty()) GTEST_SKIP() << "console fonts not unpacked at " << PIXOR_TEST_FONTS;
  PsfInfo info;
  FormatError error;
  ASSERT_TRUE(psf_parse(font.data(), font.size(), info, error)) << error.text;
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 16u);
  GlyphSet glyphs;
  EXPECT_FALSE(psf_read(font.data(), font.size(), glyphs, error));
  EXPECT_STREQ(error.text, "glyphs are 8 x 16, not 8 x 8");
}

TEST(psf2_write, names_each_glyph_and_the_space_and_maps_back_by_its_table) {
  GlyphSet glyphs;
  // One code is plain ASCII. The other lies above 0x7F, so its entry in the UTF-8 table of a PSF 2
  // font takes two bytes.
  glyphs.present['A'] = glyphs.present[0xE9] = true;
  glyphs.rows['A'][0] = 0x18;
  glyphs.rows[0xE9][7] = 0x81;
  // A call with a null buffer and capacity 0 writes nothing and returns the size needed. The
  // second call fills a buffer of exactly that size and must return the same number.
  Bytes font(psf2_write(glyphs, nullptr, 0));
  ASSERT_EQ(psf2_write(glyphs, font.data(), font.size()), font.size());
  EXPECT_EQ(font_kind(font.data(), font.size()), FontKind::psf2);
  PsfInfo info;
  FormatError error;
  ASSERT_TRUE(psf_parse(font.data(), font.size(), info, error)) << error.text;
  int32_t index_of[256];
  ASSERT_TRUE(psf_glyph_map(font.data(), font.size(), info, index_of, error)) << error.text;
  for (int code = 0; code < 256; ++code) {
    // The space is named although its present flag was never set, and the other absent codes must
    // map to PSF_NO_GLYPH. Each named code maps to the glyph with its own number, so the writer
    // keeps glyphs in code order.
    const bool named = code == 'A' || code == 0xE9 || code == ' ';
    EXPECT_EQ(index_of[code], named ? code : PSF_NO_GLYPH) << code;
  }
}

// A font of 5 x 8 glyphs on a baseline one row above the bottom, with
// properties and comments of its own and lines that end in CR LF.
const std::string SMALL_BDF =
    "STARTFONT 2.1\r\nCOMMENT drawn by hand\r\nFONT -misc-small-medium-r-normal--8-80-75-75-c-50-"
    "iso10646-1\r\nSIZE 8 75 75\r\nFONTBOUNDINGBOX 5 8 0 -1\r\nSTARTPROPERTIES 1\r\nFONT_ASCENT "
    "7\r\nENDPROPERTIES\r\nCHARS 2\r\nSTARTCHAR A\r\nENCODING 65\r\nSWIDTH 625 0\r\nDWIDTH 5 "
    "0\r\nBBX 4 3 0 0\r\nBITMAP\r\n60\r\n90\r\nF0\r\nENDCHAR\r\nSTARTCHAR B\r\nENCODING "
    "66\r\nBBX 1 1 0 -1\r\nBITMAP\r\n80\r\nENDCHAR\r\nENDFONT\r\n";

// The font box starts at y -1, so cell row 7 is y -1 and row 6 is y 0, the baseline; in general
// the row is 6 - y. A has 3 rows from y 0 upwards and fills rows 4 to 6.
TEST(bdf, glyphs_smaller_than_the_cell_sit_on_the_fonts_baseline) {
  GlyphSet glyphs;
  FormatError error;
  const Bytes font = bytes_of(SMALL_BDF);
  ASSERT_TRUE(bdf_read(font.data(), font.size(), glyphs, error)) << error.text;
  // The box's bottom row (the descent) is the cell's last: A stands on row 6.
  const uint8_t a[8] = {0, 0, 0, 0, 0x60, 0x90, 0xF0, 0};
  // B is a single dot with a y offset of -1, so it lands in the descent, on row 7.
  const uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(0, std::memcmp(glyphs.rows['A'], a, 8));
  EXPECT_EQ(0, std::memcmp(glyphs.rows['B'], b, 8));
  EXPECT_EQ(font_kind(font.data(), font.size()), FontKind::bdf);
}

// The edited glyph's BBX and bitmap lines may change, and everything else must come back byte for
// byte, including the comment, the properties and the CR LF line ends.
TEST(bdf_rewrite, changes_only_the_edited_glyphs_lines_and_grows_its_box_to_hold_the_dots) {
  const Bytes font = bytes_of(SMALL_BDF);
  FormatError error;
  GlyphSet glyphs;
  ASSERT_TRUE(bdf_read(font.data(), font.size(), glyphs, error)) << error.text;
  const std::string a_lines = "BBX 4 3 0 0\r\nBITMAP\r\n60\r\n90\r\nF0\r\n";
  // The box grows but does not shrink: removing a dot leaves BBX 4 3. Row 1 with 0x04 is column 5,
  // so the box becomes 6 wide and spans rows 1 to 6, again 6 high. A dot on row 7 lowers the y
  // offset to -1 and makes the height 4.
  const struct {
    const char* what;
    int row;
    uint8_t dot;
    std::string lines;
  } cases[] = {
      {"a dot taken off", 6, 0x10, "BBX 4 3 0 0\r\nBITMAP\r\n60\r\n90\r\nE0\r\n"},
      {"a dot inside its box", 4, 0x80, "BBX 4 3 0 0\r\nBITMAP\r\nE0\r\n90\r\nF0\r\n"},
      {"a dot above and right of it", 1, 0x04,
       "BBX 6 6 0 0\r\nBITMAP\r\n04\r\n00\r\n00\r\n60\r\n"
       "90\r\nF0\r\n"},
      {"a dot in the descent", 7, 0x80, "BBX 4 4 0 -1\r\nBITMAP\r\n60\r\n90\r\nF0\r\n80\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GlyphSet edited = glyphs;
    // XOR serves both kinds of edit: row 6 goes from 0xF0 to 0xE0 and loses a dot, row 4 goes from
    // 0x60 to 0xE0 and gains one.
    edited.rows['A'][c.row] ^= c.dot;
    // The rewriter is told which glyphs were edited, and only those flagged here may have their
    // lines replaced.
    bool changed[256] = {};
    changed['A'] = true;
    Bytes out(bdf_rewrite(font.data(), font.size(), edited, changed, nullptr, 0));
    ASSERT_EQ(bdf_rewrite(font.data(), font.size(), edited, changed, out.data(), out.size()),
              out.size());
    std::string expected = SMALL_BDF;
    expected.replace(expected.find(a_lines), a_lines.size(), c.lines);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
    GlyphSet again;
    ASSERT_TRUE(bdf_read(out.data(), out.size(), again, error)) << error.text;
    // All 256 glyphs are compared, so B and the codes the font lacks must also survive the
    // rewrite.
    EXPECT_EQ(0, std::memcmp(again.rows, edited.rows, sizeof again.rows));
  }
}

TEST(bdf, fonts_and_glyphs_that_do_not_fit_8_by_8_are_refused) {
  const struct {
    std::string font;
    const char* error;
  } cases[] = {
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 16 0 -4\nCHARS 0\nENDFONT\n",
       "glyphs are 8 x 16, not 8 x 8"},
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nSTARTCHAR A\nENCODING 65\nBBX 9 1 0 0\nBITMAP\n"
       "FF80\nENDCHAR\n",
       "line 5: glyph does not fit the 8 x 8 box"},
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nSTARTCHAR A\nENCODING 65\nBBX 8 2 0 0\nBITMAP\n"
       "FF\nENDCHAR\n",
       "line 8: bitmap has 1 rows, BBX says 2"},
      {"STARTFONT 2.1\nSTARTCHAR A\n", "line 2: STARTCHAR before FONTBOUNDINGBOX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const Bytes font = bytes_of(c.font);
    GlyphSet glyphs;
    FormatError error;
    EXPECT_FALSE(bdf_read(font.data(), font.size(), glyphs, error));
    EXPECT_STREQ(error.text, c.error);
  }
}

TEST(gzip, reads_every_member_and_refuses_damage_and_what_exceeds_the_buffer) {
  const Bytes one = bytes_of("first member, "), two = bytes_of("second member");
  // Gzip files may be joined end to end, and a reader must go on to the next member and append its
  // output.
  Bytes both = deflated(one);
  const Bytes second = deflated(two);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(inflated(both), bytes_of("first member, second member"));

  // The two members inflate to 27 bytes, so a buffer of 8 must be reported as too small.
  Bytes out(8);
  size_t size = 0;
  FormatError error;
  EXPECT_FALSE(gzip_inflate(both.data(), both.size(), out.data(), out.size(), size, work,
                            sizeof work, error));
  EXPECT_STREQ(error.text, "too large");
  Bytes damaged = deflated(one);
  // A member ends with a 4-byte CRC and a 4-byte length, so the sixth byte from the end lies
  // inside the CRC. The compressed data itself stays valid.
  damaged[damaged.size() - 6] ^= 0xFF;  // the checksum no longer matches
  // With 64 bytes there is room enough for the text, so the refusal can only come from the damage.
  out.resize(64);
  EXPECT_FALSE(gzip_inflate(damaged.data(), damaged.size(), out.data(), out.size(), size, work,
                            sizeof work, error));
  EXPECT_STREQ(error.text, "damaged gzip data");
  // No room for zlib's own memory is a failure, never an allocation.
  EXPECT_FALSE(
      gzip_deflate(one.data(), one.size(), out.data(), out.size(), size, work, 1024, error));
}

// A length of exactly 752 decides for the pixor format when the PSF 1 header promises more data
// than is there. At any other length a PSF 1 header is enough, even if its glyphs are cut off, as
// the 5-byte case shows.
TEST(font_kind, tells_fonts_by_content_and_a_pixor_font_that_starts_like_another) {
  Bytes psf1_like(PIXOR_FONT_BYTES, 0);
  psf1_like[0] = 0x36, psf1_like[1] = 0x04, psf1_like[3] = 8;  // 4 + 256 * 8 bytes would follow
  Bytes short_psf1 = {0x36, 0x04, 0x00, 0x08, 0x00};
  const struct {
    const char* what;
    Bytes data;
    FontKind kind;
  } cases[] = {
      {"752 bytes", Bytes(PIXOR_FONT_BYTES, 0x55), FontKind::pixor},
      {"752 bytes that start like PSF 1", psf1_like, FontKind::pixor},
      {"a truncated PSF 1", short_psf1, FontKind::psf1},
      {"a BDF", bytes_of(SMALL_BDF), FontKind::bdf},
      {"anything else", Bytes(100, 0x55), FontKind::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(font_kind(c.data.data(), c.data.size()), c.kind) << c.what;
}

TEST(writers, never_write_past_the_capacity_and_make_names_safe_for_the_files_text) {
  GlyphSet glyphs;
  for (int code = 0; code < 256; ++code) {
    glyphs.present[code] = true;
    // Each glyph gets its own code in row code modulo 8, for example 0x41 in row 1, so glyphs that
    // are swapped or shifted would give different output.
    glyphs.rows[code][code & 7] = uint8_t(code);
  }
  using Writer = size_t (*)(const GlyphSet&, uint8_t*, size_t);
  // Lambdas without captures convert to plain function pointers, which lets writers with extra
  // parameters share one signature.
  const Writer writers[] = {
      psf2_write,
      text_write,
      raw1024_write,
      glyphs_to_pixor,
      [](const GlyphSet& g, uint8_t* o, size_t c) { return bdf_write(g, "f", o, c); },
      [](const GlyphSet& g, uint8_t* o, size_t c) { return c_header_write(g, "f", false, o, c); },
      [](const GlyphSet& g, uint8_t* o, size_t c) { return c64_write(g, 0x3000, o, c); },
  };
  for (Writer write : writers) {
    const size_t size = write(glyphs, nullptr, 0);
    // The short buffer has 16 spare bytes filled with 0xEE, so a write past the given capacity
    // lands inside the vector and can be seen.
    Bytes whole(size), cut(size / 2 + 16, 0xEE);
    ASSERT_EQ(write(glyphs, whole.data(), size), size);
    // Even when the output is cut short, the return value is the full size needed, and the part
    // that fits must match the start of the complete output.
    EXPECT_EQ(write(glyphs, cut.data(), size / 2), size);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + long(size / 2), whole.begin()));
    EXPECT_EQ(cut[size / 2], 0xEE);
  }

  char out[4096];
  const size_t bdf =
      bdf_write(glyphs, "evil\nCHARS 0\n\x7F", reinterpret_cast<uint8_t*>(out), sizeof out);
  // The name starts at offset 14, after the 14 characters of the STARTFONT line. Both line breaks
  // and the 0x7F become underscores, so the name cannot add a CHARS line of its own. The min is
  // needed because the returned size can exceed the buffer.
  EXPECT_EQ(std::string(out, std::min(bdf, sizeof out)).find("FONT evil_CHARS 0__\nSIZE"), 14u);
  const struct {
    const char* name;
    const char* identifier;
  } names[] = {
      {"9-lives", "font_9_lives"}, {"", "font_"}, {"my font\n", "my_font_"}, {"ok_1", "ok_1"}};
  // Characters that C does not allow become underscores, and font_ goes in front of a name that is
  // empty or starts with a digit.
  for (const auto& n : names) {
    char identifier[64];
    format_c_identifier(n.name, identifier, sizeof identifier);
    EXPECT_STREQ(identifier, n.identifier) << n.name;
  }
}

// The digits are counted, not just the value: 00001 is refused although it would fit. A second
// prefix, a sign, a trailing blank or a prefix without digits is refused as well.
TEST(c64_parse_load_address, takes_one_prefix_and_one_to_four_hex_digits) {
  const struct {
    const char* text;
    long value;  // -1: refused
  } cases[] = {{"3000", 0x3000}, {"0x3000", 0x3000}, {"$2000", 0x2000}, {"0XfF", 0xFF},
               {"f", 0xF},       {"0x0x10", -1},     {"$0x10", -1},     {"$$10", -1},
               {"10000", -1},    {"", -1},           {"0x", -1},        {"$", -1},
               {"12 ", -1},      {"-1", -1},         {"00001", -1}};
  for (const auto& c : cases) {
    long value = -1;
    // A refusal is compared as -1 whatever the parser left in value, so the test does not depend
    // on the output after a failure.
    const bool ok = c64_parse_load_address(c.text, value);
    EXPECT_EQ(ok ? value : -1, c.value) << c.text;
  }
}

}  // namespace
