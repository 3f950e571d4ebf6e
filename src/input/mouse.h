// The mouse driver calls, the mouse speed, and the crosshair pointer sprite
// that marks the editing cursor (drawn with XOR, so nothing is saved under it).
#pragma once
#include <cstdint>

inline constexpr int16_t MOUSE_CENTRE_X = 296;
inline constexpr int16_t MOUSE_CENTRE_Y = 96;
inline constexpr int16_t MOUSE_SPEED_MIN = 4;
inline constexpr int16_t MOUSE_SPEED_MAX = 32;

inline constexpr int16_t MOUSE_SPEED_START = 8;

struct MouseState {
  uint16_t mouse_present = 0;
  int16_t mouse_speed = MOUSE_SPEED_START;  // changed only through set_mouse_speed
  int16_t pointer_x = 0;  // the sprite's top left corner: the pointer position - 7
  int16_t pointer_y = 0;
  uint16_t pointer_shown = 0;
  // With the extras the driver reports the system pointer's pixel on the
  // whole screen, and get_input points instead of stepping.
  uint16_t mouse_absolute = 0;
  int16_t start_x = 0;  // where the pointer stood when the mouse was set up
  int16_t start_y = 0;
};
extern MouseState mouse;
extern const uint8_t pointer_sprite[4 + 16 * 2];

// Driver calls (interrupt 33h).
int16_t mouse_reset();
void mouse_hide_driver();
void mouse_status(uint16_t& left, uint16_t& right, int16_t& x, int16_t& y);
void mouse_set_pos(int16_t x, int16_t y);
void mouse_set_range(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void mouse_set_ratio(int16_t h, int16_t v);

int16_t mouse_init();
void set_mouse_speed(int16_t speed);  // limited to 4..32
void pointer_move(int16_t x, int16_t y);
void pointer_hide();
void pointer_show();
void pointer_get(int16_t& x, int16_t& y);

void mouse_reset_state();  // mouse = MouseState{}
