// Input events: one poll of keyboard and mouse yields one InputCode; the key
// queue in front of all sources, key macros, the escape burst and the modifiers.
#pragma once
#include <cstdint>

using InputCode = uint16_t;

inline constexpr InputCode KEY_BACKSPACE = 8;
inline constexpr InputCode KEY_ENTER = 13;
inline constexpr InputCode KEY_ESC = 27;
inline constexpr InputCode MACRO_WAIT_CODE = 6;
inline constexpr InputCode MOTION_MARKERS = 0x8080;  // bits 15 and 7 of a motion code
inline constexpr InputCode MOTION_UP = 0x80FF;
inline constexpr InputCode MOTION_DOWN = 0x8081;
inline constexpr InputCode MOTION_LEFT = 0xFF80;
inline constexpr InputCode MOTION_RIGHT = 0x8180;

inline constexpr int KEY_QUEUE_SLOTS = 64;
inline constexpr int MACRO_COUNT = 36;
inline constexpr int MACRO_BYTES = 16;

// The module's state: the modifiers of the last poll, the macros and the key
// queue in front of all sources.
struct EventsState {
  uint16_t shift_down = 0;
  uint16_t right_shift_down = 0;
  uint16_t ctrl_down = 0;
  uint16_t left_down = 0;
  uint16_t right_down = 0;
  // Set when the last poll's motion code came from an arrow key, not the mouse.
  uint16_t arrow_key = 0;
  uint16_t macros_enabled = 0;
  uint16_t macro_wait = 0;
  uint8_t macro_table[MACRO_COUNT][MACRO_BYTES] = {};
  uint16_t key_queue[KEY_QUEUE_SLOTS] = {};
  uint16_t queue_read = 0;
  uint16_t queue_write = 0;
  uint16_t prev_left = 0;  // the buttons at the last poll, for their presses
  uint16_t prev_right = 0;
};
extern EventsState events;

InputCode get_input();  // one poll; never waits
// A motion code has both marker bits set; decode_motion splits its step.
inline bool is_motion(InputCode code) { return (code & MOTION_MARKERS) == MOTION_MARKERS; }
void decode_motion(InputCode code, int16_t& dx, int16_t& dy);
// Letters a to z become A to Z; every other code, motion codes too, stays.
inline InputCode upper_case(InputCode code) {
  return (code >= 'a' && code <= 'z') ? static_cast<InputCode>(code - ('a' - 'A')) : code;
}
void queue_push(InputCode code);  // dropped when the queue is full
void macro_clear_all();
int16_t macro_define(int16_t index, const char* text);  // 1 when stored whole
void macro_enable(uint16_t on);                         // on also empties the queue and ends a wait
void macro_expand(int16_t index);

// The three BIOS keyboard services.
int16_t kbd_hit();
uint16_t kbd_read();
uint8_t kbd_shift_state();

void events_reset_state();  // events = EventsState{}
