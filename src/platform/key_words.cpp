// The US keyboard's BIOS key words by scan code, with the forms the BIOS
// stores under Shift, Ctrl and Alt, and the names of the keys without a
// character. Owns only constant tables.
#include "platform/key_words.h"

#include "platform/keyboard.h"

namespace {
struct KeyForms {
  uint16_t plain, shift, ctrl, alt;
};
}  // namespace

static constexpr uint16_t word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}

static constexpr uint8_t ctrl_of(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

// A letter key: upper case with Shift, the control code with Ctrl, no
// character with Alt.
static constexpr KeyForms letter(uint8_t scan, char lower) {
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return {word(scan, static_cast<uint8_t>(lower)), word(scan, static_cast<uint8_t>(upper)),
          word(scan, ctrl_of(lower)), word(scan, 0)};
}

// A key of the top row or the punctuation: Ctrl and Alt forms as given.
static constexpr KeyForms symbol(uint8_t scan, char plain, char shifted,
                                 uint16_t ctrl = KEY_WORD_NONE, uint16_t alt = KEY_WORD_NONE) {
  return {word(scan, static_cast<uint8_t>(plain)), word(scan, static_cast<uint8_t>(shifted)), ctrl,
          alt};
}

// A function key: each form has a scan code of its own and no character.
static constexpr KeyForms function_key(int index) {
  return {word(static_cast<uint8_t>(0x3B + index), 0), word(static_cast<uint8_t>(0x54 + index), 0),
          word(static_cast<uint8_t>(0x5E + index), 0), word(static_cast<uint8_t>(0x68 + index), 0)};
}

// A grey cursor key: Shift gives the plain word, Ctrl a word of its own for
// some of them, Alt nothing.
static constexpr KeyForms cursor_key(uint8_t scan, uint16_t ctrl = KEY_WORD_NONE) {
  return {word(scan, 0), word(scan, 0), ctrl, KEY_WORD_NONE};
}

static constexpr int SCAN_CODES = KEY_SCAN_DEL + 1;

static constexpr KeyForms make_forms(int scan) {
  const uint8_t s = static_cast<uint8_t>(scan);
  switch (scan) {
    case KEY_SCAN_ESC: return {word(s, 0x1B), word(s, 0x1B), word(s, 0x1B), KEY_WORD_NONE};
    case 0x02: return symbol(s, '1', '!', KEY_WORD_NONE, word(0x78, 0));
    case 0x03: return symbol(s, '2', '@', word(s, 0), word(0x79, 0));
    case 0x04: return symbol(s, '3', '#', KEY_WORD_NONE, word(0x7A, 0));
    case 0x05: return symbol(s, '4', '$', KEY_WORD_NONE, word(0x7B, 0));
    case 0x06: return symbol(s, '5', '%', KEY_WORD_NONE, word(0x7C, 0));
    case 0x07: return symbol(s, '6', '^', word(s, 0x1E), word(0x7D, 0));
    case 0x08: return symbol(s, '7', '&', KEY_WORD_NONE, word(0x7E, 0));
    case 0x09: return symbol(s, '8', '*', KEY_WORD_NONE, word(0x7F, 0));
    case 0x0A: return symbol(s, '9', '(', KEY_WORD_NONE, word(0x80, 0));
    case 0x0B: return symbol(s, '0', ')', KEY_WORD_NONE, word(0x81, 0));
    case 0x0C: return symbol(s, '-', '_', word(s, 0x1F), word(0x82, 0));
    case 0x0D: return symbol(s, '=', '+', KEY_WORD_NONE, word(0x83, 0));
    case KEY_SCAN_BACKSPACE: return {word(s, 0x08), word(s, 0x08), word(s, 0x7F), KEY_WORD_NONE};
    case KEY_SCAN_TAB: return {word(s, 0x09), word(s, 0), KEY_WORD_NONE, KEY_WORD_NONE};
    case 0x10: return letter(s, 'q');
    case 0x11: return letter(s, 'w');
    case 0x12: return letter(s, 'e');
    case 0x13: return letter(s, 'r');
    case 0x14: return letter(s, 't');
    case 0x15: return letter(s, 'y');
    case 0x16: return letter(s, 'u');
    case 0x17: return letter(s, 'i');
    case 0x18: return letter(s, 'o');
    case 0x19: return letter(s, 'p');
    case 0x1A: return symbol(s, '[', '{', word(s, 0x1B));
    case 0x1B: return symbol(s, ']', '}', word(s, 0x1D));
    case KEY_SCAN_ENTER: return {word(s, 0x0D), word(s, 0x0D), word(s, 0x0A), KEY_WORD_NONE};
    case 0x1E: return letter(s, 'a');
    case 0x1F: return letter(s, 's');
    case 0x20: return letter(s, 'd');
    case 0x21: return letter(s, 'f');
    case 0x22: return letter(s, 'g');
    case 0x23: return letter(s, 'h');
    case 0x24: return letter(s, 'j');
    case 0x25: return letter(s, 'k');
    case 0x26: return letter(s, 'l');
    case 0x27: return symbol(s, ';', ':');
    case 0x28: return symbol(s, '\'', '"');
    case 0x29: return symbol(s, '`', '~');
    case 0x2B: return symbol(s, '\\', '|', word(s, 0x1C));
    case 0x2C: return letter(s, 'z');
    case 0x2D: return letter(s, 'x');
    case 0x2E: return letter(s, 'c');
    case 0x2F: return letter(s, 'v');
    case 0x30: return letter(s, 'b');
    case 0x31: return letter(s, 'n');
    case 0x32: return letter(s, 'm');
    case 0x33: return symbol(s, ',', '<');
    case 0x34: return symbol(s, '.', '>');
    case 0x35: return symbol(s, '/', '?');
    case KEY_SCAN_SPACE: return {word(s, ' '), word(s, ' '), word(s, ' '), word(s, ' ')};
    case KEY_SCAN_HOME: return cursor_key(s, word(0x77, 0));
    case KEY_SCAN_UP: return cursor_key(s);
    case KEY_SCAN_PGUP: return cursor_key(s, word(0x84, 0));
    case KEY_SCAN_LEFT: return cursor_key(s, word(0x73, 0));
    case KEY_SCAN_RIGHT: return cursor_key(s, word(0x74, 0));
    case KEY_SCAN_END: return cursor_key(s, word(0x75, 0));
    case KEY_SCAN_DOWN: return cursor_key(s);
    case KEY_SCAN_PGDN: return cursor_key(s, word(0x76, 0));
    case KEY_SCAN_INS: return cursor_key(s);
    case KEY_SCAN_DEL: return cursor_key(s);
    default:
      if (scan >= KEY_SCAN_F1 && scan <= KEY_SCAN_F10) return function_key(scan - KEY_SCAN_F1);
      return {KEY_WORD_NONE, KEY_WORD_NONE, KEY_WORD_NONE, KEY_WORD_NONE};
  }
}

namespace {
struct FormsTable {
  KeyForms by_scan[SCAN_CODES];
};
}  // namespace

static constexpr FormsTable make_table() {
  FormsTable t{};
  for (int scan = 0; scan < SCAN_CODES; ++scan) t.by_scan[scan] = make_forms(scan);
  return t;
}

static constexpr FormsTable forms = make_table();

namespace {
struct NamedKey {
  const char* name;
  uint8_t scan;
};
}  // namespace

static constexpr NamedKey named_keys[] = {
    {"Enter", KEY_SCAN_ENTER},
    {"Esc", KEY_SCAN_ESC},
    {"Backspace", KEY_SCAN_BACKSPACE},
    {"Tab", KEY_SCAN_TAB},
    {"Space", KEY_SCAN_SPACE},
    {"Up", KEY_SCAN_UP},
    {"Down", KEY_SCAN_DOWN},
    {"Left", KEY_SCAN_LEFT},
    {"Right", KEY_SCAN_RIGHT},
    {"Home", KEY_SCAN_HOME},
    {"End", KEY_SCAN_END},
    {"PgUp", KEY_SCAN_PGUP},
    {"PgDn", KEY_SCAN_PGDN},
    {"Ins", KEY_SCAN_INS},
    {"Del", KEY_SCAN_DEL},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", KEY_SCAN_F10},
};

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

static constexpr char FIRST_PRINTABLE = 0x20;
static constexpr char LAST_PRINTABLE = 0x7E;

uint16_t key_word(uint8_t scan, uint8_t shift_bits) {
  if (scan >= SCAN_CODES) return KEY_WORD_NONE;
  const KeyForms& f = forms.by_scan[scan];
  if (shift_bits & KBD_ALT) return f.alt;
  if (shift_bits & KBD_CTRL) return f.ctrl;
  if (shift_bits & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT)) return f.shift;
  return f.plain;
}

bool key_scan_for_char(char c, uint8_t& scan, bool& shifted) {
  if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) return false;
  const auto character = static_cast<uint8_t>(c);
  for (int s = 0; s < SCAN_CODES; ++s) {
    const KeyForms& f = forms.by_scan[s];
    if (f.plain != KEY_WORD_NONE && (f.plain & 0xFF) == character) {
      scan = static_cast<uint8_t>(s);
      shifted = false;
      return true;
    }
    if (f.shift != KEY_WORD_NONE && (f.shift & 0xFF) == character) {
      scan = static_cast<uint8_t>(s);
      shifted = true;
      return true;
    }
  }
  return false;
}

uint8_t key_scan_by_name(const char* name) {
  for (const NamedKey& k : named_keys) {
    if (same_name(k.name, name)) return k.scan;
  }
  return 0;
}
