// The mouse driver: owns the position in driver units, its range, the mickey
// ratio, the button state and, in absolute mode, the system pointer's place on
// the screen. Hosts report motion in mickeys (or that place) and button
// changes; the program calls interrupt 33h. The driver's cursor is never drawn.
#include "platform/mouse_driver.h"

#include "platform/host.h"

static constexpr uint16_t FN_RESET = 0x0000;
static constexpr uint16_t FN_HIDE_CURSOR = 0x0002;
static constexpr uint16_t FN_STATUS = 0x0003;
static constexpr uint16_t FN_SET_POSITION = 0x0004;
static constexpr uint16_t FN_SET_X_RANGE = 0x0007;
static constexpr uint16_t FN_SET_Y_RANGE = 0x0008;
static constexpr uint16_t FN_SET_RATIO = 0x000F;

static constexpr uint16_t RESET_INSTALLED = 0xFFFF;
static constexpr uint16_t RESET_BUTTON_COUNT = 2;
static constexpr int BUTTON_COUNT = 2;

// What function 0000h sets: the whole 640 x 480 screen, the cursor at its
// centre, and the usual ratios of 8 mickeys per 8 units across, 16 down.
static constexpr int16_t DEFAULT_X_MAX = 639;
static constexpr int16_t DEFAULT_Y_MAX = 479;
static constexpr int16_t DEFAULT_X_RATIO = 8;
static constexpr int16_t DEFAULT_Y_RATIO = 16;
static constexpr int32_t UNITS_PER_RATIO = 8;  // a ratio counts mickeys per 8 units

namespace {
struct Axis {
  int16_t position;
  int16_t min;
  int16_t max;
  int16_t ratio;      // mickeys per 8 units, at least 1
  int64_t remainder;  // eighths of a mickey not yet turned into a unit
};
}  // namespace

static constexpr Axis DEFAULT_X = {(DEFAULT_X_MAX + 1) / 2, 0, DEFAULT_X_MAX, DEFAULT_X_RATIO, 0};
static constexpr Axis DEFAULT_Y = {(DEFAULT_Y_MAX + 1) / 2, 0, DEFAULT_Y_MAX, DEFAULT_Y_RATIO, 0};

namespace {
struct MouseDriver {
  bool installed = true;
  Axis x = DEFAULT_X;
  Axis y = DEFAULT_Y;
  uint16_t buttons = 0;
  // Absolute mode: function 0003h reports the pointer's place on the screen,
  // which only the host moves.
  bool absolute = false;
  // Absolute mode: buttons that went down since the last function 0003h,
  // reported down once even when they came up again before it.
  uint16_t pressed = 0;
  int16_t pointer_x = (DEFAULT_X_MAX + 1) / 2;
  int16_t pointer_y = (DEFAULT_Y_MAX + 1) / 2;
};
}  // namespace

static MouseDriver driver;

static int16_t clamp(int64_t v, int16_t lo, int16_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int16_t>(v);
}

static void set_range(Axis& a, uint16_t first, uint16_t second) {
  int16_t lo = static_cast<int16_t>(first);
  int16_t hi = static_cast<int16_t>(second);
  if (lo > hi) {
    const int16_t t = lo;
    lo = hi;
    hi = t;
  }
  a.min = lo;
  a.max = hi;
  a.position = clamp(a.position, lo, hi);
}

// A ratio below 1 would divide by zero; the driver keeps the old one.
static void set_ratio(Axis& a, uint16_t value) {
  const int16_t ratio = static_cast<int16_t>(value);
  if (ratio >= 1) a.ratio = ratio;
}

static void move(Axis& a, int32_t mickeys) {
  const int64_t eighths = a.remainder + int64_t{mickeys} * UNITS_PER_RATIO;
  const int64_t units = eighths / a.ratio;
  a.remainder = eighths % a.ratio;
  a.position = clamp(a.position + units, a.min, a.max);
}

// The position follows the pointer, kept in the range as motion is.
static void follow_pointer() {
  driver.x.position = clamp(driver.pointer_x, driver.x.min, driver.x.max);
  driver.y.position = clamp(driver.pointer_y, driver.y.min, driver.y.max);
  driver.x.remainder = 0;
  driver.y.remainder = 0;
}

void mouse_driver_int33(MouseRegs& regs) {
  // Without a driver the interrupt vector points at a bare return: only the
  // reset call, whose AX stays 0, tells the program so.
  if (!driver.installed) {
    if (regs.ax == FN_RESET) regs.ax = 0;
    return;
  }
  switch (regs.ax) {
    case FN_RESET:
      driver.x = DEFAULT_X;
      driver.y = DEFAULT_Y;
      regs.ax = RESET_INSTALLED;
      regs.bx = RESET_BUTTON_COUNT;
      break;
    case FN_HIDE_CURSOR: break;  // the cursor is never drawn, so there is nothing to hide
    case FN_STATUS:
      host_input_read();
      if (driver.absolute) follow_pointer();
      regs.bx = driver.absolute ? (driver.buttons | driver.pressed) : driver.buttons;
      driver.pressed = 0;
      regs.cx = static_cast<uint16_t>(driver.x.position);
      regs.dx = static_cast<uint16_t>(driver.y.position);
      break;
    case FN_SET_POSITION:
      // In absolute mode the position is where the user holds the pointer.
      if (driver.absolute) break;
      driver.x.position = clamp(static_cast<int16_t>(regs.cx), driver.x.min, driver.x.max);
      driver.y.position = clamp(static_cast<int16_t>(regs.dx), driver.y.min, driver.y.max);
      break;
    case FN_SET_X_RANGE: set_range(driver.x, regs.cx, regs.dx); break;
    case FN_SET_Y_RANGE: set_range(driver.y, regs.cx, regs.dx); break;
    case FN_SET_RATIO:
      set_ratio(driver.x, regs.cx);
      set_ratio(driver.y, regs.dx);
      break;
    default: break;  // functions the program does not use leave the registers alone
  }
}

void mouse_driver_install(bool on) { driver.installed = on; }

void mouse_driver_set_absolute(bool on) { driver.absolute = on; }

bool mouse_driver_absolute() { return driver.absolute; }

void mouse_driver_motion(int32_t mickeys_x, int32_t mickeys_y) {
  if (driver.absolute) return;
  move(driver.x, mickeys_x);
  move(driver.y, mickeys_y);
}

void mouse_driver_point(int16_t x, int16_t y) {
  driver.pointer_x = clamp(x, 0, DEFAULT_X_MAX);
  driver.pointer_y = clamp(y, 0, DEFAULT_Y_MAX);
}

void mouse_driver_button(int button, bool down) {
  if (button < 0 || button >= BUTTON_COUNT) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  driver.buttons = down ? (driver.buttons | bit) : (driver.buttons & ~bit);
  // A click quicker than the program's polls still reaches it as a press.
  if (down && driver.absolute) driver.pressed |= bit;
}

void mouse_driver_reset() { driver = MouseDriver{}; }

void mouse_driver_position(int16_t& x, int16_t& y) {
  if (driver.absolute) follow_pointer();
  x = driver.x.position;
  y = driver.y.position;
}
