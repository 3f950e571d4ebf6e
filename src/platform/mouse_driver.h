// The mouse driver, interrupt 33h: position in driver units kept inside its
// range, motion in mickeys scaled by the mickey ratio, two buttons. Its own
// cursor is never drawn.
#pragma once
#include <cstdint>

struct MouseRegs {
  uint16_t ax, bx, cx, dx;
};

// Program side: functions 0000h, 0002h, 0003h, 0004h, 0007h, 0008h, 000Fh.
void mouse_driver_int33(MouseRegs& regs);

// Program side, beyond interrupt 33h: absolute mode (off at start). While on,
// function 0003h reports the system pointer's place on the 640 x 480 screen,
// as the host last gave it (kept in the range of 0007h and 0008h), instead of
// the position that motion moves; motion and function 0004h change nothing,
// and the window host stops capturing the mouse and hides the system pointer
// over the picture. A button that went down and up again between two calls
// of 0003h is reported down at the first of them, so no click is lost.
// Hosts read the mode with mouse_driver_absolute.
void mouse_driver_set_absolute(bool on);
bool mouse_driver_absolute();

// Host side.
void mouse_driver_install(bool installed);  // whether function 0000h finds a driver
void mouse_driver_motion(int32_t mickeys_x, int32_t mickeys_y);
// The system pointer at pixel (x, y) of the screen, kept in 0..639, 0..479;
// function 0003h reports it in absolute mode.
void mouse_driver_point(int16_t x, int16_t y);
void mouse_driver_button(int button, bool down);  // 0 left, 1 right
void mouse_driver_reset();                        // installed, at power-on defaults
void mouse_driver_position(int16_t& x, int16_t& y);
