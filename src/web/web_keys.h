// The browser's key events as BIOS key words: KeyboardEvent.code names the key
// by its place on a US keyboard, KeyboardEvent.key the character it typed.
#pragma once
#include <cstdint>

// What a key event carries besides the BIOS shift bits (platform/keyboard.h).
inline constexpr uint8_t WEB_KEY_LEFT_ALT =
    0x01;  // the Alt held is the left one; the right is AltGr

// The key word for a key going down: code is the event's code ("KeyA",
// "ArrowUp", "Numpad7"), key its key when that is a single character (else
// empty), in UTF-8. A printable key without Ctrl or the left Alt types the character it
// shows, so that other layouts type what their keys say; with them, letters
// follow the layout's letters and other keys their US place. KEY_WORD_NONE
// for keys and combinations the BIOS stores nothing for.
uint16_t web_key_word(const char* code, const char* key, uint8_t shift_bits, uint8_t flags);
