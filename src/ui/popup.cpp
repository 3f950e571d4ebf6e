// The popup list menu: saves the screen under a framed list below the command
// bar, lets the user move a highlight bar (scrolling when the list is longer than
// its rows) or pick a hotkey, and puts the screen back. Owns save_under, the
// buffer the menus save the screen in; keeps nothing else between calls.
#include "ui/popup.h"

#include <cstring>

#include "gfx/display.h"
#include "gfx/draw.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/dos_file.h"

uint8_t* save_under = nullptr;

static constexpr uint16_t POPUP_TEXT_COLOR = 15;
static constexpr uint16_t POPUP_FRAME_COLOR = 9;
static constexpr uint16_t POPUP_BACKGROUND = 0;
static constexpr uint16_t POPUP_BAR_COLOR = 15;
static constexpr int16_t X_ALIGN_MASK = 0xFF8;  // popups start on a whole byte
static constexpr int16_t CELL_PX = 8;
static constexpr int16_t ROW_PX = 10;          // one item row
static constexpr int16_t WIDTH_EXTRA_PX = 23;  // frame and margins beside the text
static constexpr int16_t HEIGHT_EXTRA_PX = 9;
static constexpr int16_t TEXT_DX = 12;        // list area's left edge from the popup's
static constexpr int16_t LIST_RIGHT_GAP = 8;  // list area's right edge from the popup's
static constexpr int16_t TEXT_DY = 5;         // first row from the popup's top
static constexpr InputCode DY_FIELD = 0x7F;   // the low 7 bits of a motion code
static constexpr InputCode DY_SIGN = 0x40;
static constexpr InputCode DY_SIGN_EXTEND = 0xFF80;
static constexpr InputCode DY_MAGNITUDE = 0x3F;
static constexpr int16_t SHIFT_STEP = 4;

static void draw_double_frame(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

// Where an open popup stands; the list area is x0 + 12 .. x1 - 8 by ty .. ty_end.
struct PopupGeometry {
  int16_t x0, y0, x1, y1;
  int16_t ty, ty_end;
  int16_t vis;
};

static int16_t row_top(const PopupGeometry& g, int16_t row) {
  return static_cast<int16_t>(g.ty + ROW_PX * row);
}

static void draw_item(const PopupGeometry& g, const char* const* items, int16_t item, int16_t row) {
  gr_puts(static_cast<int16_t>(g.x0 + TEXT_DX), row_top(g, row), items[item], GR_REPLACE);
}

static void toggle_bar(const PopupGeometry& g, int16_t row) {
  int16_t top = row_top(g, row);
  gr_fill_box(static_cast<int16_t>(g.x0 + TEXT_DX), top,
              static_cast<int16_t>(g.x1 - LIST_RIGHT_GAP), static_cast<int16_t>(top + ROW_PX - 1),
              POPUP_BAR_COLOR, GR_XOR);
}

static void clear_list(const PopupGeometry& g) {
  gr_fill_box(static_cast<int16_t>(g.x0 + TEXT_DX), g.ty,
              static_cast<int16_t>(g.x1 - LIST_RIGHT_GAP), g.ty_end, POPUP_BACKGROUND, 0);
}

// Brings sel into the visible rows when it has left them, moving the rows that
// stay visible with one band move and drawing only the newly exposed items.
static void scroll_to(const PopupGeometry& g, const char* const* items, int16_t sel, int16_t& top) {
  int16_t left = static_cast<int16_t>(g.x0 + TEXT_DX);
  int16_t right = static_cast<int16_t>(g.x1 - LIST_RIGHT_GAP);
  if (sel < top) {
    int16_t n = static_cast<int16_t>(top - sel);
    if (n < g.vis) {
      gr_scroll(left, g.ty, right, static_cast<int16_t>(g.ty_end - ROW_PX * n), row_top(g, n));
    } else {
      clear_list(g);
      n = g.vis;
    }
    for (int16_t r = 0; r < n; ++r) draw_item(g, items, static_cast<int16_t>(sel + r), r);
    top = sel;
  } else if (sel > top + g.vis - 1) {
    int16_t n = static_cast<int16_t>(sel - (top + g.vis - 1));
    if (n < g.vis) {
      gr_scroll(left, row_top(g, n), right, g.ty_end, g.ty);
    } else {
      clear_list(g);
      n = g.vis;
    }
    for (int16_t r = static_cast<int16_t>(g.vis - n); r < g.vis; ++r)
      draw_item(g, items, static_cast<int16_t>(sel - (g.vis - 1) + r), r);
    top = static_cast<int16_t>(sel - g.vis + 1);
  }
}

static int16_t signed_dy(InputCode code) {
  InputCode field = code & DY_FIELD;
  return static_cast<int16_t>(field & DY_SIGN ? field | DY_SIGN_EXTEND : field & DY_MAGNITUDE);
}

// Saves the screen under the popup and draws it with the rows from top and
// the highlight bar on sel.
static void open_over_screen(const PopupGeometry& g, const char* const* items, int16_t top,
                             int16_t sel, uint8_t* save_buffer) {
  gr_get_image(g.x0, g.y0, g.x1, g.y1, save_buffer);
  gr_fill_box(g.x0, g.y0, g.x1, g.y1, POPUP_BACKGROUND, 0);
  draw_double_frame(g.x0, g.y0, g.x1, g.y1);
  for (int16_t r = 0; r < g.vis; ++r) draw_item(g, items, static_cast<int16_t>(top + r), r);
  toggle_bar(g, static_cast<int16_t>(sel - top));
}

// With absolute pointing: the visible row under the pointer, if any.
static bool row_under_pointer(const PopupGeometry& g, int16_t& row) {
  if (!mouse.mouse_absolute) return false;
  const int16_t x = events.pointer_x;
  const int16_t y = events.pointer_y;
  if (x < g.x0 || x > g.x1 || y < g.ty || y > g.ty_end) return false;
  row = static_cast<int16_t>((y - g.ty) / ROW_PX);
  return row < g.vis;
}

static bool is_side_key(const PopupSideKeys* side_keys, InputCode key) {
  if (side_keys == nullptr) return false;
  for (const char* k = side_keys->keys; *k != '\0'; ++k) {
    if (static_cast<uint8_t>(*k) == key) return true;
  }
  return false;
}

int16_t popup_menu(int16_t count, const char* const* items, int16_t visible_rows, int16_t x,
                   int16_t y, uint8_t* save_buffer, const char* hotkeys,
                   const PopupSideKeys* side_keys) {
  int16_t length = max_item_length(count, items);
  if (length > POPUP_MAX_ITEM) return 0;
  PopupGeometry g{};
  g.vis = count < visible_rows ? count : visible_rows;
  gr_set_color(POPUP_TEXT_COLOR);
  g.x0 = static_cast<int16_t>(x & X_ALIGN_MASK);
  g.y0 = y;
  g.x1 = static_cast<int16_t>(g.x0 + CELL_PX * length + WIDTH_EXTRA_PX);
  g.y1 = static_cast<int16_t>(y + ROW_PX * g.vis + HEIGHT_EXTRA_PX);
  // A popup off the screen could neither be saved nor cleared, and closing it
  // would paint whatever the buffer held before: refuse it like an over-long item.
  if (g.y0 < 0 || g.x1 > gr_max_x() || g.y1 > gr_max_y()) return 0;
  g.ty = static_cast<int16_t>(y + TEXT_DY);
  g.ty_end = static_cast<int16_t>(g.y1 - TEXT_DY);

  int16_t sel = 0;
  int16_t top = 0;
  open_over_screen(g, items, top, sel, save_buffer);

  int16_t result = -1;
  for (;;) {
    InputCode code = get_input();
    int16_t row = 0;
    // The highlight follows the pointer over the items.
    if (code == MOTION_POINTER && mouse.mouse_absolute) {
      if (row_under_pointer(g, row) && top + row != sel) {
        toggle_bar(g, static_cast<int16_t>(sel - top));
        sel = static_cast<int16_t>(top + row);
        toggle_bar(g, row);
      }
      continue;
    }
    // Either marker bit makes a motion code here, so no byte with bit 7 set is a hotkey.
    if (code & MOTION_MARKERS) {
      if ((code & DY_FIELD) == 0) continue;  // a purely sideways movement
      toggle_bar(g, static_cast<int16_t>(sel - top));
      int16_t dy = signed_dy(code);
      if (events.shift_down) dy = static_cast<int16_t>(SHIFT_STEP * dy);
      sel = static_cast<int16_t>(sel + dy);
      if (sel < 0) {
        sel = 0;
      } else if (sel >= count) {
        sel = static_cast<int16_t>(count - 1);
      }
      scroll_to(g, items, sel, top);
      toggle_bar(g, static_cast<int16_t>(sel - top));
    } else if (code == KEY_ENTER) {
      // A click on an item chooses it, wherever the highlight is.
      result =
          events.mouse_press && row_under_pointer(g, row) ? static_cast<int16_t>(top + row) : sel;
      break;
    } else if (code == KEY_ESC) {
      result = -1;
      break;
    } else if (is_side_key(side_keys, command_letter(code))) {
      gr_put_image(g.x0, g.y0, save_buffer);
      side_keys->act(command_letter(code));
      gr_set_color(POPUP_TEXT_COLOR);
      open_over_screen(g, items, top, sel, save_buffer);
    } else if (hotkeys != nullptr) {
      const InputCode key = upper_case(code);
      int16_t i = 0;
      while (i < count && static_cast<uint8_t>(hotkeys[i]) != key) ++i;
      if (i < count) {
        result = i;
        break;
      }
    }
  }
  gr_put_image(g.x0, g.y0, save_buffer);
  return result;
}

int16_t save_under_alloc() {
  save_under = static_cast<uint8_t*>(dos_alloc(SAVE_UNDER_BYTES));
  return save_under != nullptr ? 1 : 0;
}

int16_t max_item_length(int16_t count, const char* const* items) {
  size_t longest = 0;
  for (int16_t i = 0; i < count; ++i) {
    size_t n = std::strlen(items[i]);
    if (n > longest) longest = n;
  }
  return static_cast<int16_t>(longest);
}

static void draw_double_frame(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  gr_rectangle(static_cast<int16_t>(x0 + 4), static_cast<int16_t>(y0 + 2),
               static_cast<int16_t>(x1 - 4), static_cast<int16_t>(y1 - 2), POPUP_FRAME_COLOR,
               GR_REPLACE);
  gr_rectangle(static_cast<int16_t>(x0 + 3), static_cast<int16_t>(y0 + 1),
               static_cast<int16_t>(x1 - 3), static_cast<int16_t>(y1 - 1), POPUP_FRAME_COLOR,
               GR_REPLACE);
}

void popup_reset_state() { save_under = nullptr; }
