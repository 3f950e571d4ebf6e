// The key words a PC BIOS gives for a US keyboard (scan code set 1): scan code
// in the high byte, character in the low byte, with the Shift, Ctrl and Alt
// forms of each key. Hosts turn what the user presses into these.
#pragma once
#include <cstdint>

inline constexpr uint16_t KEY_WORD_NONE = 0;  // the BIOS stores nothing for the combination

// Scan codes of the keys that have a name rather than a character.
inline constexpr uint8_t KEY_SCAN_ESC = 0x01;
inline constexpr uint8_t KEY_SCAN_BACKSPACE = 0x0E;
inline constexpr uint8_t KEY_SCAN_TAB = 0x0F;
inline constexpr uint8_t KEY_SCAN_ENTER = 0x1C;
inline constexpr uint8_t KEY_SCAN_SPACE = 0x39;
inline constexpr uint8_t KEY_SCAN_F1 = 0x3B;  // F1 to F10 follow one another
inline constexpr uint8_t KEY_SCAN_F10 = 0x44;
inline constexpr uint8_t KEY_SCAN_HOME = 0x47;
inline constexpr uint8_t KEY_SCAN_UP = 0x48;
inline constexpr uint8_t KEY_SCAN_PGUP = 0x49;
inline constexpr uint8_t KEY_SCAN_LEFT = 0x4B;
inline constexpr uint8_t KEY_SCAN_RIGHT = 0x4D;
inline constexpr uint8_t KEY_SCAN_END = 0x4F;
inline constexpr uint8_t KEY_SCAN_DOWN = 0x50;
inline constexpr uint8_t KEY_SCAN_PGDN = 0x51;
inline constexpr uint8_t KEY_SCAN_INS = 0x52;
inline constexpr uint8_t KEY_SCAN_DEL = 0x53;

// The word of the key with these shift-state bits (keyboard.h), as the BIOS
// picks it: the Alt form when Alt is held, else Ctrl, else Shift, else plain.
// The cursor keys are the grey ones, which Shift leaves alone.
uint16_t key_word(uint8_t scan, uint8_t shift_bits);

// The key that types c (printable ASCII, 0x20 to 0x7E), and whether Shift is
// needed for it. False for any other character.
bool key_scan_for_char(char c, uint8_t& scan, bool& shifted);

// The set 1 scan code of the key at a place of a US keyboard, named by its
// USB HID usage (keyboard page; SDL's scan codes are these) or by its name in
// the browser's KeyboardEvent.code ("KeyA", "Digit1", "ArrowUp", "Numpad7").
// The keypad's digits and point share the codes of their cursor keys, as a PC
// keyboard's do. 0 for keys the BIOS gives no key word for.
uint8_t key_scan_by_usage(uint16_t usage);
uint8_t key_scan_by_code(const char* code);

// A named key, "Enter", "Esc", "Backspace", "Tab", "Space", "Up", "Down",
// "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1" to "F10",
// in any case; 0 when the name is none of them.
uint8_t key_scan_by_name(const char* name);
