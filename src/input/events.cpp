// Input events: owns the key queue, the macro table and the modifier flags, and
// turns one look at the BIOS keyboard and the mouse driver into one InputCode.
// Relies on the platform's keyboard service and on mouse.h for the driver.
#include "input/events.h"

#include "input/mouse.h"
#include "platform/keyboard.h"
#include "platform/settings.h"

EventsState events;

static constexpr uint16_t QUEUE_INDEX_MASK = KEY_QUEUE_SLOTS - 1;

// Shift-state bits of BIOS function 02h.
static constexpr uint8_t SHIFT_EITHER_MASK = KBD_RIGHT_SHIFT | KBD_LEFT_SHIFT;

// Scan codes of the keys that have no character code.
static constexpr uint8_t SCAN_F1 = 0x3B;
static constexpr uint8_t SCAN_F10 = 0x44;
static constexpr uint8_t SCAN_UP = 0x48;
static constexpr uint8_t SCAN_LEFT = 0x4B;
static constexpr uint8_t SCAN_RIGHT = 0x4D;
static constexpr uint8_t SCAN_DOWN = 0x50;

// Macro entries 0 to 25 are Ctrl+A to Ctrl+Z; F1 to F10 follow them.
static constexpr int16_t MACRO_FIRST_FKEY = 26;
static constexpr int MACRO_MAX_CODES = MACRO_BYTES - 1;
static constexpr uint8_t CTRL_Z_CODE = 0x1A;
static constexpr uint8_t FIRST_PRINTABLE = 0x20;
static constexpr uint8_t LAST_PRINTABLE = 0x7E;

static constexpr int ESCAPE_BURST_LENGTH = 5;

static constexpr uint16_t MOTION_FIELD_MASK = 0x7F;
static constexpr uint16_t MOTION_SIGN_BIT = 0x40;
static constexpr uint16_t MOTION_MAGNITUDE_MASK = 0x3F;
static constexpr uint16_t SIGN_EXTEND = 0xFF00;

static bool queue_empty() { return events.queue_read == events.queue_write; }

static bool queue_full() {
  return ((events.queue_write + 1) & QUEUE_INDEX_MASK) == events.queue_read;
}

static void queue_flush() {
  events.queue_read = 0;
  events.queue_write = 0;
}

static InputCode queue_pop() {
  InputCode code = events.key_queue[events.queue_read];
  events.queue_read = (events.queue_read + 1) & QUEUE_INDEX_MASK;
  return code;
}

void queue_push(InputCode code) {
  if (queue_full()) return;
  events.key_queue[events.queue_write] = code;
  events.queue_write = (events.queue_write + 1) & QUEUE_INDEX_MASK;
}

// Shift with Esc or with the right button: five Esc codes that back out of as
// many nested menus, one per poll, ahead of anything else.
static void escape_burst() {
  queue_flush();
  events.macro_wait = 0;
  for (int i = 0; i < ESCAPE_BURST_LENGTH; ++i) queue_push(KEY_ESC);
}

static InputCode motion_code(int16_t dx, int16_t dy) {
  return static_cast<InputCode>(MOTION_MARKERS | ((dx & MOTION_FIELD_MASK) << 8) |
                                (dy & MOTION_FIELD_MASK));
}

// Macro keys reach their entry only while macros are enabled; either way the
// key itself gives no code.
static InputCode macro_key(int16_t index) {
  if (events.macros_enabled) macro_expand(index);
  return 0;
}

static InputCode translate_key(uint16_t key_word) {
  const uint8_t al = key_word & 0xFF;
  const uint8_t ah = key_word >> 8;
  if (al == 0) {
    if (ah >= SCAN_F1 && ah <= SCAN_F10) return macro_key(MACRO_FIRST_FKEY + ah - SCAN_F1);
    events.arrow_key = 1;
    switch (ah) {
      case SCAN_UP: return MOTION_UP;
      case SCAN_LEFT: return MOTION_LEFT;
      case SCAN_RIGHT: return MOTION_RIGHT;
      case SCAN_DOWN: return MOTION_DOWN;
      default: events.arrow_key = 0; return 0;
    }
  }
  if ((al == KEY_BACKSPACE || al == KEY_ENTER) && !events.ctrl_down) {
    if (al == KEY_ENTER) events.macro_wait = 0;
    return al;
  }
  if (al <= CTRL_Z_CODE) {
    const uint16_t queued_before = events.queue_write;
    const InputCode code = macro_key(al - 1);
    // With the extras Ctrl+Z and Ctrl+Y are undo and redo, unless the key's
    // macro queued something.
    const bool undo_key = al == KEY_CTRL_Z || al == KEY_CTRL_Y;
    if (settings.extras && undo_key && events.queue_write == queued_before) return al;
    return code;
  }
  if (al == KEY_ESC) {
    if (events.shift_down) {
      escape_burst();
      return 0;
    }
    return KEY_ESC;
  }
  if (al >= FIRST_PRINTABLE && al <= LAST_PRINTABLE) return al;
  return 0;
}

// Absolute pointing: the pointer's pixel is reported when it differs from the
// one reported last, at first from where it stood at the mouse's set-up.
static InputCode pointer_motion(int16_t x, int16_t y) {
  if (!events.pointer_known) {
    events.pointer_known = 1;
    events.reported_x = mouse.start_x;
    events.reported_y = mouse.start_y;
  }
  const bool moved = x != events.reported_x || y != events.reported_y;
  events.reported_x = x;
  events.reported_y = y;
  return moved ? MOTION_POINTER : 0;
}

InputCode get_input() {
  events.shift_down = 0;
  events.right_shift_down = 0;
  events.ctrl_down = 0;
  events.left_down = 0;
  events.right_down = 0;
  events.arrow_key = 0;
  events.mouse_press = 0;

  if (!events.macro_wait && !queue_empty()) {
    const InputCode code = queue_pop();
    if (code == MACRO_WAIT_CODE) {
      events.macro_wait = 1;
      return 0;
    }
    return code;
  }

  const uint8_t s = kbd_shift_state();
  if (s & SHIFT_EITHER_MASK) events.shift_down = 1;
  if (s & KBD_RIGHT_SHIFT) events.right_shift_down = 1;
  if (s & KBD_CTRL) events.ctrl_down = 1;

  uint16_t left = 0;
  uint16_t right = 0;
  int16_t x = 0;
  int16_t y = 0;
  if (mouse.mouse_present) {
    mouse_status(left, right, x, y);
    if (left) events.left_down = 1;
    if (right) events.right_down = 1;
    events.pointer_x = x;
    events.pointer_y = y;
  }

  if (kbd_hit()) return translate_key(kbd_read());

  if (!mouse.mouse_present) return 0;

  InputCode result = 0;
  if (left && !events.prev_left && !right) {
    result = KEY_ENTER;
    events.macro_wait = 0;
  } else if (right && !events.prev_right && !left) {
    if (events.shift_down) {
      escape_burst();
      events.prev_left = left;
      events.prev_right = right;
      return 0;
    }
    result = KEY_ESC;
  }
  events.prev_left = left;
  events.prev_right = right;
  if (result) {
    events.mouse_press = 1;
    return result;
  }
  if (mouse.mouse_absolute) return pointer_motion(x, y);

  const int16_t dx = x - MOUSE_CENTRE_X;
  const int16_t dy = y - MOUSE_CENTRE_Y;
  const int16_t qx = dx / mouse.mouse_speed;
  const int16_t qy = dy / mouse.mouse_speed;
  if (qx == 0 && qy == 0) return 0;
  mouse_set_pos(MOUSE_CENTRE_X + dx % mouse.mouse_speed, MOUSE_CENTRE_Y + dy % mouse.mouse_speed);
  return motion_code(qx, qy);
}

// The marker bit left in a negative field becomes part of its sign extension,
// so only motion codes decode correctly.
static int16_t decode_field(uint16_t field) {
  if (field & MOTION_SIGN_BIT) return static_cast<int16_t>(field | SIGN_EXTEND);
  return static_cast<int16_t>(field & MOTION_MAGNITUDE_MASK);
}

void decode_motion(InputCode code, int16_t& dx, int16_t& dy) {
  dx = decode_field(code >> 8);
  dy = decode_field(code & 0xFF);
}

void macro_clear_all() {
  for (auto& entry : events.macro_table) entry[0] = 0;
  queue_flush();
}

static bool macro_index_valid(int16_t index) { return index >= 0 && index < MACRO_COUNT; }

// Codes of the escapes #E, #N and #W; 0 for any other character after #.
static uint8_t escape_code(char c) {
  switch (c) {
    case 'E':
    case 'e': return KEY_ESC;
    case 'N':
    case 'n': return KEY_ENTER;
    case 'W':
    case 'w': return MACRO_WAIT_CODE;
    default: return 0;
  }
}

int16_t macro_define(int16_t index, const char* text) {
  if (!macro_index_valid(index) || text[0] == '\0') return 0;
  uint8_t* entry = events.macro_table[index];
  const char* p = text;
  for (int pos = 0; pos < MACRO_MAX_CODES; ++pos) {
    if (*p == '#') {
      const uint8_t code = escape_code(p[1]);
      if (code == 0) {
        entry[pos] = 0;
        return 0;
      }
      entry[pos] = code;
      p += 2;
      continue;
    }
    entry[pos] = static_cast<uint8_t>(*p);
    if (*p == '\0') return 1;
    ++p;
  }
  entry[MACRO_MAX_CODES] = 0;
  return 0;
}

void macro_enable(uint16_t on) {
  events.macros_enabled = on;
  if (on) {
    queue_flush();
    events.macro_wait = 0;
  }
}

// A full queue cuts the macro where it filled; the rest is lost.
void macro_expand(int16_t index) {
  if (!macro_index_valid(index)) return;
  const uint8_t* entry = events.macro_table[index];
  for (int pos = 0; pos < MACRO_BYTES && entry[pos] != 0; ++pos) {
    if (queue_full()) return;
    queue_push(entry[pos]);
  }
}

int16_t kbd_hit() { return bios_kbd_available() ? 1 : 0; }

uint16_t kbd_read() { return bios_kbd_read(); }

uint8_t kbd_shift_state() { return bios_kbd_shift_state(); }

void events_reset_state() { events = EventsState{}; }
