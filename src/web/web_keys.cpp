// Turns browser key events into BIOS key words through the US table of
// platform/key_words.h. Owns only the constant table of key positions.
#include "web/web_keys.h"

#include <cstring>

#include "platform/key_words.h"
#include "platform/keyboard.h"

namespace {

// A key position by its code: the US character or key name it stands for, or
// for the keypad keys that have neither a scan code of their own.
struct KeyPlace {
  const char* code;
  const char* us;  // one character, a name of key_scan_by_name, or null
  uint8_t scan;    // when us is null
};

// The keypad's own scan codes; its digits share those of the cursor keys.
constexpr uint8_t SCAN_KEYPAD_STAR = 0x37;
constexpr uint8_t SCAN_KEYPAD_MINUS = 0x4A;
constexpr uint8_t SCAN_KEYPAD_5 = 0x4C;
constexpr uint8_t SCAN_KEYPAD_PLUS = 0x4E;

constexpr KeyPlace places[] = {
    {"Backquote", "`", 0},
    {"Minus", "-", 0},
    {"Equal", "=", 0},
    {"BracketLeft", "[", 0},
    {"BracketRight", "]", 0},
    {"Backslash", "\\", 0},
    {"Semicolon", ";", 0},
    {"Quote", "'", 0},
    {"Comma", ",", 0},
    {"Period", ".", 0},
    {"Slash", "/", 0},
    {"Space", "Space", 0},
    {"Enter", "Enter", 0},
    {"Escape", "Esc", 0},
    {"Backspace", "Backspace", 0},
    {"Tab", "Tab", 0},
    {"Home", "Home", 0},
    {"End", "End", 0},
    {"PageUp", "PgUp", 0},
    {"PageDown", "PgDn", 0},
    {"Insert", "Ins", 0},
    {"Delete", "Del", 0},
    {"ArrowUp", "Up", 0},
    {"ArrowDown", "Down", 0},
    {"ArrowLeft", "Left", 0},
    {"ArrowRight", "Right", 0},
    {"NumpadEnter", "Enter", 0},
    {"NumpadDivide", "/", 0},
    {"NumpadMultiply", nullptr, SCAN_KEYPAD_STAR},
    {"NumpadSubtract", nullptr, SCAN_KEYPAD_MINUS},
    {"NumpadAdd", nullptr, SCAN_KEYPAD_PLUS},
    {"Numpad0", "Ins", 0},
    {"Numpad1", "End", 0},
    {"Numpad2", "Down", 0},
    {"Numpad3", "PgDn", 0},
    {"Numpad4", "Left", 0},
    {"Numpad5", nullptr, SCAN_KEYPAD_5},
    {"Numpad6", "Right", 0},
    {"Numpad7", "Home", 0},
    {"Numpad8", "Up", 0},
    {"Numpad9", "PgUp", 0},
    {"NumpadDecimal", "Del", 0},
};

uint8_t scan_of_us(const char* us) {
  if (us[0] != '\0' && us[1] == '\0') {
    uint8_t scan = 0;
    bool shifted = false;
    return key_scan_for_char(us[0], scan, shifted) ? scan : 0;
  }
  return key_scan_by_name(us);
}

// The scan code of the key at code's place on a US keyboard, 0 for none.
uint8_t scan_of_code(const char* code) {
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
    const char letter[] = {static_cast<char>(code[3] - 'A' + 'a'), '\0'};
    return scan_of_us(letter);
  }
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') {
    return scan_of_us(code + 5);
  }
  if (code[0] == 'F' && key_scan_by_name(code) != 0) return key_scan_by_name(code);
  for (const KeyPlace& p : places) {
    if (std::strcmp(p.code, code) == 0) return p.us != nullptr ? scan_of_us(p.us) : p.scan;
  }
  return 0;
}

// The keypad as the BIOS reads it: the operators always type their character;
// the digits and the point type theirs when the system says so (Num Lock on
// and no Shift), and are the cursor keys otherwise. False for the keys off
// the keypad and for its Enter.
bool keypad_word(const char* code, const char* key, uint8_t bits, uint16_t& word) {
  if (std::strncmp(code, "Numpad", 6) != 0 || std::strcmp(code, "NumpadEnter") == 0) return false;
  const uint8_t scan = scan_of_code(code);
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
  return key_word(scan_of_code(code), shift_bits);
}
