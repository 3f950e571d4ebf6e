// The Edit menu and its block commands: owns the selected block, the placing
// offset and the scratch buffer the dots move through; changes the canvas only
// through dot_set and dot_clear, and narrows the cursor bounds while placing.
#include "editor/block.h"

#include "editor/document.h"
#include "editor/dot_mode.h"
#include "editor/grid.h"
#include "editor/keys_help.h"
#include "font/font.h"
#include "gfx/display.h"
#include "input/events.h"
#include "input/mouse.h"
#include "platform/dos_file.h"
#include "platform/settings.h"
#include "ui/bar.h"
#include "ui/menu.h"

BlockState block;

enum class TransferMode : int16_t { copy, move, h_mirror, v_mirror };

static void block_transfer(TransferMode mode);
static void block_fill(uint8_t value);
static void block_invert();
static void block_rotate();
static void block_begin();
static void block_update();
static void block_frame_hide();
static void draw_place_frame(int16_t dx, int16_t dy);

// The Edit menu's commands in the order of its bar and popup; a title is also
// the bar's title while its command runs. Invert and Rotate come with the extras.
static constexpr MenuCommand EDIT_COMMANDS[] = {
    {'C', "Copy", [] { block_transfer(TransferMode::copy); }},
    {'M', "Move", [] { block_transfer(TransferMode::move); }},
    {'H', "H mirror", [] { block_transfer(TransferMode::h_mirror); }},
    {'V', "V mirror", [] { block_transfer(TransferMode::v_mirror); }},
    {'F', "Fill", [] { block_fill(1); }},
    {'D', "Delete", [] { block_fill(0); }},
    {'I', "Invert", block_invert, true},
    {'R', "Rotate", block_rotate, true},
};

static const char edit_title[] = "Edit";
static const char select_help[] = "End (or Enter)";
static const char select_extras_help[] = "End (or Enter)   G:whole glyphs";
static const char rotate_error[] = "Rotate needs a square block.";
static const char place_help[] = "Place (or Enter)";
static const char empty_row[] = "";

static constexpr InputCode KEY_END_SELECTION = 'E';
static constexpr InputCode KEY_PLACE = 'P';
static constexpr InputCode KEY_WHOLE_GLYPHS = 'G';

// With the extras, the row also names the undo keys, which are no block
// commands and so stay out of the popup.
static constexpr MenuTexts classic_edit_texts = menu_texts(EDIT_COMMANDS, false);
static constexpr MenuTexts extras_edit_texts = menu_texts(EDIT_COMMANDS, true, "  U/Y:undo/redo");

// The frames are XOR drawings like the pointer; the selection and placing
// loops still take the pointer off around each one they draw or erase.
static void toggle_selection_frame() {
  pointer_hide();
  draw_block_frame(block.block_rect);
  pointer_show();
}

static void toggle_place_frame() {
  pointer_hide();
  draw_place_frame(block.place_offset_x, block.place_offset_y);
  pointer_show();
}

static void write_dot(int16_t x, int16_t y, uint8_t value) {
  if (value != 0) {
    dot_set(x, y);
  } else {
    dot_clear(x, y);
  }
}

int16_t scratch_alloc() {
  block.scratch = static_cast<uint8_t*>(dos_alloc(SCRATCH_BYTES));
  return block.scratch != nullptr ? 1 : 0;
}

// Undo and redo, in the bar and while its popup is open.
static void undo_or_redo(InputCode key) {
  if (key == 'U') {
    document_undo();
  } else {
    document_redo();
  }
}
static constexpr PopupSideKeys UNDO_KEYS = {"UY", undo_or_redo};

static constexpr MenuExtras extras_edit_mouse = {extras_edit_texts.row_letters, nullptr};

int16_t edit_menu() {
  const MenuTexts& texts = settings.extras ? extras_edit_texts : classic_edit_texts;
  const PopupSideKeys* side_keys = settings.extras ? &UNDO_KEYS : nullptr;
  const MenuExtras* mouse_extras = settings.extras ? &extras_edit_mouse : nullptr;
  bool redraw = true;
  for (;;) {
    if (redraw) {
      bar_show(edit_title, texts.row);
      redraw = false;
    }
    const InputCode code =
        menu_read_command(texts.count, texts.items, texts.hotkeys, side_keys, mouse_extras);
    if (code == KEY_ESC) return 0;
    if (mouse_extras != nullptr && code == '?') {
      keys_help_show(KeysPlace::edit_menu);
      continue;
    }
    if (is_motion(code)) {
      cursor_move_by_motion(code);
      continue;
    }
    if (side_keys != nullptr && (code == 'U' || code == 'Y')) {
      undo_or_redo(code);
      continue;
    }
    const MenuCommand* command = menu_find(EDIT_COMMANDS, code, settings.extras != 0);
    if (command == nullptr) continue;
    bar_show(command->title, empty_row);
    // Every block command is one step; one that changed nothing is none.
    document_begin_step();
    command->action();
    document_end_step();
    redraw = true;
  }
}

// With the extras, G makes the block the whole glyph cells from the anchor's
// to the cursor's, with the cursor on its top-left dot.
static void select_whole_glyphs() {
  const int16_t left = grid.cursor_x < block.block_anchor_x ? grid.cursor_x : block.block_anchor_x;
  const int16_t top = grid.cursor_y < block.block_anchor_y ? grid.cursor_y : block.block_anchor_y;
  const int16_t right = grid.cursor_x < block.block_anchor_x ? block.block_anchor_x : grid.cursor_x;
  const int16_t bottom =
      grid.cursor_y < block.block_anchor_y ? block.block_anchor_y : grid.cursor_y;
  block.block_rect = {static_cast<int16_t>(left - left % GLYPH_WIDTH),
                      static_cast<int16_t>(top - top % GLYPH_HEIGHT),
                      static_cast<int16_t>(right - right % GLYPH_WIDTH + GLYPH_WIDTH - 1),
                      static_cast<int16_t>(bottom - bottom % GLYPH_HEIGHT + GLYPH_HEIGHT - 1)};
  cursor_move_to(block.block_rect.x0, block.block_rect.y0);
}

// With absolute pointing, a left press on a dot of the grid.
static bool pressed_on_grid(InputCode code, int16_t& x, int16_t& y) {
  return code == KEY_ENTER && events.mouse_press && mouse.mouse_absolute &&
         grid_dot_at(events.pointer_x, events.pointer_y, x, y);
}

// 1 when ended with Enter or E (or G with the extras), 0 on Esc. With
// absolute pointing a press on the grid sets the first corner there; the
// release after a drag ends the selection, and after a click without one,
// the next press does, at its dot.
static int16_t select_block() {
  bar_show_second_row(settings.extras ? select_extras_help : select_help);
  block_begin();
  toggle_selection_frame();
  bool anchored = false;  // a press set the first corner
  bool held = false;      // and its button is still down
  for (;;) {
    const InputCode code = get_input();
    if (is_motion(code)) {
      toggle_selection_frame();
      cursor_move_by_motion(code);
      block_update();
      toggle_selection_frame();
    }
    // The release is seen after its poll's motion, which may have ended the drag.
    if (held && !events.left_down) {
      held = false;
      if (grid.cursor_x != block.block_anchor_x || grid.cursor_y != block.block_anchor_y) {
        toggle_selection_frame();
        return 1;
      }
    }
    if (is_motion(code)) continue;
    int16_t x = 0;
    int16_t y = 0;
    if (pressed_on_grid(code, x, y)) {
      toggle_selection_frame();
      cursor_move_to(x, y);
      if (anchored) {
        block_update();
        return 1;
      }
      block_begin();
      toggle_selection_frame();
      anchored = true;
      held = true;
      continue;
    }
    switch (upper_case(code)) {
      case KEY_ENTER:
      case KEY_END_SELECTION: toggle_selection_frame(); return 1;
      case KEY_ESC: block_frame_hide(); return 0;
      case KEY_WHOLE_GLYPHS:
        if (!settings.extras) break;
        toggle_selection_frame();
        select_whole_glyphs();
        return 1;
      default: break;
    }
  }
}

static void block_begin() {
  block.block_selected = 1;
  block.block_anchor_x = grid.cursor_x;
  block.block_anchor_y = grid.cursor_y;
  block.block_rect = {grid.cursor_x, grid.cursor_y, grid.cursor_x, grid.cursor_y};
}

static void block_update() {
  block.block_rect.x0 = grid.cursor_x < block.block_anchor_x ? grid.cursor_x : block.block_anchor_x;
  block.block_rect.x1 = grid.cursor_x < block.block_anchor_x ? block.block_anchor_x : grid.cursor_x;
  block.block_rect.y0 = grid.cursor_y < block.block_anchor_y ? grid.cursor_y : block.block_anchor_y;
  block.block_rect.y1 = grid.cursor_y < block.block_anchor_y ? block.block_anchor_y : grid.cursor_y;
}

static void block_frame_hide() {
  if (!block.block_selected) return;
  toggle_selection_frame();
  block.block_selected = 0;
}

static int16_t block_is_set() {
  if (block.block_selected &&
      (block.block_rect.x0 != block.block_rect.x1 || block.block_rect.y0 != block.block_rect.y1)) {
    return 1;
  }
  block.block_rect = {grid.cursor_x, grid.cursor_y, grid.cursor_x, grid.cursor_y};
  return 0;
}

// The cursor stands on a corner of the block; bounds that keep the block's
// distance to every edge admit exactly the places where it fits on the canvas.
static void block_limit_cursor() {
  if (!block_is_set()) return;
  cursor_set_bounds(static_cast<int16_t>(grid.cursor_x - block.block_rect.x0),
                    static_cast<int16_t>(grid.cursor_y - block.block_rect.y0),
                    static_cast<int16_t>(grid.cursor_x + CANVAS_WIDTH - block.block_rect.x1),
                    static_cast<int16_t>(grid.cursor_y + CANVAS_HEIGHT - block.block_rect.y1));
}

static void draw_place_frame(int16_t dx, int16_t dy) {
  const Rect placed = {static_cast<int16_t>(block.block_rect.x0 + dx),
                       static_cast<int16_t>(block.block_rect.y0 + dy),
                       static_cast<int16_t>(block.block_rect.x1 + dx),
                       static_cast<int16_t>(block.block_rect.y1 + dy)};
  draw_block_frame(placed);
}

// The shape of the commands that change the block in place: select it and,
// unless cancelled, give every dot of it new_value (of its old value and arg)
// with the pointer hidden; the selection ends with the command.
static void change_selected_dots(uint8_t (*new_value)(uint8_t old, uint8_t arg), uint8_t arg) {
  if (!select_block()) return;
  pointer_hide();
  for (int16_t y = block.block_rect.y0; y <= block.block_rect.y1; ++y) {
    for (int16_t x = block.block_rect.x0; x <= block.block_rect.x1; ++x) {
      write_dot(x, y, new_value(canvas[y * CANVAS_STRIDE + x], arg));
    }
  }
  pointer_show();
  block.block_selected = 0;
}

// Fill (value 1) or Delete (value 0), once its title is in the bar.
static void block_fill(uint8_t value) {
  change_selected_dots([](uint8_t, uint8_t fill) { return fill; }, value);
}

// Invert flips every dot of the block.
static void block_invert() {
  change_selected_dots([](uint8_t old, uint8_t) { return static_cast<uint8_t>(old == 0 ? 1 : 0); },
                       0);
}

// Rotate turns a square block a quarter turn clockwise through scratch: the
// dot in column i of row j goes to column (size - 1 - j) of row i.
static void block_rotate() {
  if (!select_block()) return;
  block.block_selected = 0;
  const int16_t size = static_cast<int16_t>(block.block_rect.x1 - block.block_rect.x0 + 1);
  if (size != block.block_rect.y1 - block.block_rect.y0 + 1) {
    show_error(rotate_error);
    return;
  }
  uint8_t* next = block.scratch;
  for (int16_t y = block.block_rect.y0; y <= block.block_rect.y1; ++y) {
    for (int16_t x = block.block_rect.x0; x <= block.block_rect.x1; ++x)
      *next++ = canvas[y * CANVAS_STRIDE + x];
  }
  pointer_hide();
  for (int16_t j = 0; j < size; ++j) {
    for (int16_t i = 0; i < size; ++i) {
      write_dot(static_cast<int16_t>(block.block_rect.x0 + size - 1 - j),
                static_cast<int16_t>(block.block_rect.y0 + i), block.scratch[j * size + i]);
    }
  }
  pointer_show();
}

// The whole source is read into scratch (and, but for a copy, cleared) before
// the first destination dot is written, so a destination overlapping its
// source still receives the source as it was. Call with the pointer hidden.
static void transfer_dots(TransferMode mode) {
  const Rect r = block.block_rect;
  const int16_t w = static_cast<int16_t>(r.x1 - r.x0 + 1);
  const int16_t h = static_cast<int16_t>(r.y1 - r.y0 + 1);

  uint8_t* next = block.scratch;
  for (int16_t y = r.y0; y <= r.y1; ++y) {
    for (int16_t x = r.x0; x <= r.x1; ++x) {
      *next++ = canvas[y * CANVAS_STRIDE + x];
      if (mode != TransferMode::copy) dot_clear(x, y);
    }
  }

  const int16_t left = static_cast<int16_t>(r.x0 + block.place_offset_x);
  const int16_t top = static_cast<int16_t>(r.y0 + block.place_offset_y);
  next = block.scratch;
  for (int16_t j = 0; j < h; ++j) {
    const int16_t ty =
        static_cast<int16_t>(mode == TransferMode::v_mirror ? top + h - 1 - j : top + j);
    for (int16_t i = 0; i < w; ++i) {
      const int16_t tx =
          static_cast<int16_t>(mode == TransferMode::h_mirror ? left + w - 1 - i : left + i);
      write_dot(tx, ty, *next++);
    }
  }
}

// Copy, Move or a mirror, once its title is in the bar.
static void block_transfer(TransferMode mode) {
  // The mirrors read no input once the block is selected: they act as if
  // placed at once, where the block is.
  InputCode code = KEY_PLACE;
  const bool placing = mode == TransferMode::copy || mode == TransferMode::move;
  if (!select_block()) return;
  if (placing) {
    bar_show_second_row(place_help);
    block_limit_cursor();
  }

  const int16_t start_x = grid.cursor_x;
  const int16_t start_y = grid.cursor_y;
  block.place_offset_x = 0;
  block.place_offset_y = 0;
  draw_place_frame(0, 0);
  for (bool done = false; !done;) {
    if (placing) code = get_input();
    // A click puts the block where the pointer is, even before its motion came.
    const bool clicked = code == KEY_ENTER && events.mouse_press && mouse.mouse_absolute;
    if (is_motion(code) || clicked) {
      toggle_place_frame();
      cursor_move_by_motion(clicked ? MOTION_POINTER : code);
      block.place_offset_x = static_cast<int16_t>(grid.cursor_x - start_x);
      block.place_offset_y = static_cast<int16_t>(grid.cursor_y - start_y);
      toggle_place_frame();
      if (!clicked) continue;
    }
    switch (upper_case(code)) {
      case KEY_ENTER:
      case KEY_PLACE:
        pointer_hide();
        draw_place_frame(block.place_offset_x, block.place_offset_y);
        transfer_dots(mode);
        pointer_show();
        done = true;
        break;
      case KEY_ESC:
        toggle_place_frame();
        done = true;
        break;
      default: break;
    }
  }

  block.block_selected = 0;
  cursor_reset_bounds();
}

void block_reset_state() { block = BlockState{}; }
