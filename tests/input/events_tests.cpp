// Input events: the key table, modifier flags, button edges, mouse division,
// the key queue, key macros, the wait code and the escape burst, fed through
// the BIOS keyboard buffer and the mouse driver directly.
#include "input/events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "input/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/settings.h"

namespace {

// Key words of BIOS function 00h: scan code high, character code low.
constexpr uint16_t K_A_LOWER = 0x1E61;
constexpr uint16_t K_X_LOWER = 0x2D78;
constexpr uint16_t K_Z_UPPER = 0x2C5A;
constexpr uint16_t K_TILDE = 0x297E;
constexpr uint16_t K_SPACE = 0x3920;
constexpr uint16_t K_ENTER = 0x1C0D;
constexpr uint16_t K_CTRL_ENTER = 0x1C0A;
// This word shares character code 0x0D with K_ENTER and differs only in its scan code, 0x32
// against 0x1C. The tests expect different results for the two, so the character code alone cannot
// decide the key.
constexpr uint16_t K_CTRL_M = 0x320D;
constexpr uint16_t K_BACKSPACE = 0x0E08;
constexpr uint16_t K_CTRL_BACKSPACE = 0x0E7F;
// The same pairing as Enter and Ctrl+M: character code 8 with scan code 0x23 here, and 0x0E for
// K_BACKSPACE.
constexpr uint16_t K_CTRL_H = 0x2308;
constexpr uint16_t K_TAB = 0x0F09;
constexpr uint16_t K_CTRL_A = 0x1E01;
constexpr uint16_t K_CTRL_Z = 0x2C1A;
constexpr uint16_t K_CTRL_BACKSLASH = 0x2B1C;
constexpr uint16_t K_CTRL_CLOSE_BRACKET = 0x1B1D;
constexpr uint16_t K_ESC = 0x011B;
constexpr uint16_t K_UP = 0x4800;
constexpr uint16_t K_DOWN = 0x5000;
constexpr uint16_t K_LEFT = 0x4B00;
constexpr uint16_t K_RIGHT = 0x4D00;
constexpr uint16_t K_F1 = 0x3B00;
constexpr uint16_t K_F10 = 0x4400;
constexpr uint16_t K_F11 = 0x8500;
constexpr uint16_t K_SHIFT_F1 = 0x5400;
constexpr uint16_t K_CTRL_F1 = 0x5E00;
constexpr uint16_t K_ALT_F1 = 0x6800;
constexpr uint16_t K_HOME = 0x4700;
constexpr uint16_t K_END = 0x4F00;
constexpr uint16_t K_PAGE_UP = 0x4900;
constexpr uint16_t K_PAGE_DOWN = 0x5100;
constexpr uint16_t K_INSERT = 0x5200;
constexpr uint16_t K_DELETE = 0x5300;
constexpr uint16_t K_ALT_A = 0x1E00;
constexpr uint16_t K_HIGH_CHAR = 0x00E0;
constexpr uint16_t K_DEL_CHAR = 0x537F;

constexpr uint8_t NO_SHIFT = 0;
constexpr uint8_t LSHIFT = KBD_LEFT_SHIFT;
constexpr uint8_t RSHIFT = KBD_RIGHT_SHIFT;
constexpr uint8_t CTRL = KBD_CTRL;
constexpr uint8_t ALT = KBD_ALT;

// Start values, a mouse driver found and set up, the mouse at its centre.
void fresh_input() {
  host_install(nullptr);
  bios_kbd_reset();
  mouse_driver_reset();
  events_reset_state();
  mouse_reset_state();
  // An ASSERT in a helper returns from the helper only, so a failed set-up is recorded but the
  // calling test still runs on.
  ASSERT_EQ(mouse_init(), 1);
}

// The shift state belongs to the keyboard, not to the queued key, so it stays as set here until
// the next press() or bios_kbd_set_shift(). A press without a second argument therefore also
// releases all modifiers.
void press(uint16_t key_word, uint8_t shift = NO_SHIFT) {
  bios_kbd_set_shift(shift);
  ASSERT_TRUE(bios_kbd_push(key_word));
}

// Both buttons are set on each call and stay that way over later polls, so a held button needs no
// further call and a release has to be spelled out.
void buttons(bool left, bool right) {
  mouse_driver_button(0, left);
  mouse_driver_button(1, right);
}

struct Flags {
  uint16_t shift, right_shift, ctrl, left, right;
  bool operator==(const Flags&) const = default;
};

// A snapshot of the flags as the latest poll left them; call it after get_input(), not before.
Flags flags() {
  return {events.shift_down, events.right_shift_down, events.ctrl_down, events.left_down,
          events.right_down};
}

constexpr Flags ALL_CLEAR{0, 0, 0, 0, 0};

// Idle polls are kept as 0 in the result, so an expected list fixes the exact poll in which each
// code arrives, not just the order of the codes.
std::vector<InputCode> poll(int n) {
  std::vector<InputCode> codes;
  for (int i = 0; i < n; ++i) codes.push_back(get_input());
  return codes;
}

// Entry i holds the single code 0x30 + i, so a queued code names its entry.
void define_marked_macros() {
  // The marks run from 0x30 for entry 0 to 0x53 for entry 35. None of them is 0 or '#', so each
  // text is stored as one plain code.
  for (int16_t i = 0; i < MACRO_COUNT; ++i) {
    const char text[2] = {static_cast<char>(0x30 + i), 0};
    ASSERT_EQ(macro_define(i, text), 1);
  }
}

}  // namespace

TEST(get_input, idle_poll_returns_0_with_all_flags_clear) {
  fresh_input();
  EXPECT_EQ(get_input(), 0);
  EXPECT_EQ(flags(), ALL_CLEAR);
}

struct KeyCase {
  const char* name;
  uint16_t key_word;
  uint8_t shift;
  InputCode code;
  Flags flags;
};

// Arrow keys give motion codes of one step, with x in the high byte and y in the low one: Up is
// 0x80FF, which is dx 0 and dy -1. Either Shift sets the shift flag, and the right one sets its
// own flag as well. Alt has no flag here, so the Alt rows expect ALL_CLEAR.
const KeyCase key_cases[] = {
    {"a", K_A_LOWER, NO_SHIFT, 'a', ALL_CLEAR},
    {"Shift+Z", K_Z_UPPER, LSHIFT, 'Z', {1, 0, 0, 0, 0}},
    {"tilde", K_TILDE, NO_SHIFT, 0x7E, ALL_CLEAR},
    {"space", K_SPACE, NO_SHIFT, 0x20, ALL_CLEAR},
    {"Enter", K_ENTER, NO_SHIFT, 13, ALL_CLEAR},
    {"Shift+Enter", K_ENTER, LSHIFT, 13, {1, 0, 0, 0, 0}},
    {"Ctrl+M", K_CTRL_M, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Backspace", K_BACKSPACE, NO_SHIFT, 8, ALL_CLEAR},
    {"Ctrl+H", K_CTRL_H, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Ctrl+Enter", K_CTRL_ENTER, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Ctrl+Backspace", K_CTRL_BACKSPACE, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Tab", K_TAB, NO_SHIFT, 0, ALL_CLEAR},
    {"Ctrl+A", K_CTRL_A, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Ctrl+Z", K_CTRL_Z, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Ctrl+backslash", K_CTRL_BACKSLASH, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Ctrl+]", K_CTRL_CLOSE_BRACKET, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Esc", K_ESC, NO_SHIFT, 27, ALL_CLEAR},
    {"Ctrl+Esc", K_ESC, CTRL, 27, {0, 0, 1, 0, 0}},
    {"Up", K_UP, NO_SHIFT, 0x80FF, ALL_CLEAR},
    {"Shift+Up", K_UP, LSHIFT, 0x80FF, {1, 0, 0, 0, 0}},
    {"right Shift+Up", K_UP, RSHIFT, 0x80FF, {1, 1, 0, 0, 0}},
    {"both Shifts and Ctrl+Up", K_UP, LSHIFT | RSHIFT | CTRL, 0x80FF, {1, 1, 1, 0, 0}},
    {"Down", K_DOWN, NO_SHIFT, 0x8081, ALL_CLEAR},
    {"Left", K_LEFT, NO_SHIFT, 0xFF80, ALL_CLEAR},
    {"Right", K_RIGHT, NO_SHIFT, 0x8180, ALL_CLEAR},
    {"F1", K_F1, NO_SHIFT, 0, ALL_CLEAR},
    {"F10", K_F10, NO_SHIFT, 0, ALL_CLEAR},
    {"F11", K_F11, NO_SHIFT, 0, ALL_CLEAR},
    {"Shift+F1", K_SHIFT_F1, LSHIFT, 0, {1, 0, 0, 0, 0}},
    {"Ctrl+F1", K_CTRL_F1, CTRL, 0, {0, 0, 1, 0, 0}},
    {"Alt+F1", K_ALT_F1, ALT, 0, ALL_CLEAR},
    {"Home", K_HOME, NO_SHIFT, 0, ALL_CLEAR},
    {"End", K_END, NO_SHIFT, 0, ALL_CLEAR},
    {"Page Up", K_PAGE_UP, NO_SHIFT, 0, ALL_CLEAR},
    {"Page Down", K_PAGE_DOWN, NO_SHIFT, 0, ALL_CLEAR},
    {"Insert", K_INSERT, NO_SHIFT, 0, ALL_CLEAR},
    {"Delete", K_DELETE, NO_SHIFT, 0, ALL_CLEAR},
    {"Alt+A", K_ALT_A, ALT, 0, ALL_CLEAR},
    {"character 0xE0", K_HIGH_CHAR, NO_SHIFT, 0, ALL_CLEAR},
    {"character 0x7F", K_DEL_CHAR, NO_SHIFT, 0, ALL_CLEAR},
};

// With macros off, and with macros on but the table empty, every key gives the
// same code and nothing is queued behind it.
TEST(get_input, translates_each_key_and_queues_nothing_with_an_empty_table) {
  for (const uint16_t enabled : {0, 1}) {
    for (const KeyCase& c : key_cases) {
      SCOPED_TRACE(testing::Message() << c.name << (enabled ? ", macros on" : ", macros off"));
      fresh_input();
      macro_enable(enabled);
      press(c.key_word, c.shift);
      EXPECT_EQ(get_input(), c.code);
      EXPECT_EQ(flags(), c.flags);
      // The second poll would show a code left in the queue by a key that found its macro entry
      // empty.
      EXPECT_EQ(get_input(), 0);
    }
  }
}

TEST(get_input, macro_keys_expand_their_own_entry_only_while_enabled) {
  const struct {
    const char* name;
    uint16_t key_word;
    uint8_t shift;
    // Control characters select entry code - 1, so Ctrl+Z (26) takes entry 25 and Tab (9) takes
    // entry 8. Function keys follow from 26 on by scan code: F10 is 0x44 - 0x3B + 26 = 35.
    int entry;
  } cases[] = {
      {"Ctrl+A", K_CTRL_A, CTRL, 0}, {"Ctrl+Z", K_CTRL_Z, CTRL, 25},
      {"Ctrl+H", K_CTRL_H, CTRL, 7}, {"Ctrl+M", K_CTRL_M, CTRL, 12},
      {"Tab", K_TAB, NO_SHIFT, 8},   {"Ctrl+Enter", K_CTRL_ENTER, CTRL, 9},
      {"F1", K_F1, NO_SHIFT, 26},    {"F10", K_F10, NO_SHIFT, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_input();
    define_marked_macros();
    macro_enable(1);
    press(c.key_word, c.shift);
    // The macro key itself returns 0 and its text starts with the next poll. For Ctrl+Z the middle
    // code is 0x30 + 25 = 0x49.
    EXPECT_EQ(poll(3), (std::vector<InputCode>{0, InputCode(0x30 + c.entry), 0}));

    // The table stays filled, so the two zeros come from the switch and not from an empty entry.
    macro_enable(0);
    press(c.key_word, c.shift);
    EXPECT_EQ(poll(2), (std::vector<InputCode>{0, 0}));
  }
}

TEST(get_input, backspace_and_enter_pass_by_a_full_macro_table) {
  fresh_input();
  define_marked_macros();
  macro_enable(1);
  // Entries 7 and 12 are filled, and Ctrl+H and Ctrl+M would expand them with the same character
  // codes. Taken for those keys, Backspace and Enter would give 0 and then 0x37 or 0x3C.
  press(K_BACKSPACE);
  press(K_ENTER);
  EXPECT_EQ(poll(3), (std::vector<InputCode>{8, 13, 0}));
}

TEST(get_input, shift_esc_gives_0_then_five_esc_polls_with_every_flag_clear) {
  fresh_input();
  // The left press is used up before the burst, so the button is merely held from here on. That
  // lets the test see its flag go to 0 during the burst and come back afterwards without a second
  // 13.
  buttons(true, false);
  ASSERT_EQ(get_input(), 13);

  press(K_ESC, LSHIFT | RSHIFT | CTRL);
  EXPECT_EQ(get_input(), 0);
  EXPECT_EQ(flags(), (Flags{1, 1, 1, 1, 0}));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(get_input(), 27);
    EXPECT_EQ(flags(), ALL_CLEAR);
  }
  // Shift, Ctrl and the left button were never released, so the first poll after the burst shows
  // them again. The flags follow the live state and are not lost through the burst.
  EXPECT_EQ(get_input(), 0);
  EXPECT_EQ(flags(), (Flags{1, 1, 1, 1, 0}));
}

// The burst's poll records both buttons, so the held right button fires once
// and a left button released in that poll can be pressed again.
TEST(get_input, right_button_with_shift_gives_the_escape_burst) {
  fresh_input();
  bios_kbd_set_shift(LSHIFT);
  buttons(false, true);
  EXPECT_EQ(get_input(), 0);
  EXPECT_EQ(flags(), (Flags{1, 0, 0, 0, 1}));
  // The last 0 matters: Shift and the right button are still down, yet no second burst starts.
  EXPECT_EQ(poll(6), (std::vector<InputCode>{27, 27, 27, 27, 27, 0}));

  fresh_input();
  buttons(true, false);
  ASSERT_EQ(get_input(), 13);
  bios_kbd_set_shift(LSHIFT);
  // The left release and the right press fall into the same poll, the one that starts the burst.
  buttons(false, true);
  EXPECT_EQ(poll(6), (std::vector<InputCode>{0, 27, 27, 27, 27, 27}));
  // This press gives 13 only if the release was recorded in the burst's first poll; otherwise the
  // left button would still count as held and show no edge.
  buttons(true, false);
  EXPECT_EQ(get_input(), 13);
}

TEST(get_input, escape_burst_drops_a_held_macro_and_ends_the_wait) {
  fresh_input();
  ASSERT_EQ(macro_define(0, "A#WBC"), 1);
  macro_enable(1);
  press(K_CTRL_A, CTRL);
  // The third poll takes the wait code, returns 0 and sets macro_wait, leaving B and C held behind
  // it.
  ASSERT_EQ(poll(3), (std::vector<InputCode>{0, 'A', 0}));
  ASSERT_EQ(events.macro_wait, 1);

  press(K_ESC, LSHIFT);
  // The closing 0 shows that B and C are gone: with the wait over, B would have come at this poll.
  EXPECT_EQ(poll(7), (std::vector<InputCode>{0, 27, 27, 27, 27, 27, 0}));
  EXPECT_EQ(events.macro_wait, 0);
}

// Each step sets both buttons, polls once and checks the code and button flags.
TEST(get_input, buttons_report_presses_as_edges) {
  struct Step {
    bool left, right;
    InputCode code;
  };
  // A press gives its code only when the other button is up. Pressing both together, or one while
  // the other is held, returns 0, and letting go of one afterwards does not turn the remaining
  // button into a fresh press.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"left press, hold, release, press", {{1, 0, 13}, {1, 0, 0}, {0, 0, 0}, {1, 0, 13}}},
      {"right press, hold, release, press", {{0, 1, 27}, {0, 1, 0}, {0, 0, 0}, {0, 1, 27}}},
      {"both at once, then right released", {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"both at once, then left released", {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"left while right held, right released first", {{0, 1, 27}, {1, 1, 0}, {1, 0, 0}}},
      {"right while left held, left released first", {{1, 0, 13}, {1, 1, 0}, {0, 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_input();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = c.steps[i];
      buttons(s.left, s.right);
      EXPECT_EQ(get_input(), s.code);
      EXPECT_EQ(events.left_down, s.left);
      EXPECT_EQ(events.right_down, s.right);
    }
  }
}

TEST(get_input, waiting_key_comes_before_a_press_which_follows_if_still_down) {
  fresh_input();
  press(K_A_LOWER);
  buttons(true, false);
  EXPECT_EQ(get_input(), 'a');
  // The flag already shows the button in the poll that returns the key, but the edge is still
  // pending and gives 13 in the next one.
  EXPECT_EQ(events.left_down, 1);
  EXPECT_EQ(get_input(), 13);

  fresh_input();
  press(K_A_LOWER);
  buttons(true, false);
  EXPECT_EQ(get_input(), 'a');
  // Released before any poll could return it, the press is dropped rather than remembered.
  buttons(false, false);
  EXPECT_EQ(get_input(), 0);
}

TEST(get_input, movement_waits_one_poll_behind_a_press) {
  fresh_input();
  // Movement of 16 at the start speed of 8 makes two steps, hence 0x82 in the x byte. It stays in
  // the driver while the press is returned and is read by the next poll.
  mouse_driver_motion(16, 0);
  buttons(true, false);
  EXPECT_EQ(get_input(), 13);
  EXPECT_EQ(get_input(), 0x8280);
}

// The driver rests at 296, 96. A poll divides the distance from there, rounding toward zero, and
// puts the pointer back at the centre plus the remainder. At speed 8 a move of -13 gives -1 step
// and leaves -5, so x is 291. When both quotients are 0 the code is 0, not 0x8080. The move of 255
// at speed 4 gives 63, the largest positive step a field can hold.
TEST(get_input, divides_movement_by_the_speed_and_keeps_the_remainder) {
  const struct {
    int16_t speed, mx, my;
    InputCode code;
    int16_t x, y;  // driver position after the poll
  } cases[] = {
      {8, 13, 3, 0x8180, 301, 99},   {8, 7, 0, 0, 303, 96},          {8, -13, 0, 0xFF80, 291, 96},
      {4, -9, 10, 0xFE82, 295, 98},  {32, 70, -33, 0x82FF, 302, 95}, {5, -4, -4, 0, 292, 92},
      {16, 0, -40, 0x80FE, 296, 88}, {4, 0, 255, 0x80BF, 296, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " move " << c.mx << "," << c.my);
    fresh_input();
    set_mouse_speed(c.speed);
    mouse_driver_motion(c.mx, c.my);
    EXPECT_EQ(get_input(), c.code);
    int16_t x = 0, y = 0;
    mouse_driver_position(x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(get_input, small_movements_add_up_over_polls) {
  fresh_input();
  mouse_driver_motion(5, 0);
  EXPECT_EQ(get_input(), 0);
  // The 5 left from the first poll and this 5 make 10, which is one step with 2 left over, so x
  // ends at 298. The -9 gives one step up and leaves -1, so y ends at 95.
  mouse_driver_motion(5, -9);
  EXPECT_EQ(get_input(), 0x81FF);
  int16_t x = 0, y = 0;
  mouse_driver_position(x, y);
  EXPECT_EQ(x, 298);
  EXPECT_EQ(y, 95);
}

TEST(get_input, without_a_mouse_driver_only_the_keyboard_counts) {
  host_install(nullptr);
  bios_kbd_reset();
  mouse_driver_reset();
  events_reset_state();
  mouse_reset_state();
  // The driver has to be gone before mouse_init() looks for it. The set-up is written out here
  // because fresh_input() requires mouse_init() to return 1.
  mouse_driver_install(false);
  ASSERT_EQ(mouse_init(), 0);
  EXPECT_EQ(mouse.mouse_present, 0);

  mouse_driver_motion(100, 100);
  buttons(true, true);
  EXPECT_EQ(get_input(), 0);
  EXPECT_EQ(flags(), ALL_CLEAR);
  press(K_RIGHT);
  EXPECT_EQ(get_input(), 0x8180);
}

TEST(queue_push, holds_63_codes_and_drops_the_rest) {
  fresh_input();
  std::vector<InputCode> pushed;
  for (int i = 0; i < 70; ++i) {
    // The codes are all different and none is 0, so the comparison shows which ones were dropped:
    // 0x21 to 0x5F are kept and the last seven are lost.
    pushed.push_back(InputCode(0x21 + i));
    queue_push(pushed.back());
  }
  pushed.resize(63);
  pushed.push_back(0);
  EXPECT_EQ(poll(64), pushed);
}

TEST(macro_expand, stops_where_the_queue_fills) {
  fresh_input();
  ASSERT_EQ(macro_define(0, "ABCDEFGHIJKLMN"), 1);
  std::vector<InputCode> expected;
  for (int i = 0; i < 55; ++i) {
    expected.push_back('a');
    queue_push('a');
  }
  macro_expand(0);
  for (const char c : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}) expected.push_back(c);
  expected.push_back(0);
  EXPECT_EQ(poll(64), expected);
}

TEST(get_input, plays_a_macro_ahead_of_typed_keys_with_bytes_unsigned) {
  fresh_input();
  ASSERT_EQ(macro_define(0, "x#Ny#E\xE9"), 1);
  macro_enable(1);
  press(K_CTRL_A, CTRL);
  // This call also clears the shift state before the first poll, yet the macro still expands:
  // Ctrl+A is known by its key word, not by the Ctrl flag. The byte 0xE9 must come back as 0x00E9;
  // widened as a signed char it would be 0xFFE9.
  press(K_A_LOWER, NO_SHIFT);
  EXPECT_EQ(poll(7), (std::vector<InputCode>{0, 'x', 13, 'y', 27, 0xE9, 'a'}));
}

// A wait code holds the rest of the macro; keys and buttons work meanwhile,
// and only Enter without Ctrl or a left press, itself returned as 13, ends it.
TEST(get_input, wait_code_holds_the_queue_until_enter_or_a_left_press) {
  for (const bool by_button : {false, true}) {
    SCOPED_TRACE(by_button ? "left press" : "Enter");
    fresh_input();
    ASSERT_EQ(macro_define(0, "A#WB"), 1);
    macro_enable(1);
    press(K_CTRL_A, CTRL);
    EXPECT_EQ(poll(3), (std::vector<InputCode>{0, 'A', 0}));

    press(K_X_LOWER);
    EXPECT_EQ(poll(2), (std::vector<InputCode>{'x', 0}));
    // Ctrl+M carries character code 13 like Enter but must not end the wait. It also leaves Ctrl
    // down for the steps below.
    press(K_CTRL_M, CTRL);
    EXPECT_EQ(poll(2), (std::vector<InputCode>{0, 0}));
    buttons(false, true);
    EXPECT_EQ(get_input(), 27);
    buttons(false, false);
    EXPECT_EQ(get_input(), 0);
    EXPECT_EQ(events.macro_wait, 1);

    // The left press ends the wait although Ctrl is still down, whereas press(K_ENTER) releases
    // Ctrl first, as Enter needs. Either way 13 is returned before B.
    if (by_button)
      buttons(true, false);
    else
      press(K_ENTER);
    EXPECT_EQ(poll(3), (std::vector<InputCode>{13, 'B', 0}));
  }
}

// Each byte has its top bit set and holds a signed 7-bit number below it, from -64 to 63. In
// 0x85FD the x byte gives 5 and the y byte gives 0x7D, or 125 - 128 = -3.
TEST(decode_motion, splits_both_signed_fields) {
  const struct {
    InputCode code;
    int16_t dx, dy;
  } cases[] = {
      {0xFF80, -1, 0}, {0x8081, 0, 1},    {0x85FD, 5, -3},   {0x80FF, 0, -1},
      {0x8180, 1, 0},  {0xBFC0, 63, -64}, {0xC0BF, -64, 63}, {0x8080, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    // Neither start value occurs in the table, so an output that is not written shows up, even
    // where 0 is expected.
    int16_t dx = 99, dy = 99;
    decode_motion(c.code, dx, dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

// An entry takes at most 15 codes and a terminator, counted after the escapes are translated, so
// sixteen two-character escapes are cut to 15. The result is 1 up to 14 codes; at 15 it is already
// 0 although all of them are stored. A bad escape ends the entry and keeps what came before it.
TEST(macro_define, stores_escapes_and_reports_cut_or_bad_texts) {
  const std::string fifteen = "ABCDEFGHIJKLMNO";
  const std::string many_escapes = "#N#N#N#N#N#N#N#N#N#N#N#N#N#N#N#N";
  const struct {
    const char* name;
    std::string text;
    int16_t result;
    std::vector<uint8_t> entry;  // up to and including the terminator
  } cases[] = {
      {"escape N", "AB#NC", 1, {'A', 'B', 13, 'C', 0}},
      {"escapes in lower case", "#e#n#w", 1, {27, 13, 6, 0}},
      {"escapes in upper case", "#E#W", 1, {27, 6, 0}},
      {"unknown escape", "A#X", 0, {'A', 0}},
      {"double hash", "AB##", 0, {'A', 'B', 0}},
      {"hash at the end", "A#", 0, {'A', 0}},
      {"14 codes",
       "ABCDEFGHIJKLMN",
       1,
       {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 0}},
      {"15 codes",
       fifteen,
       0,
       {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0}},
      {"16 codes",
       fifteen + "P",
       0,
       {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0}},
      {"16 escapes",
       many_escapes,
       0,
       {13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_reset_state();
    // With the entry filled with 0x55, the terminator can only come from macro_define() and not
    // from an entry that was zero already.
    std::memset(events.macro_table[5], 0x55, MACRO_BYTES);
    EXPECT_EQ(macro_define(5, c.text.c_str()), c.result);
    EXPECT_EQ(std::vector<uint8_t>(events.macro_table[5], events.macro_table[5] + c.entry.size()),
              c.entry);
  }
}

TEST(macro_define, refuses_a_bad_index_or_an_empty_text) {
  events_reset_state();
  uint8_t before[MACRO_COUNT][MACRO_BYTES];
  std::memset(events.macro_table, 0x55, sizeof events.macro_table);
  std::memcpy(before, events.macro_table, sizeof before);
  EXPECT_EQ(macro_define(-1, "A"), 0);
  // Valid entries run from 0 to 35, so 36 is the first index too high; the last line of the test
  // shows that 35 is accepted.
  EXPECT_EQ(macro_define(36, "A"), 0);
  EXPECT_EQ(macro_define(0, ""), 0);
  EXPECT_EQ(std::memcmp(before, events.macro_table, sizeof before), 0);
  EXPECT_EQ(macro_define(35, "Z"), 1);
}

TEST(macro_clear_all, empties_every_entry_and_the_queue_but_keeps_the_flags) {
  fresh_input();
  define_marked_macros();
  macro_enable(1);
  // Pushed after macro_enable(1), since switching macros on empties the queue and would remove the
  // code before macro_clear_all() is tried.
  queue_push('q');
  macro_clear_all();
  EXPECT_EQ(get_input(), 0);
  for (int i = 0; i < MACRO_COUNT; ++i) EXPECT_EQ(events.macro_table[i][0], 0) << i;
  EXPECT_EQ(events.macros_enabled, 1);

  // Set directly, without playing a macro, to show that clearing the table and the queue leaves a
  // wait in force.
  events.macro_wait = 1;
  macro_clear_all();
  EXPECT_EQ(events.macro_wait, 1);
}

TEST(macro_enable, on_flushes_the_queue_and_ends_a_wait_while_off_keeps_both) {
  for (const uint16_t on : {0, 1}) {
    SCOPED_TRACE(on);
    fresh_input();
    queue_push('q');
    events.macro_wait = 1;
    macro_enable(on);
    EXPECT_EQ(events.macros_enabled, on);
    EXPECT_EQ(events.macro_wait, on ? 0 : 1);
    // A wait would hold back the queue, so it is lifted by hand before the poll that checks
    // whether 'q' survived.
    events.macro_wait = 0;
    EXPECT_EQ(get_input(), on ? 0 : 'q');
  }
}

TEST(kbd_hit, reports_the_bios_keyboard_as_it_stands) {
  fresh_input();
  EXPECT_EQ(kbd_hit(), 0);
  press(K_CTRL_H, CTRL | ALT | RSHIFT);
  // This is the raw keyboard state with Alt included, unlike the flags of get_input(). kbd_hit()
  // leaves the key waiting; kbd_read() removes it and returns the whole key word.
  EXPECT_EQ(kbd_shift_state(), CTRL | ALT | RSHIFT);
  EXPECT_EQ(kbd_hit(), 1);
  EXPECT_EQ(kbd_read(), K_CTRL_H);
  EXPECT_EQ(kbd_hit(), 0);
}

// With the extras the mouse points: the pointer's pixel is reported as
// MOTION_POINTER whenever it moved, from where it stood at the set-up; a
// press gives Enter or Esc first, with the pixel of its poll; Ctrl+Z and
// Ctrl+Y give their codes. Without the extras Ctrl+Z gives nothing.
TEST(get_input, with_the_extras_points_at_pixels_and_gives_ctrl_z_and_ctrl_y) {
  settings_reset_state();
  // The setting and the pointer's place come before mouse_init(), which takes pointing mode and
  // the starting pixel from them. fresh_input() would reset the driver and lose the point set
  // here.
  settings.extras = 1;
  mouse_driver_reset();
  mouse_driver_point(100, 460);
  host_install(nullptr);
  bios_kbd_reset();
  events_reset_state();
  mouse_reset_state();
  ASSERT_EQ(mouse_init(), 1);
  EXPECT_EQ(mouse.mouse_absolute, 1);
  EXPECT_EQ(get_input(), 0) << "the pointer where it stood at the set-up";
  mouse_driver_point(101, 470);
  EXPECT_EQ(get_input(), MOTION_POINTER);
  EXPECT_EQ(events.pointer_x, 101);
  EXPECT_EQ(events.pointer_y, 470) << "the whole screen, below y 399";
  EXPECT_EQ(get_input(), 0);
  mouse_driver_point(5, 6);
  buttons(true, false);
  EXPECT_EQ(get_input(), KEY_ENTER);
  EXPECT_EQ(events.mouse_press, 1);
  // The pixel is already up to date in the poll that returns Enter, while the motion code for the
  // same move follows one poll later.
  EXPECT_EQ(events.pointer_x, 5);
  EXPECT_EQ(get_input(), MOTION_POINTER) << "the motion after the press";
  EXPECT_EQ(events.mouse_press, 0);
  buttons(false, false);
  press(K_CTRL_Z, CTRL);
  EXPECT_EQ(get_input(), KEY_CTRL_Z);
  EXPECT_EQ(command_letter(KEY_CTRL_Z), 'U');
  press(0x1519, CTRL);  // Ctrl+Y
  EXPECT_EQ(get_input(), KEY_CTRL_Y);
  EXPECT_EQ(command_letter(KEY_CTRL_Y), 'Y');
  // Only the settings change here, with no new mouse_init(), so the extras are looked up when the
  // key is polled.
  settings_reset_state();
  press(K_CTRL_Z, CTRL);
  EXPECT_EQ(get_input(), 0);
  mouse_driver_reset();
}
