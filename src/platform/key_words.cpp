// The US keyboard's BIOS key words by scan code, with the forms the BIOS
// stores under Shift, Ctrl and Alt, the scan code of each key's place (by its
// USB usage and by the browser's name), and the names of the keys without a
// character. Owns only constant tables.
#include "platform/key_words.h"

#include <cstring>

#include "platform/keyboard.h"

namespace {
// Builds the keyboard tables at compile time and answers lookups from them, so nothing here
// changes at run time. A host turns a physical key, a browser key name or a typed name into a scan
// code with one of the key_scan functions, then passes that code and the shift bits to key_word,
// which picks one of the four words held for it. The reverse search, from a character to its key,
// reads the same forms, so both directions agree. Zero means no result throughout: no key word, or
// no scan code.
struct KeyForms {
  uint16_t plain, shift, ctrl, alt;
};
}  // namespace

// Packs the scan code into the high byte: scan 0x1E with 'a' (0x61) gives 0x1E61. The shift is
// done in int, so the high bits of scan are not lost.
static constexpr uint16_t word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}

// Keeping the low five bits drops the bits that tell upper from lower case, so 'a' (0x61) and 'A'
// (0x41) both give 0x01, and 'z' gives 0x1A.
static constexpr uint8_t ctrl_of(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

// A letter key: upper case with Shift, the control code with Ctrl, no
// character with Alt.
static constexpr KeyForms letter(uint8_t scan, char lower) {
  // Holds only for 'a' to 'z', so callers must pass a lower-case letter; 'q' becomes 'Q'.
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return {word(scan, static_cast<uint8_t>(lower)), word(scan, static_cast<uint8_t>(upper)),
          word(scan, ctrl_of(lower)), word(scan, 0)};
}

// A key of the top row or the punctuation: Ctrl and Alt forms as given.
static constexpr KeyForms symbol(uint8_t scan, char plain, char shifted,
                                 uint16_t ctrl = KEY_WORD_NONE, uint16_t alt = KEY_WORD_NONE) {
  // An omitted ctrl or alt leaves KEY_WORD_NONE, so that combination yields no key at all. This
  // differs from word(s, 0), which is a real key word whose character is 0.
  return {word(scan, static_cast<uint8_t>(plain)), word(scan, static_cast<uint8_t>(shifted)), ctrl,
          alt};
}

// A function key: each form has a scan code of its own and no character.
static constexpr KeyForms function_key(int index) {
  // The index runs from 0 to 9, so each form covers ten consecutive codes. F10, index 9, gives
  // 0x4400 plain, 0x5D00 with Shift, 0x6700 with Ctrl and 0x7100 with Alt.
  return {word(static_cast<uint8_t>(0x3B + index), 0), word(static_cast<uint8_t>(0x54 + index), 0),
          word(static_cast<uint8_t>(0x5E + index), 0), word(static_cast<uint8_t>(0x68 + index), 0)};
}

// A grey cursor key: Shift gives the plain word, Ctrl a word of its own for
// some of them, Alt nothing.
static constexpr KeyForms cursor_key(uint8_t scan, uint16_t ctrl = KEY_WORD_NONE) {
  return {word(scan, 0), word(scan, 0), ctrl, KEY_WORD_NONE};
}

// One more than the highest scan code that has forms, so the table can be indexed by scan code
// directly: 0x53 + 1 makes 84 entries.
static constexpr int SCAN_CODES = KEY_SCAN_DEL + 1;

// Each case passes its own scan code on as s, so the high byte follows the table index except
// where a form names another code. make_table calls this for every index, hence the default for
// codes without a key here.
static constexpr KeyForms make_forms(int scan) {
  const uint8_t s = static_cast<uint8_t>(scan);
  switch (scan) {
    case KEY_SCAN_ESC: return {word(s, 0x1B), word(s, 0x1B), word(s, 0x1B), KEY_WORD_NONE};
    // Along the top row the Alt forms use scan codes of their own, each the key's code plus 0x76:
    // 0x02 gives 0x78 here, and 0x0D gives 0x83 for '='.
    case 0x02: return symbol(s, '1', '!', KEY_WORD_NONE, word(0x78, 0));
    // Ctrl+2 gives 0x0300, a stored word with character 0, and so not the same as KEY_WORD_NONE.
    case 0x03: return symbol(s, '2', '@', word(s, 0), word(0x79, 0));
    case 0x04: return symbol(s, '3', '#', KEY_WORD_NONE, word(0x7A, 0));
    case 0x05: return symbol(s, '4', '$', KEY_WORD_NONE, word(0x7B, 0));
    case 0x06: return symbol(s, '5', '%', KEY_WORD_NONE, word(0x7C, 0));
    // The control character is the shifted one cut to five bits: '^' (0x5E) gives 0x1E. The minus
    // key does the same with '_' (0x5F), giving 0x1F.
    case 0x07: return symbol(s, '6', '^', word(s, 0x1E), word(0x7D, 0));
    case 0x08: return symbol(s, '7', '&', KEY_WORD_NONE, word(0x7E, 0));
    case 0x09: return symbol(s, '8', '*', KEY_WORD_NONE, word(0x7F, 0));
    case 0x0A: return symbol(s, '9', '(', KEY_WORD_NONE, word(0x80, 0));
    case 0x0B: return symbol(s, '0', ')', KEY_WORD_NONE, word(0x81, 0));
    case 0x0C: return symbol(s, '-', '_', word(s, 0x1F), word(0x82, 0));
    case 0x0D: return symbol(s, '=', '+', KEY_WORD_NONE, word(0x83, 0));
    case KEY_SCAN_BACKSPACE: return {word(s, 0x08), word(s, 0x08), word(s, 0x7F), KEY_WORD_NONE};
    // Shift+Tab keeps the scan code but has character 0, so a reader tells it from Tab by the
    // whole word, 0x0F00 against 0x0F09.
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
    // Ctrl+[ has character 0x1B, the same as Esc; only the scan code in the high byte tells them
    // apart.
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
    // Space gives 0x3920 in all four forms, so no shift state changes it.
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
      // The function keys are taken as a range, which relies on their scan codes being
      // consecutive. The test also keeps the index given to function_key within 0 to 9.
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
  // The braces zero the table, as a constant expression needs before C++20; the loop then fills
  // every entry, those without a key included.
  FormsTable t{};
  for (int scan = 0; scan < SCAN_CODES; ++scan) t.by_scan[scan] = make_forms(scan);
  return t;
}

// Being constexpr, the table is complete before any code runs, so even a static initializer
// elsewhere may call key_word.
static constexpr FormsTable forms = make_table();

namespace {
struct NamedKey {
  const char* name;
  uint8_t scan;
};
}  // namespace

// These spellings are separate from the browser's names in key_places: "Esc" and "PgUp" here are
// "Escape" and "PageUp" there. key_scan_by_name searches them without regard to case.
static constexpr NamedKey named_keys[] = {
    {"Enter", KEY_SCAN_ENTER}, {"Esc", KEY_SCAN_ESC},     {"Backspace", KEY_SCAN_BACKSPACE},
    {"Tab", KEY_SCAN_TAB},     {"Space", KEY_SCAN_SPACE}, {"Up", KEY_SCAN_UP},
    {"Down", KEY_SCAN_DOWN},   {"Left", KEY_SCAN_LEFT},   {"Right", KEY_SCAN_RIGHT},
    {"Home", KEY_SCAN_HOME},   {"End", KEY_SCAN_END},     {"PgUp", KEY_SCAN_PGUP},
    {"PgDn", KEY_SCAN_PGDN},   {"Ins", KEY_SCAN_INS},     {"Del", KEY_SCAN_DEL},
    {"F1", KEY_SCAN_F1},       {"F2", KEY_SCAN_F1 + 1},   {"F3", KEY_SCAN_F1 + 2},
    {"F4", KEY_SCAN_F1 + 3},   {"F5", KEY_SCAN_F1 + 4},   {"F6", KEY_SCAN_F1 + 5},
    {"F7", KEY_SCAN_F1 + 6},   {"F8", KEY_SCAN_F1 + 7},   {"F9", KEY_SCAN_F1 + 8},
    {"F10", KEY_SCAN_F10},
};

namespace {
// A key's place on a US keyboard, the one table of scan codes by place.
struct KeyPlace {
  uint16_t usage;    // USB HID usage, keyboard page
  const char* code;  // KeyboardEvent.code
  uint8_t scan;      // scan code set 1
};
}  // namespace

// Usages must be unique, since a later row would overwrite an earlier one in the usage table. Scan
// codes may repeat, as with Numpad7 and Home, so a scan code does not lead back to a single place.
static constexpr KeyPlace key_places[] = {
    {0x04, "KeyA", 0x1E},
    {0x05, "KeyB", 0x30},
    {0x06, "KeyC", 0x2E},
    {0x07, "KeyD", 0x20},
    {0x08, "KeyE", 0x12},
    {0x09, "KeyF", 0x21},
    {0x0A, "KeyG", 0x22},
    {0x0B, "KeyH", 0x23},
    {0x0C, "KeyI", 0x17},
    {0x0D, "KeyJ", 0x24},
    {0x0E, "KeyK", 0x25},
    {0x0F, "KeyL", 0x26},
    {0x10, "KeyM", 0x32},
    {0x11, "KeyN", 0x31},
    {0x12, "KeyO", 0x18},
    {0x13, "KeyP", 0x19},
    {0x14, "KeyQ", 0x10},
    {0x15, "KeyR", 0x13},
    {0x16, "KeyS", 0x1F},
    {0x17, "KeyT", 0x14},
    {0x18, "KeyU", 0x16},
    {0x19, "KeyV", 0x2F},
    {0x1A, "KeyW", 0x11},
    {0x1B, "KeyX", 0x2D},
    {0x1C, "KeyY", 0x15},
    {0x1D, "KeyZ", 0x2C},
    {0x1E, "Digit1", 0x02},
    {0x1F, "Digit2", 0x03},
    {0x20, "Digit3", 0x04},
    {0x21, "Digit4", 0x05},
    {0x22, "Digit5", 0x06},
    {0x23, "Digit6", 0x07},
    {0x24, "Digit7", 0x08},
    {0x25, "Digit8", 0x09},
    {0x26, "Digit9", 0x0A},
    {0x27, "Digit0", 0x0B},
    {0x28, "Enter", KEY_SCAN_ENTER},
    {0x29, "Escape", KEY_SCAN_ESC},
    {0x2A, "Backspace", KEY_SCAN_BACKSPACE},
    {0x2B, "Tab", KEY_SCAN_TAB},
    {0x2C, "Space", KEY_SCAN_SPACE},
    {0x2D, "Minus", 0x0C},
    {0x2E, "Equal", 0x0D},
    {0x2F, "BracketLeft", 0x1A},
    {0x30, "BracketRight", 0x1B},
    {0x31, "Backslash", 0x2B},
    {0x32, "IntlHash", 0x2B},  // beside Enter on ISO keyboards, where US has the backslash
    {0x33, "Semicolon", 0x27},
    {0x34, "Quote", 0x28},
    {0x35, "Backquote", 0x29},
    {0x36, "Comma", 0x33},
    {0x37, "Period", 0x34},
    {0x38, "Slash", 0x35},
    {0x3A, "F1", KEY_SCAN_F1},
    {0x3B, "F2", KEY_SCAN_F1 + 1},
    {0x3C, "F3", KEY_SCAN_F1 + 2},
    {0x3D, "F4", KEY_SCAN_F1 + 3},
    {0x3E, "F5", KEY_SCAN_F1 + 4},
    {0x3F, "F6", KEY_SCAN_F1 + 5},
    {0x40, "F7", KEY_SCAN_F1 + 6},
    {0x41, "F8", KEY_SCAN_F1 + 7},
    {0x42, "F9", KEY_SCAN_F1 + 8},
    {0x43, "F10", KEY_SCAN_F10},
    {0x49, "Insert", KEY_SCAN_INS},
    {0x4A, "Home", KEY_SCAN_HOME},
    {0x4B, "PageUp", KEY_SCAN_PGUP},
    {0x4C, "Delete", KEY_SCAN_DEL},
    {0x4D, "End", KEY_SCAN_END},
    {0x4E, "PageDown", KEY_SCAN_PGDN},
    {0x4F, "ArrowRight", KEY_SCAN_RIGHT},
    {0x50, "ArrowLeft", KEY_SCAN_LEFT},
    {0x51, "ArrowDown", KEY_SCAN_DOWN},
    {0x52, "ArrowUp", KEY_SCAN_UP},
    {0x54, "NumpadDivide", 0x35},  // the slash's code
    {0x55, "NumpadMultiply", 0x37},
    {0x56, "NumpadSubtract", 0x4A},
    {0x57, "NumpadAdd", 0x4E},
    {0x58, "NumpadEnter", KEY_SCAN_ENTER},
    {0x59, "Numpad1", KEY_SCAN_END},
    {0x5A, "Numpad2", KEY_SCAN_DOWN},
    {0x5B, "Numpad3", KEY_SCAN_PGDN},
    {0x5C, "Numpad4", KEY_SCAN_LEFT},
    {0x5D, "Numpad5", 0x4C},
    {0x5E, "Numpad6", KEY_SCAN_RIGHT},
    {0x5F, "Numpad7", KEY_SCAN_HOME},
    {0x60, "Numpad8", KEY_SCAN_UP},
    {0x61, "Numpad9", KEY_SCAN_PGUP},
    {0x62, "Numpad0", KEY_SCAN_INS},
    {0x63, "NumpadDecimal", KEY_SCAN_DEL},
    {0x64, "IntlBackslash", 0x56},  // the extra key left of Z on ISO keyboards
};

// One past the highest usage in key_places, 0x64. A row with a higher usage needs this raised too;
// otherwise the write in make_usage_table is out of bounds and the constant fails to compile.
static constexpr uint16_t USAGES = 0x65;

namespace {
struct UsageTable {
  uint8_t scan[USAGES];
};
}  // namespace

static constexpr UsageTable make_usage_table() {
  UsageTable t{};
  // Usages without a row, such as 0x39, keep the zero from the initialization, which callers read
  // as no key.
  for (const KeyPlace& p : key_places) t.scan[p.usage] = p.scan;
  return t;
}

static constexpr UsageTable scan_by_usage = make_usage_table();

// Converts ASCII letters only and ignores the locale, so names compare alike on every system.
static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  // The loop stops at the end of the shorter name, so this is true only if both ended together:
  // "F1" against "F10" compares the terminator with '0' and fails.
  return *a == *b;
}

static constexpr char FIRST_PRINTABLE = 0x20;
static constexpr char LAST_PRINTABLE = 0x7E;

uint16_t key_word(uint8_t scan, uint8_t shift_bits) {
  // Guards the index: 0x56, the code of IntlBackslash, lies past the last entry and gives no word.
  if (scan >= SCAN_CODES) return KEY_WORD_NONE;
  const KeyForms& f = forms.by_scan[scan];
  // The order of the tests sets the priority, so extra modifiers are ignored: Alt+Shift+1 gives
  // 0x7800, the same as Alt+1.
  if (shift_bits & KBD_ALT) return f.alt;
  if (shift_bits & KBD_CTRL) return f.ctrl;
  if (shift_bits & (KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT)) return f.shift;
  return f.plain;
}

bool key_scan_for_char(char c, uint8_t& scan, bool& shifted) {
  // Rejects bytes above 0x7E whether char is signed or not, since they come out either negative or
  // too large. It also rules out 0, which would otherwise match the character byte of the function
  // and cursor keys.
  if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) return false;
  const auto character = static_cast<uint8_t>(c);
  for (int s = 0; s < SCAN_CODES; ++s) {
    const KeyForms& f = forms.by_scan[s];
    // The plain form is tried before the shifted one, so a space, which is in both, reports no
    // Shift. 'A' fails here at scan 0x1E, where plain is 'a', and matches the shifted form below.
    // The output arguments are set only on a match.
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

// The bound is checked before the table is read, so any 16-bit usage may be passed.
uint8_t key_scan_by_usage(uint16_t usage) { return usage < USAGES ? scan_by_usage.scan[usage] : 0; }

uint8_t key_scan_by_code(const char* code) {
  for (const KeyPlace& p : key_places) {
    // The match is exact and case-sensitive, unlike key_scan_by_name: "KeyA" is found and "keya"
    // gives 0. The argument must be a valid string, not null.
    if (std::strcmp(p.code, code) == 0) return p.scan;
  }
  return 0;
}

uint8_t key_scan_by_name(const char* name) {
  for (const NamedKey& k : named_keys) {
    if (same_name(k.name, name)) return k.scan;
  }
  return 0;
}
