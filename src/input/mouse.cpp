// The mouse and its pointer: owns the driver state (present, speed) and the
// crosshair sprite drawn with XOR over the editing cursor. Relies on the
// platform's mouse driver (interrupt 33h) and on gr_put_bitmap.
#include "input/mouse.h"

#include "gfx/bitmap.h"
#include "platform/mouse_driver.h"
#include "platform/settings.h"

MouseState mouse;

// Width 16 and height 16, then two bytes per row (rows 0-6, row 7, rows 8-14,
// row 15): a cross of two 15-pixel lines meeting at pixel (7, 7).
const uint8_t pointer_sprite[4 + 16 * 2] = {
    16,   0,    16,   0,    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFE, 0x01, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
};

static constexpr int16_t POINTER_HOT_SPOT = 7;  // pixel (7, 7) of the sprite is the pointer
static constexpr uint16_t POINTER_COLOR = 15;

// Driver function numbers.
static constexpr uint16_t INT33_RESET = 0x0000;
static constexpr uint16_t INT33_HIDE_CURSOR = 0x0002;
static constexpr uint16_t INT33_STATUS = 0x0003;
static constexpr uint16_t INT33_SET_POSITION = 0x0004;
static constexpr uint16_t INT33_SET_X_RANGE = 0x0007;
static constexpr uint16_t INT33_SET_Y_RANGE = 0x0008;
static constexpr uint16_t INT33_SET_RATIO = 0x000F;

// Button bits in BX of function 0003h.
static constexpr uint16_t BUTTON_LEFT_BIT = 0x0001;
static constexpr uint16_t BUTTON_RIGHT_BIT = 0x0002;

// Set-up values: the driver position stays within 0..639 by 0..399 and one
// mickey moves it by one unit.
static constexpr int16_t RANGE_X_MAX = 639;
static constexpr int16_t RANGE_Y_MAX = 399;
static constexpr int16_t SCREEN_Y_MAX = 479;  // absolute pointing covers the whole screen
static constexpr int16_t MICKEYS_PER_8_PIXELS = 8;

static MouseRegs int33(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegs regs{function, 0, cx, dx};
  mouse_driver_int33(regs);
  return regs;
}

int16_t mouse_reset() { return int33(INT33_RESET).ax != 0 ? 1 : 0; }

void mouse_hide_driver() { int33(INT33_HIDE_CURSOR); }

void mouse_status(uint16_t& left, uint16_t& right, int16_t& x, int16_t& y) {
  const MouseRegs regs = int33(INT33_STATUS);
  left = (regs.bx & BUTTON_LEFT_BIT) ? 1 : 0;
  right = (regs.bx & BUTTON_RIGHT_BIT) ? 1 : 0;
  x = static_cast<int16_t>(regs.cx);
  y = static_cast<int16_t>(regs.dx);
}

void mouse_set_pos(int16_t x, int16_t y) {
  int33(INT33_SET_POSITION, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void mouse_set_range(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  int33(INT33_SET_X_RANGE, static_cast<uint16_t>(x0), static_cast<uint16_t>(x1));
  int33(INT33_SET_Y_RANGE, static_cast<uint16_t>(y0), static_cast<uint16_t>(y1));
}

void mouse_set_ratio(int16_t h, int16_t v) {
  int33(INT33_SET_RATIO, static_cast<uint16_t>(h), static_cast<uint16_t>(v));
}

int16_t mouse_init() {
  mouse.mouse_present = 0;
  if (!mouse_reset()) return 0;
  mouse_set_range(0, 0, RANGE_X_MAX, settings.extras ? SCREEN_Y_MAX : RANGE_Y_MAX);
  mouse_hide_driver();
  mouse_set_ratio(MICKEYS_PER_8_PIXELS, MICKEYS_PER_8_PIXELS);
  mouse_set_pos(MOUSE_CENTRE_X, MOUSE_CENTRE_Y);
  mouse.mouse_present = 1;
  mouse.pointer_shown = 0;
  mouse.mouse_absolute = settings.extras;
  if (settings.extras) {
    mouse_driver_set_absolute(true);
    uint16_t left = 0;
    uint16_t right = 0;
    mouse_status(left, right, mouse.start_x, mouse.start_y);
  }
  return 1;
}

void set_mouse_speed(int16_t speed) {
  if (speed < MOUSE_SPEED_MIN)
    mouse.mouse_speed = MOUSE_SPEED_MIN;
  else if (speed > MOUSE_SPEED_MAX)
    mouse.mouse_speed = MOUSE_SPEED_MAX;
  else
    mouse.mouse_speed = speed;
}

// XOR: drawing the sprite a second time at the same corner removes it.
static void draw_sprite(int16_t corner_x, int16_t corner_y) {
  gr_put_bitmap(corner_x, corner_y, pointer_sprite, POINTER_COLOR, GR_XOR);
}

void pointer_move(int16_t x, int16_t y) {
  const int16_t nx = x - POINTER_HOT_SPOT;
  const int16_t ny = y - POINTER_HOT_SPOT;
  if (mouse.pointer_shown && mouse.pointer_x == nx && mouse.pointer_y == ny) return;
  if (mouse.pointer_shown) draw_sprite(mouse.pointer_x, mouse.pointer_y);
  mouse.pointer_x = nx;
  mouse.pointer_y = ny;
  mouse.pointer_shown = 1;
  draw_sprite(nx, ny);
}

void pointer_hide() {
  if (mouse.pointer_shown) draw_sprite(mouse.pointer_x, mouse.pointer_y);
  mouse.pointer_shown = 0;
}

void pointer_show() {
  if (!mouse.pointer_shown) draw_sprite(mouse.pointer_x, mouse.pointer_y);
  mouse.pointer_shown = 1;
}

void pointer_get(int16_t& x, int16_t& y) {
  x = mouse.pointer_x;
  y = mouse.pointer_y;
}

void mouse_reset_state() { mouse = MouseState{}; }
