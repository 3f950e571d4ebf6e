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
// With the extras' absolute pointing: the pointer moved to another pixel
// (events.pointer_x, pointer_y). A step of nothing, so loops that only step
// the cursor or a highlight move nothing by it.
inline constexpr InputCode MOTION_POINTER = MOTION_MARKERS;
// With the extras, Ctrl+Z and Ctrl+Y give their control codes, which the
// editor's menus and Dot mode read as U and Y.
inline constexpr InputCode KEY_CTRL_Y = 0x19;
inline constexpr InputCode KEY_CTRL_Z = 0x1A;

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
  // Set when this poll's Enter or Esc came from a mouse button going down.
  uint16_t mouse_press = 0;
  // Absolute pointing (extras): the pointer's pixel at this poll, and the
  // pixel last reported by MOTION_POINTER (the pointer at the mouse's set-up
  // until the first poll that reads it).
  int16_t pointer_x = 0;
  int16_t pointer_y = 0;
  int16_t reported_x = 0;
  int16_t reported_y = 0;
  uint16_t pointer_known = 0;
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
// upper_case, and Ctrl+Z and Ctrl+Y as the undo and redo letters U and Y.
inline InputCode command_letter(InputCode code) {
  if (code == KEY_CTRL_Z) return 'U';
  if (code == KEY_CTRL_Y) return 'Y';
  return upper_case(code);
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
