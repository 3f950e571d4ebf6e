// Turns browser key events into BIOS key words through the US tables of
// platform/key_words.h, which also give each key position's scan code. Owns
// nothing.
#include "web/web_keys.h"

#include <cstring>

#include "platform/key_words.h"
#include "platform/keyboard.h"

namespace {

// The keypad as the BIOS reads it: the operators always type their character;
// the digits and the point type theirs when the system says so (Num Lock on
// and no Shift), and are the cursor keys otherwise. False for the keys off
// the keypad and for its Enter.
bool keypad_word(const char* code, const char* key, uint8_t bits, uint16_t& word) {
  if (std::strncmp(code, "Numpad", 6) != 0 || std::strcmp(code, "NumpadEnter") == 0) return false;
  const uint8_t scan = key_scan_by_code(code);
  if (scan == 0) return false;
  const char* const kind = code + 6;
  const bool operator_key = std::strcmp(kind, "Divide") == 0 ||
                            std::strcmp(kind, "Multiply") == 0 ||
                            std::strcmp(kind, "Subtract") == 0 || std::strcmp(kind, "Add") == 0;
  const char c = key[0] != '\0' && key[1] == '\0' ? key[0] : '\0';
  const uint16_t typed = static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
  if (bits & (KBD_CTRL | KBD_ALT)) {
    word = operator_key ? KEY_WORD_NONE : key_word(scan, bits);
  } else if (operator_key) {
    word = c != '\0' && std::strchr("/*-+", c) != nullptr ? typed : KEY_WORD_NONE;
  } else {
    word = c != '\0' && std::strchr("0123456789.", c) != nullptr ? typed : key_word(scan, bits);
  }
  return true;
}

}  // namespace

uint16_t web_key_word(const char* code, const char* key, uint8_t shift_bits, uint8_t flags) {
  uint16_t word = KEY_WORD_NONE;
  if (keypad_word(code, key, shift_bits, word)) return word;
  const bool ctrl_or_left_alt = (shift_bits & KBD_CTRL) != 0 ||
                                ((shift_bits & KBD_ALT) != 0 && (flags & WEB_KEY_LEFT_ALT) != 0);
  const bool character = key[0] != '\0';
  if (character && !ctrl_or_left_alt) {
    // The program's character set is ASCII: other characters type nothing.
    uint8_t scan = 0;
    bool shifted = false;
    if (key[1] != '\0' || !key_scan_for_char(key[0], scan, shifted)) return KEY_WORD_NONE;
    return key_word(scan, shifted ? KBD_LEFT_SHIFT : 0);
  }
  if (character && key[1] == '\0') {
    const char c = key[0];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    uint8_t scan = 0;
    bool shifted = false;
    if (lower >= 'a' && lower <= 'z' && key_scan_for_char(lower, scan, shifted)) {
      return key_word(scan, shift_bits);
    }
  }
  return key_word(key_scan_by_code(code), shift_bits);
}
