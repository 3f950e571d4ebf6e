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

// Host side.
void mouse_driver_install(bool installed);  // whether function 0000h finds a driver
void mouse_driver_motion(int32_t mickeys_x, int32_t mickeys_y);
void mouse_driver_button(int button, bool down);  // 0 left, 1 right
void mouse_driver_reset();                        // installed, at power-on defaults
void mouse_driver_position(int16_t& x, int16_t& y);
