// The command bar at the top of the screen, the menu loop's shared step, the
// Yes/No question, error messages and the warning tone.
#pragma once
#include <cstdint>

#include "input/events.h"
#include "ui/popup.h"

inline constexpr int16_t BAR_RIGHT = 511;  // the right edge of the bar's 64 text cells
inline constexpr int16_t BAR_BOTTOM = 19;
inline constexpr int16_t BAR_TITLE_Y = 0;
inline constexpr int16_t BAR_ROW2_Y = 10;
inline constexpr int16_t BAR_TEXT_COLOR = 15;
// The menus' popups open at the left edge just under the bar.
inline constexpr int16_t POPUP_X = 0;
inline constexpr int16_t POPUP_Y = BAR_BOTTOM + 1;

// Full bar: clears y 0..19 across the screen and shows the title and the second row.
void bar_show(const char* title, const char* second_row, uint16_t title_color = BAR_TEXT_COLOR);
// The title the bar shows now (the last one bar_show drew, cut to the bar's
// 64 cells), for hosts that show help for the current menu; "" before any.
const char* bar_title();
void bar_reset_state();  // no title shown
// Second row only: clears y 10..19 across the screen and shows the text; the title row stays.
void bar_show_second_row(const char* text);

// One poll of a menu loop: Enter opens the menu's popup and gives the chosen
// item's hotkey (0 when cancelled); letters are upper-cased, and a motion code
// comes back as it is, for the caller to move the editing cursor by. Side
// keys act while the popup is open (see popup_menu).
// What the extras add to a menu's poll: a left click on a command's title in
// the bar's second row gives its letter (row_letters, one a column); any
// other click is offered to on_press first, which returns true when it took
// it (the pen over the grid) and the poll gives 0; Ctrl+Z and Ctrl+Y give U
// and Y.
struct MenuExtras {
  const char* row_letters;
  bool (*on_press)(InputCode code);
};
InputCode menu_read_command(int16_t count, const char* const* items, const char* hotkeys,
                            const PopupSideKeys* side_keys = nullptr,
                            const MenuExtras* extras = nullptr);

int16_t ask_yes_no(const char* question);   // 1 yes, 0 no
InputCode show_error(const char* message);  // waits for Enter or Esc and returns it
void beep();                                // silent under NOBEEP
