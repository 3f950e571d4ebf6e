// The mouse driver: owns the position in driver units, its range, the mickey
// ratio and the button state. Hosts report motion in mickeys and button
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

static bool installed = true;
static Axis axis_x = DEFAULT_X;
static Axis axis_y = DEFAULT_Y;
static uint16_t buttons = 0;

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

void mouse_driver_int33(MouseRegs& regs) {
  // Without a driver the interrupt vector points at a bare return: only the
  // reset call, whose AX stays 0, tells the program so.
  if (!installed) {
    if (regs.ax == FN_RESET) regs.ax = 0;
    return;
  }
  switch (regs.ax) {
    case FN_RESET:
      axis_x = DEFAULT_X;
      axis_y = DEFAULT_Y;
      regs.ax = RESET_INSTALLED;
      regs.bx = RESET_BUTTON_COUNT;
      break;
    case FN_HIDE_CURSOR: break;  // the cursor is never drawn, so there is nothing to hide
    case FN_STATUS:
      host_input_read();
      regs.bx = buttons;
      regs.cx = static_cast<uint16_t>(axis_x.position);
      regs.dx = static_cast<uint16_t>(axis_y.position);
      break;
    case FN_SET_POSITION:
      axis_x.position = clamp(static_cast<int16_t>(regs.cx), axis_x.min, axis_x.max);
      axis_y.position = clamp(static_cast<int16_t>(regs.dx), axis_y.min, axis_y.max);
      break;
    case FN_SET_X_RANGE: set_range(axis_x, regs.cx, regs.dx); break;
    case FN_SET_Y_RANGE: set_range(axis_y, regs.cx, regs.dx); break;
    case FN_SET_RATIO:
      set_ratio(axis_x, regs.cx);
      set_ratio(axis_y, regs.dx);
      break;
    default: break;  // functions the program does not use leave the registers alone
  }
}

void mouse_driver_install(bool on) { installed = on; }

void mouse_driver_motion(int32_t mickeys_x, int32_t mickeys_y) {
  move(axis_x, mickeys_x);
  move(axis_y, mickeys_y);
}

void mouse_driver_button(int button, bool down) {
  if (button < 0 || button >= BUTTON_COUNT) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  buttons = down ? (buttons | bit) : (buttons & ~bit);
}

void mouse_driver_reset() {
  installed = true;
  axis_x = DEFAULT_X;
  axis_y = DEFAULT_Y;
  buttons = 0;
}

void mouse_driver_position(int16_t& x, int16_t& y) {
  x = axis_x.position;
  y = axis_y.position;
}
