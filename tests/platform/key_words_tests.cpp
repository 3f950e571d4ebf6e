// The US keyboard's BIOS key words with their Shift, Ctrl and Alt forms.
#include "platform/key_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/keyboard.h"

namespace {

constexpr uint8_t SHIFT = KBD_LEFT_SHIFT;
constexpr uint8_t RSHIFT = KBD_RIGHT_SHIFT;
constexpr uint8_t CTRL = KBD_CTRL;
constexpr uint8_t ALT = KBD_ALT;

// Gives the key that types c and drops the Shift state, so 'a' and 'A' lead to the same scan code.
// A character that no key types fails the calling test.
uint8_t scan_of(char c) {
  uint8_t scan = 0;
  bool shifted = false;
  EXPECT_TRUE(key_scan_for_char(c, scan, shifted)) << c;
  return scan;
}

// In word the high byte is mostly the key's scan code and the low byte the character: 0x1E61 is
// key 0x1E typing 'a' (0x61).
struct Case {
  const char* key;  // one character or a key name
  uint8_t bits;
  uint16_t word;
};

TEST(key_word, gives_the_bios_words_of_the_us_keyboard) {
  // Ctrl turns a letter into its place in the alphabet, so "z" gives 0x1A = 26, and Alt leaves the
  // low byte 0. When bits are combined, Alt wins over Ctrl and Ctrl over Shift. The function keys
  // get a separate run of ten high bytes for each modifier: F1 to F10 with Shift are 0x54 to 0x5D,
  // and with Ctrl they start at 0x5E.
  const Case cases[] = {
      {"a", 0, 0x1E61},
      {"a", SHIFT, 0x1E41},
      {"a", RSHIFT, 0x1E41},
      {"a", CTRL, 0x1E01},
      {"a", ALT, 0x1E00},
      {"a", CTRL | ALT, 0x1E00},
      {"a", CTRL | SHIFT, 0x1E01},
      {"h", CTRL, 0x2308},
      {"m", CTRL, 0x320D},
      {"z", CTRL, 0x2C1A},
      {"Enter", 0, 0x1C0D},
      {"Enter", SHIFT, 0x1C0D},
      {"Enter", CTRL, 0x1C0A},
      {"Esc", 0, 0x011B},
      {"Esc", SHIFT, 0x011B},
      {"Backspace", 0, 0x0E08},
      {"Backspace", CTRL, 0x0E7F},
      {"Tab", 0, 0x0F09},
      {"Tab", SHIFT, 0x0F00},
      {"Space", 0, 0x3920},
      {"Space", CTRL, 0x3920},
      {"F1", 0, 0x3B00},
      {"F10", 0, 0x4400},
      {"F1", SHIFT, 0x5400},
      {"F10", SHIFT, 0x5D00},
      {"F1", CTRL, 0x5E00},
      {"F1", ALT, 0x6800},
      {"F10", ALT, 0x7100},
      {"Up", 0, 0x4800},
      {"Up", SHIFT, 0x4800},
      {"Left", 0, 0x4B00},
      {"Right", 0, 0x4D00},
      {"Down", 0, 0x5000},
      {"Home", 0, 0x4700},
      {"End", 0, 0x4F00},
      {"PgUp", 0, 0x4900},
      {"PgDn", 0, 0x5100},
      {"Ins", 0, 0x5200},
      {"Del", 0, 0x5300},
      {"Left", CTRL, 0x7300},
      {"Right", CTRL, 0x7400},
      {"Home", CTRL, 0x7700},
      {"End", CTRL, 0x7500},
      {"PgUp", CTRL, 0x8400},
      {"PgDn", CTRL, 0x7600},
      {"1", 0, 0x0231},
      {"1", SHIFT, 0x0221},
      {"1", ALT, 0x7800},
      {"0", ALT, 0x8100},
      {"2", CTRL, 0x0300},
      {"6", CTRL, 0x071E},
      {"-", CTRL, 0x0C1F},
      {"[", CTRL, 0x1A1B},
      {"]", CTRL, 0x1B1D},
      {"\\", CTRL, 0x2B1C},
      {"=", ALT, 0x8300},
      {"/", SHIFT, 0x353F},
      {"`", SHIFT, 0x297E},
      {"'", SHIFT, 0x2822},
      // Combinations for which the BIOS stores nothing.
      {"1", CTRL, KEY_WORD_NONE},
      {"Up", CTRL, KEY_WORD_NONE},
      {"Up", ALT, KEY_WORD_NONE},
      {"Esc", ALT, KEY_WORD_NONE},
      {"Tab", CTRL, KEY_WORD_NONE},
      {";", CTRL, KEY_WORD_NONE},
  };
  for (const Case& c : cases) {
    // A key of one character is looked up as a character and a longer one as a name, so key must
    // not be empty. The modifiers come from bits alone; the Shift state of the character is not
    // used.
    const uint8_t scan = c.key[1] == '\0' ? scan_of(c.key[0]) : key_scan_by_name(c.key);
    EXPECT_EQ(key_word(scan, c.bits), c.word) << c.key << " with bits " << int{c.bits};
  }
}

TEST(key_scan_for_char, types_every_printable_character_with_shift_where_needed) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    uint8_t scan = 0;
    bool shifted = false;
    ASSERT_TRUE(key_scan_for_char(static_cast<char>(c), scan, shifted)) << c;
    // Feeds the answer back through key_word, so the two lookups are checked against each other:
    // the low byte must return the character and the high byte the scan code.
    const uint16_t word = key_word(scan, shifted ? SHIFT : 0);
    EXPECT_EQ(word & 0xFF, c) << "character " << static_cast<char>(c);
    EXPECT_EQ(word >> 8, scan);
    // strchr would also find the closing null, but c starts at 0x20, so 0 is not looked up here.
    const bool upper_or_symbol = (c >= 'A' && c <= 'Z') || std::strchr("~!@#$%^&*()_+{}|:\"<>?", c);
    EXPECT_EQ(shifted, upper_or_symbol) << static_cast<char>(c);
  }
}

TEST(key_scan_for_char, refuses_characters_outside_printable_ascii) {
  uint8_t scan = 0;
  bool shifted = false;
  // Where char is signed, '\x80' and '\xFF' are negative, so this also covers values below the
  // printable range as well as above it.
  for (const char c : {'\0', '\t', '\n', '\x1B', '\x7F', '\x80', '\xFF'}) {
    EXPECT_FALSE(key_scan_for_char(c, scan, shifted)) << int{c};
  }
}

TEST(key_scan_by_name, matches_names_in_any_case_and_knows_no_others) {
  EXPECT_EQ(key_scan_by_name("pgdn"), KEY_SCAN_PGDN);
  EXPECT_EQ(key_scan_by_name("ESC"), KEY_SCAN_ESC);
  EXPECT_EQ(key_scan_by_name("f10"), KEY_SCAN_F10);
  // A result of 0 means no such key. "Ente" and "Enterr" show that the whole name has to match,
  // and "a" that single characters are not names.
  for (const char* name : {"", "F11", "F0", "Escape", "Ente", "Enterr", "a"}) {
    EXPECT_EQ(key_scan_by_name(name), 0) << name;
  }
}

// The places agree with the key words: the letter and digit keys type their
// own character, by usage and by the browser's name alike.
TEST(key_scan_by_usage, finds_each_place_as_key_scan_by_code_does) {
  for (int i = 0; i < 26; ++i) {
    const std::string code = std::string("Key") + char('A' + i);
    // Letters run from usage 0x04 for A to 0x1D for Z (0x04 + 25), right before the digits.
    EXPECT_EQ(key_scan_by_usage(uint16_t(0x04 + i)), scan_of(char('a' + i))) << code;
    EXPECT_EQ(key_scan_by_code(code.c_str()), scan_of(char('a' + i))) << code;
  }
  // The 0 stands last, as on the keyboard, so i = 9 gives usage 0x27.
  const char digits[] = "1234567890";  // usages 1Eh to 27h
  for (int i = 0; i < 10; ++i) {
    const std::string code = std::string("Digit") + digits[i];
    EXPECT_EQ(key_scan_by_usage(uint16_t(0x1E + i)), scan_of(digits[i])) << code;
    EXPECT_EQ(key_scan_by_code(code.c_str()), scan_of(digits[i])) << code;
  }
  struct Place {
    uint16_t usage;
    const char* code;
    uint8_t scan;
  };
  // Several places may share a scan code: both Enter keys do, and Numpad8 is Up. A result of 0
  // means the place has no key here. "keya" fails because browser names are matched with regard to
  // case, unlike the names in key_scan_by_name.
  const Place places[] = {
      {0x28, "Enter", KEY_SCAN_ENTER},
      {0x58, "NumpadEnter", KEY_SCAN_ENTER},
      {0x29, "Escape", KEY_SCAN_ESC},
      {0x2C, "Space", KEY_SCAN_SPACE},
      {0x35, "Backquote", 0x29},
      {0x32, "IntlHash", 0x2B},
      {0x3A, "F1", KEY_SCAN_F1},
      {0x43, "F10", KEY_SCAN_F10},
      {0x52, "ArrowUp", KEY_SCAN_UP},
      {0x60, "Numpad8", KEY_SCAN_UP},
      {0x5D, "Numpad5", 0x4C},
      {0x54, "NumpadDivide", 0x35},
      {0x63, "NumpadDecimal", KEY_SCAN_DEL},
      {0x39, "CapsLock", 0},  // keys the BIOS gives no word for
      {0x44, "F11", 0},
      {0x65, "ContextMenu", 0},
      {0xFFFF, "", 0},
      {0, "keya", 0},
  };
  for (const Place& p : places) {
    EXPECT_EQ(key_scan_by_usage(p.usage), p.scan) << p.code;
    EXPECT_EQ(key_scan_by_code(p.code), p.scan) << p.code;
  }
}

}  // namespace
