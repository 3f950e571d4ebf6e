// The Edit menu and its block commands: owns the selected block and the placing
// offset, moves dots through the scratch buffer (app/main.h), changes the canvas
// only through dot_set and dot_clear, and narrows the cursor bounds while placing.
#include "editor/block.h"

#include "app/main.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "font/font.h"
#include "input/events.h"
#include "input/mouse.h"
#include "ui/bar.h"

int16_t block_anchor_x = 0;
int16_t block_anchor_y = 0;
Rect block_rect = {0, 0, 0, 0};
uint16_t block_selected = 0;
int16_t place_offset_x = 0;
int16_t place_offset_y = 0;

static const char edit_title[] = "Edit";
static const char edit_choices[] = "Copy  Move  H_mirror  V_mirror  Fill  Delete";
static constexpr int16_t EDIT_ITEM_COUNT = 6;
static const char* const edit_items[EDIT_ITEM_COUNT] = {"Copy",     "Move", "H mirror",
                                                        "V mirror", "Fill", "Delete"};
static const char edit_hotkeys[] = "CMHVFD";

// Fill and Delete take the entry of their argument, the transfers mode + 2.
static const char* const command_titles[] = {"Delete", "Fill", "Copy", "Move", "H mirror",
                                             "V mirror"};
static constexpr int16_t FIRST_TRANSFER_TITLE = 2;

static const char select_help[] = "End (or Enter)";
static const char place_help[] = "Place (or Enter)";
static const char empty_row[] = "";

static constexpr int16_t GLYPH_DOTS = 8;  // dots across and down a glyph cell
static constexpr int16_t CANVAS_DOTS_X = GLYPH_DOTS * glyph_columns;
static constexpr int16_t CANVAS_DOTS_Y = GLYPH_DOTS * glyph_rows;

// Bounds past every edge, which cursor_set_bounds clamps to the whole canvas.
static constexpr int16_t BOUNDS_BEYOND_X = 600;
static constexpr int16_t BOUNDS_BEYOND_Y = 400;

static constexpr InputCode KEY_END_SELECTION = 'E';
static constexpr InputCode KEY_PLACE = 'P';

static bool is_motion(InputCode code) { return (code & MOTION_MARKERS) == MOTION_MARKERS; }

static InputCode upper_case(InputCode code) {
  return (code >= 'a' && code <= 'z') ? static_cast<InputCode>(code - ('a' - 'A')) : code;
}

static void move_cursor_by_motion(InputCode code) {
  int16_t dx = 0;
  int16_t dy = 0;
  decode_motion(code, dx, dy);
  cursor_move_by(dx, dy);
}

// The frames are XOR drawings like the pointer; the selection and placing
// loops still take the pointer off around each one they draw or erase.
static void toggle_selection_frame() {
  pointer_hide();
  draw_block_frame(block_rect);
  pointer_show();
}

static void toggle_place_frame() {
  pointer_hide();
  draw_place_frame(place_offset_x, place_offset_y);
  pointer_show();
}

static void write_dot(int16_t x, int16_t y, uint8_t value) {
  if (value != 0) {
    dot_set(x, y);
  } else {
    dot_clear(x, y);
  }
}

int16_t edit_menu() {
  bool redraw = true;
  for (;;) {
    if (redraw) {
      bar_show(edit_title, edit_choices);
      redraw = false;
    }
    const InputCode code = menu_read_command(EDIT_ITEM_COUNT, edit_items, edit_hotkeys);
    redraw = true;
    switch (code) {
      case 'C':
        block_transfer(TransferMode::copy);
        break;
      case 'M':
        block_transfer(TransferMode::move);
        break;
      case 'H':
        block_transfer(TransferMode::h_mirror);
        break;
      case 'V':
        block_transfer(TransferMode::v_mirror);
        break;
      case 'F':
        block_fill(1);
        break;
      case 'D':
        block_fill(0);
        break;
      case KEY_ESC:
        return 0;
      default:
        redraw = false;
        break;
    }
  }
}

int16_t select_block() {
  bar_show_second_row(select_help);
  block_begin();
  toggle_selection_frame();
  for (;;) {
    const InputCode code = get_input();
    if (is_motion(code)) {
      toggle_selection_frame();
      move_cursor_by_motion(code);
      block_update();
      toggle_selection_frame();
      continue;
    }
    switch (upper_case(code)) {
      case KEY_ENTER:
      case KEY_END_SELECTION:
        toggle_selection_frame();
        return 1;
      case KEY_ESC:
        block_frame_hide();
        return 0;
      default:
        break;
    }
  }
}

void block_begin() {
  block_selected = 1;
  block_anchor_x = cursor_x;
  block_anchor_y = cursor_y;
  block_rect = {cursor_x, cursor_y, cursor_x, cursor_y};
}

void block_update() {
  block_rect.x0 = cursor_x < block_anchor_x ? cursor_x : block_anchor_x;
  block_rect.x1 = cursor_x < block_anchor_x ? block_anchor_x : cursor_x;
  block_rect.y0 = cursor_y < block_anchor_y ? cursor_y : block_anchor_y;
  block_rect.y1 = cursor_y < block_anchor_y ? block_anchor_y : cursor_y;
}

void block_frame_hide() {
  if (!block_selected) return;
  toggle_selection_frame();
  block_selected = 0;
}

int16_t block_is_set() {
  if (block_selected && (block_rect.x0 != block_rect.x1 || block_rect.y0 != block_rect.y1)) {
    return 1;
  }
  block_rect = {cursor_x, cursor_y, cursor_x, cursor_y};
  return 0;
}

// The cursor stands on a corner of the block; bounds that keep the block's
// distance to every edge admit exactly the places where it fits on the canvas.
void block_limit_cursor() {
  if (!block_is_set()) return;
  cursor_set_bounds(static_cast<int16_t>(cursor_x - block_rect.x0),
                    static_cast<int16_t>(cursor_y - block_rect.y0),
                    static_cast<int16_t>(cursor_x + CANVAS_DOTS_X - block_rect.x1),
                    static_cast<int16_t>(cursor_y + CANVAS_DOTS_Y - block_rect.y1));
}

void draw_place_frame(int16_t dx, int16_t dy) {
  const Rect placed = {static_cast<int16_t>(block_rect.x0 + dx),
                       static_cast<int16_t>(block_rect.y0 + dy),
                       static_cast<int16_t>(block_rect.x1 + dx),
                       static_cast<int16_t>(block_rect.y1 + dy)};
  draw_block_frame(placed);
}

int16_t block_fill(int16_t fill) {
  const uint8_t value = fill != 0 ? 1 : 0;  // also the entry of its title: Delete, Fill
  bar_show(command_titles[value], empty_row);
  if (!select_block()) return 1;
  pointer_hide();
  for (int16_t y = block_rect.y0; y <= block_rect.y1; ++y) {
    for (int16_t x = block_rect.x0; x <= block_rect.x1; ++x) write_dot(x, y, value);
  }
  pointer_show();
  block_selected = 0;
  return 1;
}

// The whole source is read into scratch (and, but for a copy, cleared) before
// the first destination dot is written, so a destination overlapping its
// source still receives the source as it was. Call with the pointer hidden.
static void transfer_dots(TransferMode mode) {
  const Rect r = block_rect;
  const int16_t w = static_cast<int16_t>(r.x1 - r.x0 + 1);
  const int16_t h = static_cast<int16_t>(r.y1 - r.y0 + 1);

  uint8_t* next = scratch;
  for (int16_t y = r.y0; y <= r.y1; ++y) {
    for (int16_t x = r.x0; x <= r.x1; ++x) {
      *next++ = canvas[y * CANVAS_STRIDE + x];
      if (mode != TransferMode::copy) dot_clear(x, y);
    }
  }

  const int16_t left = static_cast<int16_t>(r.x0 + place_offset_x);
  const int16_t top = static_cast<int16_t>(r.y0 + place_offset_y);
  next = scratch;
  for (int16_t j = 0; j < h; ++j) {
    const int16_t ty = static_cast<int16_t>(mode == TransferMode::v_mirror ? top + h - 1 - j
                                                                           : top + j);
    for (int16_t i = 0; i < w; ++i) {
      const int16_t tx = static_cast<int16_t>(mode == TransferMode::h_mirror ? left + w - 1 - i
                                                                             : left + i);
      write_dot(tx, ty, *next++);
    }
  }
}

int16_t block_transfer(TransferMode mode) {
  // The mirrors read no input once the block is selected: they act as if
  // placed at once, where the block is.
  InputCode code = KEY_PLACE;
  const bool placing = mode == TransferMode::copy || mode == TransferMode::move;
  bar_show(command_titles[static_cast<int16_t>(mode) + FIRST_TRANSFER_TITLE], empty_row);
  if (!select_block()) return 1;
  if (placing) {
    bar_show_second_row(place_help);
    block_limit_cursor();
  }

  const int16_t start_x = cursor_x;
  const int16_t start_y = cursor_y;
  place_offset_x = 0;
  place_offset_y = 0;
  draw_place_frame(0, 0);
  for (bool done = false; !done;) {
    if (placing) code = get_input();
    if (is_motion(code)) {
      toggle_place_frame();
      move_cursor_by_motion(code);
      place_offset_x = static_cast<int16_t>(cursor_x - start_x);
      place_offset_y = static_cast<int16_t>(cursor_y - start_y);
      toggle_place_frame();
      continue;
    }
    switch (upper_case(code)) {
      case KEY_ENTER:
      case KEY_PLACE:
        pointer_hide();
        draw_place_frame(place_offset_x, place_offset_y);
        transfer_dots(mode);
        pointer_show();
        done = true;
        break;
      case KEY_ESC:
        toggle_place_frame();
        done = true;
        break;
      default:
        break;
    }
  }

  block_selected = 0;
  cursor_set_bounds(0, 0, BOUNDS_BEYOND_X, BOUNDS_BEYOND_Y);
  return 1;
}

void block_reset_state() {
  block_anchor_x = 0;
  block_anchor_y = 0;
  block_rect = {0, 0, 0, 0};
  block_selected = 0;
  place_offset_x = 0;
  place_offset_y = 0;
}
