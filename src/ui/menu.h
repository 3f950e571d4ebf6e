// The one shape of a menu's commands: a table of rows (letter, title, action),
// from which the bar's row, the popup's items and its hotkeys are built at
// compile time, so that a new command is one row and no count is typed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/events.h"

// One command: the letter that starts it, its title (the popup item, and in
// the bar's row with '_' for each blank inside it), what it does, whether
// only the extras offer it, and whether the bar's row names it (the extras'
// keys of the main menu are named by a tail of their own instead).
struct MenuCommand {
  char letter;
  const char* title;
  void (*action)();
  bool extra = false;
  bool in_row = true;
};

inline constexpr int MENU_MAX_COMMANDS = 16;
inline constexpr int MENU_ROW_BYTES = 96;

// What a menu shows: the bar's row, and the popup's items and hotkeys.
struct MenuTexts {
  int16_t count = 0;
  char row[MENU_ROW_BYTES] = {};
  // The letter of the command whose title stands in each column of the row
  // (0 between titles and under the tail), so that a click there runs it.
  char row_letters[MENU_ROW_BYTES] = {};
  const char* items[MENU_MAX_COMMANDS] = {};
  char hotkeys[MENU_MAX_COMMANDS + 1] = {};
};

// The row lists the titles two blanks apart, then row_tail with the extras;
// without the extras the extra commands are left out of everything.
template <size_t N>
constexpr MenuTexts menu_texts(const MenuCommand (&commands)[N], bool with_extras,
                               const char* row_tail = "") {
  static_assert(N <= MENU_MAX_COMMANDS);
  MenuTexts t{};
  int n = 0;
  for (const MenuCommand& command : commands) {
    if (command.extra && !with_extras) continue;
    if (command.in_row) {
      if (n > 0) {
        t.row[n++] = ' ';
        t.row[n++] = ' ';
      }
      for (const char* p = command.title; *p != '\0'; ++p) {
        t.row_letters[n] = command.letter;
        t.row[n++] = *p == ' ' ? '_' : *p;
      }
    }
    t.items[t.count] = command.title;
    t.hotkeys[t.count] = command.letter;
    ++t.count;
  }
  if (with_extras) {
    for (const char* p = row_tail; *p != '\0'; ++p) t.row[n++] = *p;
  }
  return t;
}

// The command that code (upper-cased) starts, or null.
template <size_t N>
const MenuCommand* menu_find(const MenuCommand (&commands)[N], InputCode code, bool with_extras) {
  for (const MenuCommand& command : commands) {
    if (command.extra && !with_extras) continue;
    if (code == static_cast<uint8_t>(command.letter)) return &command;
  }
  return nullptr;
}
