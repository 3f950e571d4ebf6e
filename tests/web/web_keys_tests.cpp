// Browser key events to BIOS key words: the key's place for named keys and
// with Ctrl or the left Alt, the typed character otherwise, and the keypad.
#include "web/web_keys.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

struct KeyCase {
  const char* code;
  const char* key;
  uint8_t bits;
  uint8_t flags;
  uint16_t word;
};

constexpr uint8_t LSHIFT = KBD_LEFT_SHIFT;
constexpr uint8_t CTRL = KBD_CTRL;
constexpr uint8_t ALT = KBD_ALT;
constexpr uint8_t LEFT = WEB_KEY_LEFT_ALT;

TEST(web_key_word, gives_the_bios_word_of_each_kind_of_key) {
  const KeyCase cases[] = {
      {"KeyA", "a", 0, 0, 0x1E61},
      {"KeyA", "A", LSHIFT, 0, 0x1E41},
      {"KeyA", "a", CTRL, 0, 0x1E01},
      {"KeyX", "x", ALT, LEFT, 0x2D00},    // left Alt: the Alt form
      {"KeyQ", "a", 0, 0, 0x1E61},         // a French layout types what the key shows
      {"KeyQ", "a", CTRL, 0, 0x1E01},      // and Ctrl follows its letters
      {"KeyQ", "@", ALT, 0, 0x0340},       // AltGr+Q on a German layout types @
      {"Semicolon", "\xC3\xB6", 0, 0, 0},  // no ASCII character, no word
      {"Digit1", "!", LSHIFT, 0, 0x0221},
      {"Digit2", "2", CTRL, 0, 0x0300},
      {"Digit1", "1", CTRL, 0, 0},  // the BIOS stores nothing for Ctrl+1
      {"Space", " ", LSHIFT, 0, 0x3920},
      {"Enter", "", 0, 0, 0x1C0D},
      {"NumpadEnter", "", 0, 0, 0x1C0D},
      {"Escape", "", 0, 0, 0x011B},
      {"Backspace", "", 0, 0, 0x0E08},
      {"Tab", "", LSHIFT, 0, 0x0F00},
      {"F1", "", 0, 0, 0x3B00},
      {"F1", "", LSHIFT, 0, 0x5400},
      {"F10", "", ALT, LEFT, 0x7100},
      {"F11", "", 0, 0, 0},
      {"ArrowUp", "", LSHIFT, 0, 0x4800},  // Shift leaves the grey keys alone
      {"PageDown", "", 0, 0, 0x5100},
      {"Delete", "", 0, 0, 0x5300},
      {"Numpad7", "7", 0, 0, 0x4737},     // Num Lock on: the digit
      {"Numpad7", "", 0, 0, 0x4700},      // off: Home, a key of no single character
      {"Numpad7", "7", CTRL, 0, 0x7700},  // Ctrl: Ctrl+Home
      {"NumpadDecimal", ".", 0, 0, 0x532E},
      {"Numpad5", "5", 0, 0, 0x4C35},
      {"Numpad5", "", 0, 0, 0},  // no cursor key: the BIOS stores nothing
      {"NumpadAdd", "+", 0, 0, 0x4E2B},
      {"NumpadMultiply", "*", 0, 0, 0x372A},
      {"NumpadDivide", "/", 0, 0, 0x352F},
      {"NumpadAdd", "+", CTRL, 0, 0},
      {"ShiftLeft", "", LSHIFT, 0, 0},
      {"Unidentified", "", 0, 0, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(web_key_word(c.code, c.key, c.bits, c.flags), c.word)
        << c.code << " \"" << c.key << "\" bits " << int(c.bits) << " flags " << int(c.flags);
  }
}

}  // namespace
