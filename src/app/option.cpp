// The Option menu and its mouse speed dialog, drawn in the command bar. Owns no
// state between calls; relies on the bar's menu step, get_input and mouse_speed.
#include "app/option.h"

#include <cstdio>

#include "editor/keys_help.h"
#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/settings.h"
#include "ui/bar.h"
#include "ui/menu.h"

static constexpr MenuCommand OPTION_COMMANDS[] = {
    {'M', "Mouse speed", [] { mouse_speed_dialog(); }},
};
static constexpr MenuTexts OPTION_TEXTS = menu_texts(OPTION_COMMANDS, false);
static constexpr MenuExtras OPTION_MOUSE = {OPTION_TEXTS.row_letters, nullptr};

// 0x03 and 0x04 are the up and down arrows of the built-in font.
static const char speed_help[] = "\x03:fast  \x04:slow";

static constexpr int16_t SPEED_VALUE_X = 105;
static constexpr int16_t SPEED_VALUE_BOTTOM = 9;
static constexpr uint16_t BAR_BACKGROUND = 0;
static constexpr uint16_t REPLACE_BOX = 0;

int16_t option_menu() {
  bool redraw = true;
  for (;;) {
    if (redraw) {
      bar_show("Option", OPTION_TEXTS.row);
      redraw = false;
    }
    // The editing cursor stays where it is: motion codes are dropped here.
    const InputCode code =
        menu_read_command(OPTION_TEXTS.count, OPTION_TEXTS.items, OPTION_TEXTS.hotkeys, nullptr,
                          settings.extras ? &OPTION_MOUSE : nullptr);
    if (code == KEY_ESC) return 1;
    if (settings.extras && code == '?') {
      keys_help_show(KeysPlace::option_menu);
      continue;
    }
    const MenuCommand* command = menu_find(OPTION_COMMANDS, code, false);
    if (command == nullptr) continue;
    redraw = true;
    command->action();
  }
}

// Clears the value's piece of the title row (whole bytes, x 104 to 511) and
// shows v there.
static void show_speed_value(int16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%d", v);
  gr_clip_full();
  gr_set_color(BAR_TEXT_COLOR);
  gr_fill_box(SPEED_VALUE_X, BAR_TITLE_Y, BAR_RIGHT, SPEED_VALUE_BOTTOM, BAR_BACKGROUND,
              REPLACE_BOX);
  gr_puts(SPEED_VALUE_X, BAR_TITLE_Y, text, GR_REPLACE);
  gr_clip_restore();
}

// Up lowers the divisor and so makes the mouse faster; the value is kept in a
// local copy until Enter.
int16_t mouse_speed_dialog() {
  bar_show("Mouse speed :", speed_help);
  int16_t v = mouse.mouse_speed;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      show_speed_value(v);
      redraw = false;
    }
    const InputCode code = get_input();
    if (is_motion(code)) {
      int16_t dx = 0;
      int16_t dy = 0;
      decode_motion(code, dx, dy);
      v = static_cast<int16_t>(v + dy);
      if (v < MOUSE_SPEED_MIN)
        v = MOUSE_SPEED_MIN;
      else if (v > MOUSE_SPEED_MAX)
        v = MOUSE_SPEED_MAX;
      redraw = true;
    } else if (code == KEY_ENTER) {
      set_mouse_speed(v);
      return 1;
    } else if (code == KEY_ESC) {
      return 1;
    }
  }
}
