// The command bar: how every menu and prompt draws into the top two rows, the
// shared step of the menu loops, the Yes/No question, error messages and the
// warning tone. Owns the title shown; reads NOBEEP from the settings and relies on the
// graphics library, get_input and the popup.
#include "ui/bar.h"

#include <cstring>

#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/mouse.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "ui/popup.h"

static constexpr int BAR_CELLS = 64;

struct BarState {
  char title[BAR_CELLS + 1];
};
static BarState bar{};

static constexpr uint16_t BAR_BACKGROUND = 0;
static constexpr int16_t CELL_PX = 8;
static constexpr int16_t ERROR_ACK_GAP_PX = 20;
static constexpr uint16_t BEEP_HZ = 1200;
static constexpr uint16_t BEEP_MS = 50;

static const char yes_no_row[] = "No  Yes";
static const char* const yes_no_items[] = {"No", "Yes"};
static const char yes_no_hotkeys[] = "NY";
static const char error_ack[] = "Hit [Enter].";

// Opens the standard popup under the bar and turns the chosen index into its
// hotkey letter; a cancelled popup gives 0.
static InputCode choose_from_popup(int16_t count, const char* const* items, const char* hotkeys,
                                   const PopupSideKeys* side_keys) {
  int16_t i = popup_menu(count, items, count, POPUP_X, POPUP_Y, save_under, hotkeys, side_keys);
  return i >= 0 ? static_cast<uint8_t>(hotkeys[i]) : 0;
}

// The bar's rows are cleared across the whole screen, not just its 64 text
// cells: a message or question with a long file name runs past x 511, and its
// tail would otherwise stay above every later menu.
void bar_show(const char* title, const char* second_row, uint16_t title_color) {
  gr_clip_full();
  gr_set_color(title_color);
  gr_fill_box(0, 0, display.screen_max_x, BAR_BOTTOM, BAR_BACKGROUND, 0);
  gr_puts(0, BAR_TITLE_Y, title, GR_REPLACE);
  gr_set_color(BAR_TEXT_COLOR);
  gr_puts(0, BAR_ROW2_Y, second_row, GR_REPLACE);
  gr_clip_restore();
  std::strncpy(bar.title, title, BAR_CELLS);
}

const char* bar_title() { return bar.title; }

// Clears the second row and shows text there, and after it at after_x the
// text after (when not null).
static void show_second_row(const char* text, const char* after, int16_t after_x) {
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  gr_fill_box(0, BAR_ROW2_Y, display.screen_max_x, BAR_BOTTOM, BAR_BACKGROUND, 0);
  gr_puts(0, BAR_ROW2_Y, text, GR_REPLACE);
  if (after != nullptr) gr_puts(after_x, BAR_ROW2_Y, after, GR_REPLACE);
  gr_clip_restore();
}

void bar_show_second_row(const char* text) { show_second_row(text, nullptr, 0); }

// The letter of the command whose title is under the pointer, or 0.
static InputCode letter_under_pointer(const char* row_letters) {
  if (events.pointer_y < BAR_ROW2_Y || events.pointer_y > BAR_BOTTOM || events.pointer_x < 0)
    return 0;
  const int column = events.pointer_x / CELL_PX;
  if (column >= BAR_CELLS) return 0;
  return static_cast<uint8_t>(row_letters[column]);
}

InputCode menu_read_command(int16_t count, const char* const* items, const char* hotkeys,
                            const PopupSideKeys* side_keys, const MenuExtras* extras) {
  InputCode code = get_input();
  if (is_motion(code)) return code;
  if (extras != nullptr) {
    if (events.mouse_press && mouse.mouse_absolute) {
      const InputCode letter = code == KEY_ENTER ? letter_under_pointer(extras->row_letters) : 0;
      if (letter != 0) return letter;
      if (extras->on_press != nullptr && extras->on_press(code)) return 0;
    }
    code = command_letter(code);
  }
  if (code == KEY_ENTER) code = choose_from_popup(count, items, hotkeys, side_keys);
  return upper_case(code);
}

int16_t ask_yes_no(const char* question) {
  bar_show(question, yes_no_row);
  for (;;) {
    const InputCode code = menu_read_command(2, yes_no_items, yes_no_hotkeys);
    if (code == KEY_ESC || code == 'N') return 0;
    if (code == 'Y') return 1;
  }
}

InputCode show_error(const char* message) {
  const int16_t x = static_cast<int16_t>(CELL_PX * std::strlen(message) + ERROR_ACK_GAP_PX);
  show_second_row(message, error_ack, x);
  beep();
  for (;;) {
    InputCode code = get_input();
    if (code == KEY_ENTER || code == KEY_ESC) return code;
  }
}

void beep() {
  if (settings.no_beep) return;
  speaker_on(BEEP_HZ);
  timer_delay_ms(BEEP_MS);
  speaker_off();
}

void bar_reset_state() { bar = BarState{}; }
