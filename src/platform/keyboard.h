// The BIOS keyboard, interrupt 16h: a buffer of 15 key words (scan code high,
// character low) and the shift-state byte. Hosts feed it; the program reads it.
#pragma once
#include <cstdint>

inline constexpr int BIOS_KBD_CAPACITY = 15;
inline constexpr uint8_t KBD_RIGHT_SHIFT = 0x01;
inline constexpr uint8_t KBD_LEFT_SHIFT = 0x02;
inline constexpr uint8_t KBD_CTRL = 0x04;
inline constexpr uint8_t KBD_ALT = 0x08;

// Program side: functions 00h, 01h and 02h.
uint16_t bios_kbd_read();        // waits for a key (polling the host) and removes it
bool bios_kbd_available();       // a key is waiting (the zero flag clear)
bool bios_kbd_buffered();        // the same for a host: counts no read of the program's
uint8_t bios_kbd_shift_state();  // the host delivers pending input first

// Host side.
bool bios_kbd_push(uint16_t key_word);  // false when the buffer is full: the key is dropped
void bios_kbd_set_shift(uint8_t bits);
void bios_kbd_reset();

// The keyboard's typematic at its power-on setting: a held key repeats after
// 500 ms, then 10.9 times a second. key_id is the host's name for the physical
// key, so that only its own release stops the repeat; times are the host's
// milliseconds.
void bios_kbd_press(int32_t key_id, uint16_t key_word,
                    uint64_t now_ms);   // stores it and repeats it
void bios_kbd_release(int32_t key_id);  // stops the repeat when that key is the one held
void bios_kbd_stop_repeat();            // no key repeats any more
void bios_kbd_repeat(uint64_t now_ms);  // stores the repeats that fell due
int64_t bios_kbd_next_repeat_ms();      // when the next repeat falls due; -1 when none will
