// The popup list menu: a framed list under the command bar with a highlight
// bar, scrolling and hotkeys; puts back the screen it covered.
#pragma once
#include <cstdint>

#include "input/events.h"

inline constexpr int16_t POPUP_MAX_ITEM = 78;
inline constexpr uint32_t SAVE_UNDER_BYTES = 16000;

// The screen under the menus' popups: obtained once at start by
// save_under_alloc; tests may point it at their own buffer.
extern uint8_t* save_under;
int16_t save_under_alloc();  // 1 when the DOS heap gave the buffer

// Keys that act while the list stays open, as undo and redo do in the Edit
// menu (Ctrl+Z and Ctrl+Y count as U and Y): the popup puts the screen back
// for act, which may draw there, and
// opens again over what it drew, so it gives back the screen as it is then.
struct PopupSideKeys {
  const char* keys;  // upper-case letters
  void (*act)(InputCode key);
};

// The chosen index, -1 on Esc, 0 at once when an item is longer than 78.
int16_t popup_menu(int16_t count, const char* const* items, int16_t visible_rows, int16_t x,
                   int16_t y, uint8_t* save_buffer, const char* hotkeys,
                   const PopupSideKeys* side_keys = nullptr);
int16_t max_item_length(int16_t count, const char* const* items);

void popup_reset_state();  // the module's start values (the buffer forgotten)
